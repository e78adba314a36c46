// The window program as it starts from a command line or a file manager's
// "Open with": the application object made from the given argv (Qt takes its
// own options first), InitInstance, and what the main frame then shows. Each
// case makes and ends its own application.
#include "../../QtTestEnvironment.h"
#include "app/DibClipboard.h"
#include "app/MainFrame.h"
#include "app/PhoneImageApp.h"
#include "app/SourceView.h"
#include "app/StartArguments.h"
#include "image/Dib.h"

#include <QDir>
#include <QFile>
#include <QStatusBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
class StartTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_EQ(::chdir(m_dir.path().toLocal8Bit().constData()), 0);
    }

    // A w x h BMP in the test's folder; its absolute path.
    std::string Picture(const char* name, int w, int h) {
        HDIB dib = CreateDib(24, w, h);
        QFile file(m_dir.filePath(QString::fromUtf8(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(DibToBmpBytes(dib));
        FreeDib(dib);
        return file.fileName().toStdString();
    }

    QTemporaryDir m_dir;
};

// argv as main() would hand it over; the strings live as long as the vector.
struct Argv {
    explicit Argv(std::vector<std::string> args) : strings(std::move(args)) {
        for (std::string& s : strings)
            pointers.push_back(s.data());
        pointers.push_back(nullptr);
        argc = int(strings.size());
    }
    std::vector<std::string> strings;
    std::vector<char*> pointers;
    int argc;
};

TEST_F(StartTest, OpensTheFirstPictureGivenAfterQtsOwnOptions) {
    const std::string first = Picture("first.bmp", 37, 23);
    Picture("second.bmp", 11, 13);
    // Relative to the current folder, as a shell passes them.
    Argv argv({"qmaru", "-platform", "offscreen", "first.bmp", "second.bmp"});
    CPhoneImageApp app(argv.argc, argv.pointers.data());
    ASSERT_TRUE(app.InitInstance());
    // Read on the picture worker: the window is shown and the picture comes
    // once the event loop runs, never before.
    EXPECT_TRUE(app.MainFrame()->isVisible());
    EXPECT_EQ(app.MainFrame()->View()->SourcePicture(), nullptr);
    app.MainFrame()->FinishWork();
    HDIB shown = app.MainFrame()->View()->SourcePicture();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(DibWidth(shown), 37);
    EXPECT_EQ(DibHeight(shown), 23);
    // The next open dialog starts where the picture came from.
    EXPECT_EQ(app.MainFrame()->LoadPath(), m_dir.path().toStdString() + "/");
}

TEST_F(StartTest, AfterTwoDashesANameThatLooksLikeAnOptionIsAFile) {
    Picture("-dash.bmp", 5, 7);
    Argv argv({"qmaru", "--", "-dash.bmp"});
    CPhoneImageApp app(argv.argc, argv.pointers.data());
    ASSERT_TRUE(app.InitInstance());
    app.MainFrame()->FinishWork();
    HDIB shown = app.MainFrame()->View()->SourcePicture();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(DibWidth(shown), 5);
}

// A missing file, a folder and a file that is no picture: the window opens
// empty and says so in the status bar, as a failed open leaves it.
TEST_F(StartTest, WhatCannotBeReadLeavesTheWindowEmptyWithANote) {
    QFile text(m_dir.filePath(QStringLiteral("notes.png")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder.bmp")));
    for (const char* name : {"missing.jpg", "folder.bmp", "notes.png"}) {
        SCOPED_TRACE(name);
        Argv argv({"qmaru", name});
        CPhoneImageApp app(argv.argc, argv.pointers.data());
        ASSERT_TRUE(app.InitInstance());
        app.MainFrame()->FinishWork();
        EXPECT_EQ(app.MainFrame()->View()->SourcePicture(), nullptr);
        EXPECT_EQ(app.MainFrame()->statusBar()->currentMessage(),
                  QStringLiteral("開けませんでした: ") + QString::fromUtf8(name));
        EXPECT_NE(app.MainFrame()->LoadPath(), m_dir.path().toStdString() + "/");
    }
}

TEST_F(StartTest, AnUnknownOptionStopsTheStart) {
    Argv argv({"qmaru", "--open", "first.bmp"});
    CPhoneImageApp app(argv.argc, argv.pointers.data());
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(app.MainFrame(), nullptr);
}

// --help and --version are answered before Qt starts: no display needed.
TEST(StartArguments, HelpAndVersionAreAnsweredBeforeAnythingElse) {
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* starts;
    };
    const Case cases[] = {
        {{"qmaru", "--version"}, 0, "qmaru (彩替 Ｑ丸) "},
        {{"qmaru", "photo.jpg", "-h"}, 0, "Usage: qmaru "},
        {{"qmaru", "--help"}, 0, "Usage: qmaru "},
        {{"qmaru", "photo.jpg"}, -1, ""},
        {{"qmaru", "--", "--help"}, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        Argv argv(c.args);
        char* text = nullptr;
        size_t size = 0;
        std::FILE* out = ::open_memstream(&text, &size);
        EXPECT_EQ(AnswerInfoOptions(argv.argc, argv.pointers.data(), out), c.code);
        std::fclose(out);
        EXPECT_EQ(std::string(text).rfind(c.starts, 0), 0u) << text;
        std::free(text);
    }
}
} // namespace

int main(int argc, char** argv) {
    QtTestEnvironment environment;
    if (!environment.IsValid()) return 1;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
