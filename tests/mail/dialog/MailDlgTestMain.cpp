// Runs the mail dialog tests on the offscreen platform with settings and
// runtime files in a private temporary folder.
#include "../../QtTestEnvironment.h"
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

int main(int argc, char** argv) {
    QtTestEnvironment environment;
    if (!environment.IsValid()) return 1;

    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
