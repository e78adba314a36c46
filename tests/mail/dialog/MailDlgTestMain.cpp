// Runs the mail dialog tests on the offscreen platform with settings and
// runtime files in a private temporary folder.
#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

int main(int argc, char** argv) {
    QTemporaryDir home;
    if (!home.isValid()) return 1;
    const std::string config = home.filePath(QStringLiteral("config")).toStdString();
    const std::string runtime = home.filePath(QStringLiteral("runtime")).toStdString();
    ::mkdir(config.c_str(), 0700);
    ::mkdir(runtime.c_str(), 0700);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::unsetenv("XDG_CURRENT_DESKTOP");
    ::unsetenv("QT_QPA_PLATFORMTHEME");

    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
