// Runs the tests inside a QApplication on the platform the environment names
// (the harness sets wayland; an X client under XWayland is xcb), with the
// session's own runtime folder and bus.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qunsetenv("XDG_CURRENT_DESKTOP");
    qunsetenv("QT_QPA_PLATFORMTHEME");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
