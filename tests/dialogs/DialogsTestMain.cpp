// Qt needs its application object before any widget; the dialogs run on the
// offscreen platform with private runtime and settings folders.
#include <gtest/gtest.h>

#include "../QtTestEnvironment.h"

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    QtTestEnvironment environment;
    if (!environment.IsValid()) return 1;
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
