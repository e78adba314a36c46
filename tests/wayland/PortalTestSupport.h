// What the portal capture tests share: answering message boxes, reading the
// source picture, and the main frame's capture command.
#pragma once

#include "app/MainFrame.h"
#include "app/SourceView.h"
#include "capture/PortalCapture.h"
#include "image/Dib.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

// Presses OK on every message box that comes up while it lives and keeps
// their texts.
class MessageBoxAnswerer {
  public:
    MessageBoxAnswerer() {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts << box->text();
                box->accept();
            }
        });
        m_timer.start();
    }
    QStringList texts;

  private:
    QTimer m_timer;
};

inline QRgb SourcePixel(HDIB dib, int x, int y) {
    const uint8_t* p = DibPixelPtrTopDown(dib, x, y);
    return qRgb(p[2], p[1], p[0]) & 0xFFFFFF;
}

// A small picture for the view, so a test can tell it stayed.
inline HDIB SmallPicture() {
    HDIB dib = CreateDib(24, 24, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) {
            uint8_t* p = DibPixelPtrTopDown(dib, x, y);
            p[0] = 200, p[1] = uint8_t(x * 10), p[2] = uint8_t(y * 10);
        }
    return dib;
}
