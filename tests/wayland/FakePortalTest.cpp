// Capture through a stand-in desktop portal on a private session bus, on
// the offscreen platform: how each answer of the portal reaches the user,
// and the region of a known screenshot becoming the source picture.
#include "../QtTestEnvironment.h"
#include "PortalTestSupport.h"
#include "capture/RegionChooser.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The name and path under which the capture looks for the portal. FakePortal and the OtherPortal
// case both claim them on the same bus, so each must give them up before the next one registers.
const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// Picture and MissingFile both report success, but MissingFile names a file that does not exist.
// Cancel and Fail send codes 1 and 2, and Never sends no Response at all.
enum class Answer { Picture, Cancel, Fail, Never, MissingFile };

// Answers Screenshot the way xdg-desktop-portal does: the request object's
// path at once, the outcome later as its Response signal. On a connection of
// its own, as a portal is another program.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")
  public:
    // The connection is registered in the process under a fixed name, so two of these objects must
    // not live at once.
    FakePortal(Answer answer, QString picture)
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                              QStringLiteral("fake-portal"))),
          m_answer(answer), m_picture(std::move(picture)) {}
    // The bus name is released by hand because m_bus still holds the connection after
    // disconnectFromBus. A later case could otherwise find the name taken.
    ~FakePortal() override {
        m_bus.unregisterObject(kPortalPath);
        m_bus.unregisterService(kPortal);
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
    }
    bool Register() {
        return m_bus.registerService(kPortal) &&
               m_bus.registerObject(kPortalPath, this, QDBusConnection::ExportAllSlots);
    }
    int calls = 0;
    // Starts as true so that a test expecting false also proves that a call came in.
    bool interactive = true;

  public slots:
    // Qt fills in the trailing message itself; callers see a method with two arguments.
    QDBusObjectPath Screenshot(const QString&, const QVariantMap& options,
                               const QDBusMessage& message) {
        ++calls;
        interactive = options.value(QStringLiteral("interactive")).toBool();
        // The path is built from the caller's unique name, so the caller can work it out
        // beforehand: ":1.42" with token "t" gives ".../request/1_42/t".
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString path = kPortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') +
                             options.value(QStringLiteral("handle_token")).toString();
        // The delay lets the method return the path before the signal goes out. With this as
        // context, the timer is dropped if the portal is destroyed first.
        if (m_answer != Answer::Never)
            QTimer::singleShot(30, this, [this, path] {
                const uint code = m_answer == Answer::Cancel ? 1 : m_answer == Answer::Fail ? 2 : 0;
                const QString file = m_answer == Answer::MissingFile
                                         ? m_picture + QStringLiteral(".gone")
                                         : m_picture;
                QDBusMessage response = QDBusMessage::createSignal(
                    path, QStringLiteral("org.freedesktop.portal.Request"),
                    QStringLiteral("Response"));
                // The code must stay a uint to match the signal's signature. The uri goes along
                // even with Cancel and Fail, so only the code tells them from success.
                response << code
                         << QVariantMap{
                                {QStringLiteral("uri"), QUrl::fromLocalFile(file).toString()}};
                m_bus.send(response);
            });
        return QDBusObjectPath(path);
    }

  private:
    QDBusConnection m_bus;
    Answer m_answer;
    QString m_picture;
};

// A portal object that offers something else, not Screenshot.
class OtherPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
  public slots:
    QString Version() { return QStringLiteral("1"); }
};

// Pixel (x, y) of the made-up screenshot.
QRgb ShotPixel(int x, int y) {
    // Red and green repeat every 256 pixels and blue tells the repeats apart: (300, 200) gives 44,
    // 200, 16. Colours are unique while x and y are below 1024, which covers the region compared
    // below.
    return qRgb(x & 255, y & 255, ((x >> 8) * 16 + (y >> 8) * 64) & 255);
}

