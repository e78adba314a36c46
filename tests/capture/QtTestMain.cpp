// Runs the capture tests inside a QApplication. The settings and runtime
// folders point into a private temporary folder so no real settings are
// touched. With QMARU_TEST_WM=openbox a window manager is started first (the
// X11 run under Xvfb), so frame decorations and stacking are real.
#include "../QtTestEnvironment.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>

// Windows mapped before the manager is up stay undecorated, so probe with a
// fresh window until one comes back framed.
static bool WaitForWindowManager() {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 15000) {
        QWidget probe;
        probe.setGeometry(10, 10, 50, 50);
        probe.show();
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 300) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            if (probe.frameGeometry() != probe.geometry()) return true;
            QThread::msleep(10);
        }
    }
    return false;
}

int main(int argc, char** argv) {
    QtTestEnvironment environment(nullptr); // the platform is the test's choice
    if (!environment.IsValid()) return 2;

    QApplication app(argc, argv);
    QProcess windowManager;
    if (qgetenv("QMARU_TEST_WM") == "openbox") {
        windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!windowManager.waitForStarted(5000) || !WaitForWindowManager()) return 2;
    }
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (windowManager.state() != QProcess::NotRunning) {
        windowManager.terminate();
        if (!windowManager.waitForFinished(3000)) windowManager.kill();
        windowManager.waitForFinished(1000);
    }
    return result;
}
