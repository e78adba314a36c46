// Gives a test or benchmark program private settings and runtime folders, so
// it never reads or writes the user's settings, and keeps file dialogs Qt's
// own (a desktop theme would swap in native dialogs a test cannot drive).
// Construct it before the QApplication; the folders go when it does.
#pragma once

#include <QTemporaryDir>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

class QtTestEnvironment {
  public:
    // `platform`, when given, is used unless QT_QPA_PLATFORM is already set.
    explicit QtTestEnvironment(const char* platform = "offscreen") {
        if (!m_home.isValid()) return;
        const std::string config = m_home.filePath(QStringLiteral("config")).toStdString();
        const std::string runtime = m_home.filePath(QStringLiteral("runtime")).toStdString();
        ::mkdir(config.c_str(), 0700);
        ::mkdir(runtime.c_str(), 0700);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::unsetenv("XDG_CURRENT_DESKTOP");
        ::unsetenv("QT_QPA_PLATFORMTHEME");
        if (platform) ::setenv("QT_QPA_PLATFORM", platform, 0);
    }
    bool IsValid() const { return m_home.isValid(); }

  private:
    QTemporaryDir m_home;
};