class FakePortalCapture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
        ASSERT_TRUE(m_dir.isValid());
        // Twice the desktop's logical size, as from outputs at scale 2.
        const QSize desktop = QGuiApplication::primaryScreen()->geometry().size();
        QImage shot(desktop * 2, QImage::Format_RGB32);
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                shot.setPixel(x, y, ShotPixel(x, y));
        // PNG is lossless, so the tests can compare pixels exactly.
        m_shot = m_dir.filePath(QStringLiteral("shot.png"));
        ASSERT_TRUE(shot.save(m_shot));

        m_frame = std::make_unique<CMainFrame>();
        m_frame->View()->SetPicture(SmallPicture());
        m_frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
        m_frame->PortalCapture()->SetHideDelay(0);
    }
    void TearDown() override { m_frame.reset(); }

    // Starts a capture; true once it has ended (the windows back).
    bool CaptureAndWaitForEnd() {
        // Start must hide the window before it returns, as the next line checks without waiting.
        // The wait then runs the event loop, which the portal's timer in this same process needs.
        m_frame->PortalCapture()->Start();
        EXPECT_FALSE(m_frame->isVisible()) << "the windows leave the screen first";
        return QTest::qWaitFor([&] { return !m_frame->PortalCapture()->IsRunning(); }, 10000);
    }

    QTemporaryDir m_dir;
    QString m_shot;
    std::unique_ptr<CMainFrame> m_frame;
};

struct FailureCase {
    const char* name;
    // With 0 or 1 no fake portal is made, and answer then only picks the timeout.
    int portal; // 0 none, 1 one without Screenshot, 2 the fake one
    Answer answer;
    const char* message; // a piece of the message, or null for none
};

