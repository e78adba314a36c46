// Shared pieces of the window tests: a main frame sized so that the source
// view has a given client size, fixture pictures written to a temporary
// folder, and settings reset between tests.
#pragma once

#include "QtTestSettings.h"
#include "app/MainFrame.h"
#include "app/OutputPanel.h"
#include "app/SourceView.h"
#include "image/TestDibs.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

inline void PrintTo(const RECT& r, std::ostream* os) {
    *os << "(" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ")";
}

// Writes a picture as a BMP file and returns the path.
std::string WriteFixtureBmp(const QTemporaryDir& dir, const char* name, HDIB dib);

inline void ProcessEvents() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Selects a list row as a user does: the index changes and the handler runs.
inline void ChooseRow(QComboBox* list, int index) {
    list->setCurrentIndex(index);
    emit list->activated(index);
}

class FrameTest : public SettingsClearedTest {
  protected:
    void SetUp() override {
        SettingsClearedTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        MakeFrame();
    }
    void TearDown() override { m_frame.reset(); }

    void MakeFrame() {
        m_frame = std::make_unique<CMainFrame>();
        m_frame->show();
        ProcessEvents();
    }
    // Resizes the frame so that the view's client area is w x h.
    void SetViewSize(int w, int h) {
        for (int i = 0; i < 3 && View()->size() != QSize(w, h); ++i) {
            m_frame->resize(m_frame->size() + QSize(w, h) - View()->size());
            ProcessEvents();
        }
        ASSERT_EQ(View()->size(), QSize(w, h));
    }
    // A picture written to the temporary folder and opened in the view, its
    // phone image on screen.
    void OpenPicture(int w, int h, const char* name = "picture.bmp") {
        DibPtr dib(CoordinateDib(w, h));
        const std::string path = WriteFixtureBmp(m_dir, name, dib.get());
        ASSERT_TRUE(View()->OpenPictureFile(path.c_str()));
        m_frame->FinishWork();
    }

    // Runs `act` on the next modal dialog that appears while `trigger` runs;
    // a safety timer closes anything left open so a missed dialog cannot hang.
    void WithModal(const std::function<void()>& trigger, const std::function<void(QWidget*)>& act) {
        bool done = false;
        QTimer poll, safety;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (QWidget* modal = QApplication::activeModalWidget(); modal && !done) {
                done = true;
                act(modal);
            }
        });
        safety.setSingleShot(true);
        QObject::connect(&safety, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        });
        poll.start();
        safety.start(5000);
        trigger();
        EXPECT_TRUE(done) << "no modal dialog appeared";
    }

    // The view and the panel as the user sees them once the running open and
    // rebuild have arrived; a test of the waiting itself goes through m_frame.
    CSourceView* View() const {
        m_frame->FinishWork();
        return m_frame->View();
    }
    COutputPanel* Panel() const {
        m_frame->FinishWork();
        return m_frame->Panel();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<CMainFrame> m_frame;
};
