// Runs the window tests on the offscreen platform with settings and runtime
// files in a private temporary folder.
#include "../QtTestEnvironment.h"
#include "AppTestSupport.h"
#include "app/DibClipboard.h"
#include "app/PhoneImageApp.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

std::string WriteFixtureBmp(const QTemporaryDir& dir, const char* name, HDIB dib) {
    const QString path = dir.filePath(QString::fromUtf8(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return std::string();
    file.write(DibToBmpBytes(dib));
    return path.toStdString();
}

namespace {
// The offscreen platform warns about every top-level size hint; nothing else
// is hidden.
QtMessageHandler g_previousHandler = nullptr;

void QuietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.contains(QLatin1String("propagateSizeHints"))) return;
    if (g_previousHandler) g_previousHandler(type, context, text);
}
} // namespace

int main(int argc, char** argv) {
    QtTestEnvironment environment;
    if (!environment.IsValid()) return 1;

    g_previousHandler = qInstallMessageHandler(QuietOffscreen);
    CPhoneImageApp app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
