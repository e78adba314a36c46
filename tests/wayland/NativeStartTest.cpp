// The program itself on the headless Wayland desktop, on Qt's Wayland
// platform: it starts and shows the picture named on its command line.
// QMARU_PROGRAM names the program.
#include <QImage>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Four quadrants in colours the desktop does not otherwise show.
const QRgb kQuadrants[] = {0xE0105A, 0x10C070, 0x2A30F0, 0xF0D020};

int CountColour(const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            n += (row[x] & 0xFFFFFF) == colour;
    }
    return n;
}

TEST(NativeStart, ShowsThePictureGivenOnTheCommandLine) {
    const QString program = qEnvironmentVariable("QMARU_PROGRAM");
    ASSERT_FALSE(program.isEmpty());
    const QString dir = qEnvironmentVariable("WL_SESSION_DIR");
    QImage picture(320, 240, QImage::Format_RGB32);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            picture.setPixel(x, y, kQuadrants[(x >= 160) + 2 * (y >= 120)]);
    const QString path = dir + QStringLiteral("/quadrants.png");
    ASSERT_TRUE(picture.save(path));

    QProcess qmaru;
    qmaru.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    qmaru.setProcessEnvironment(env);
    qmaru.start(program, {path});
    ASSERT_TRUE(qmaru.waitForStarted(10000));

    // Shown scaled in the view: each quadrant leaves a solid patch.
    const QString shotPath = dir + QStringLiteral("/native.png");
    const bool shown = QTest::qWaitFor(
        [&] {
            if (qmaru.state() != QProcess::Running) return true;
            if (QProcess::execute(QStringLiteral("grim"), {shotPath}) != 0) return false;
            const QImage shot = QImage(shotPath).convertToFormat(QImage::Format_RGB32);
            for (QRgb colour : kQuadrants)
                if (CountColour(shot, colour) < 40 * 40) return false;
            return true;
        },
        30000);
    EXPECT_EQ(qmaru.state(), QProcess::Running) << "the program ended: no Wayland platform?";
    EXPECT_TRUE(shown);
    qmaru.terminate();
    if (!qmaru.waitForFinished(5000)) qmaru.kill();
    qmaru.waitForFinished(2000);
}

} // namespace
