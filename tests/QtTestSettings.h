// The program's settings file as the window and dialog tests see it: opened to
// read or plant values, and emptied so that every test starts from the
// defaults. Use it under a QtTestEnvironment, which keeps the file private.
#pragma once

#include <QSettings>

#include <gtest/gtest.h>

inline QSettings AppSettingsFile() {
    return QSettings(QStringLiteral("KURU"), QStringLiteral("彩替 Ｑ丸"));
}

inline void ClearSettings() {
    QSettings settings = AppSettingsFile();
    settings.clear();
    settings.sync();
}

// A test that starts from an empty settings file.
class SettingsClearedTest : public ::testing::Test {
  protected:
    void SetUp() override { ClearSettings(); }
};