// One window serves all the cases in turn, so each case also shows that the failure before it left
// the capture usable.
TEST_F(FakePortalCapture, EveryFailureIsToldAndLeavesThePictureAndTheWindows) {
    const FailureCase cases[] = {
        {"no portal", 0, Answer::Picture, "xdg-desktop-portal と"},
        {"no Screenshot interface", 1, Answer::Picture, "見つかりません"},
        {"cancelled by the user", 2, Answer::Cancel, nullptr},
        {"portal failed", 2, Answer::Fail, "失敗しました"},
        {"no answer in time", 2, Answer::Never, "1 秒待っても応答しませんでした"},
        {"picture file missing", 2, Answer::MissingFile, "読めませんでした"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Compared later as a handle: even an identical copy put in its place would count as a
        // change.
        HDIB before = m_frame->View()->SourcePicture();
        std::unique_ptr<FakePortal> fake;
        OtherPortal other;
        QDBusConnection otherBus = QDBusConnection::sessionBus();
        if (c.portal == 1) {
            ASSERT_TRUE(otherBus.registerService(kPortal));
            ASSERT_TRUE(
                otherBus.registerObject(kPortalPath, &other, QDBusConnection::ExportAllSlots));
        } else if (c.portal == 2) {
            fake = std::make_unique<FakePortal>(c.answer, m_shot);
            ASSERT_TRUE(fake->Register());
        }
        // Only the silent portal gets a short limit. Its 400 ms must be reported as 1 second, not
        // as 0.
        m_frame->PortalCapture()->SetTimeout(c.answer == Answer::Never ? 400 : 10000);
        MessageBoxAnswerer answerer;
        ASSERT_TRUE(CaptureAndWaitForEnd());
        if (c.message) {
            // Stops the test here on an empty list, because front() below needs an element.
            ASSERT_EQ(answerer.texts.size(), 1);
            EXPECT_TRUE(answerer.texts.front().contains(QString::fromUtf8(c.message)))
                << answerer.texts.front().toStdString();
        } else {
            EXPECT_TRUE(answerer.texts.isEmpty());
        }
        if (fake) {
            EXPECT_FALSE(fake->interactive);
        }
        EXPECT_TRUE(m_frame->isVisible());
        // Gives a late change of the picture time to show up before the comparison.
        QTest::qWait(50);
        EXPECT_EQ(m_frame->View()->SourcePicture(), before);
        if (c.portal == 1) {
            // The shared session connection outlives the loop, so nothing else would release the
            // name.
            otherBus.unregisterObject(kPortalPath);
            otherBus.unregisterService(kPortal);
        }
    }
}

TEST_F(FakePortalCapture, DraggedRegionInTheScreenshotsPixelsBecomesTheSourcePicture) {
    FakePortal fake(Answer::Picture, m_shot);
    ASSERT_TRUE(fake.Register());
    m_frame->PortalCapture()->Start();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return m_frame->PortalCapture()->Chooser() != nullptr; }, 10000));
    CRegionChooser* chooser = m_frame->PortalCapture()->Chooser();
    ASSERT_EQ(chooser->Overlays().size(), 1u);
    CShotOverlay* overlay = chooser->Overlays().front();
    EXPECT_EQ(overlay->cursor().shape(), Qt::CrossCursor);

    // Dragged up and to the left: the corners come in any order.
    QTest::mousePress(overlay, Qt::LeftButton, Qt::NoModifier, QPoint(130, 90));
    QTest::mouseMove(overlay, QPoint(60, 50));
    QTest::mouseMove(overlay, QPoint(17, 33));
    // The screenshot has two pixels per logical one: (130 - 17) * 2 = 226 and (90 - 33) * 2 = 114.
    // The earlier move to (60, 50) must leave no trace.
    EXPECT_EQ(chooser->SelectionPixels(), QSize(226, 114));
    QTest::mouseRelease(overlay, Qt::LeftButton, Qt::NoModifier, QPoint(17, 33));

    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            HDIB source = m_frame->View()->SourcePicture();
            return source && DibWidth(source) == 226;
        },
        10000));
    HDIB source = m_frame->View()->SourcePicture();
    ASSERT_EQ(DibHeight(source), 114);
    // Counting gives one failure instead of up to 25764 when the region is shifted.
    int different = 0;
    for (int y = 0; y < 114; ++y)
        for (int x = 0; x < 226; ++x)
            different += SourcePixel(source, x, y) != (ShotPixel(34 + x, 66 + y) & 0xFFFFFF);
    EXPECT_EQ(different, 0);
    EXPECT_TRUE(m_frame->isVisible());
    EXPECT_FALSE(m_frame->PortalCapture()->IsRunning());
}

TEST_F(FakePortalCapture, AClickWithoutADragChoosesNothingAndEscapeGivesUp) {
    FakePortal fake(Answer::Picture, m_shot);
    ASSERT_TRUE(fake.Register());
    HDIB before = m_frame->View()->SourcePicture();
    m_frame->PortalCapture()->Start();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return m_frame->PortalCapture()->Chooser() != nullptr; }, 10000));
    CShotOverlay* overlay = m_frame->PortalCapture()->Chooser()->Overlays().front();
    // Press and release at the same point span no area, so the overlay must stay open for another
    // try.
    QTest::mouseClick(overlay, Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
    EXPECT_TRUE(m_frame->PortalCapture()->IsRunning());
    EXPECT_TRUE(overlay->isVisible());
    QTest::keyClick(overlay, Qt::Key_Escape);
    EXPECT_FALSE(m_frame->PortalCapture()->IsRunning());
    EXPECT_TRUE(m_frame->isVisible());
    QTest::qWait(50);
    EXPECT_EQ(m_frame->View()->SourcePicture(), before);
    // The click must not have sent a second request.
    EXPECT_EQ(fake.calls, 1);
}

} // namespace

int main(int argc, char** argv) {
    // Comes before QApplication, which picks its platform while being constructed, and is
    // destroyed after it.
    QtTestEnvironment environment("offscreen");
    // Differs from the 1 that RUN_ALL_TESTS returns for failed tests.
    if (!environment.IsValid()) return 2;
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "FakePortalTest.moc"
