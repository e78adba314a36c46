// The capture frame: a small always-on-top window whose inner area is a hole
// through which the user sees what lies behind. Its one toolbar button copies
// the screen pixels under the hole and posts WM_CAPTURE_DONE to the main frame.
//
// Ownership: the frame deletes itself when its window is closed; the main
// frame closes it on its own destruction (CloseScreenCapture). The captured
// picture belongs to the frame; readers copy it (DibFromCapture).
//
// While minimised the frame keeps its hole, buffer and last capture as they
// were and a capture request takes nothing; restoring it re-makes both.
//
// In a Wayland session the compositor hands out no screen pixels and no
// window learns where it is, so the main frame captures through the desktop
// portal instead (PortalCapture.h) and never opens this frame there. Should
// it be opened all the same, a press takes nothing: no event is posted and
// one line goes to standard error.
#pragma once

#include "capture/CaptureEvent.h"
#include "capture/CaptureGeometry.h"
#include "image/Dib.h"

#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QRegion>

class QToolBar;

// Describes a 32-bit capture as a BITMAP viewing its rows; false for a null
// image or another format.
bool DescribeCapture(const QImage& capture, BITMAP& out);

class CScreenCapture : public QMainWindow {
    Q_OBJECT
  public:
    // Creates and shows the window and registers it as g_pScreenCapture.
    // Each capture posts an event of type `notifyMsg` to `notify`.
    explicit CScreenCapture(QObject* notify, QEvent::Type notifyMsg = WM_CAPTURE_DONE);
    ~CScreenCapture() override;

    // The see-through hole in screen coordinates.
    RECT GetCaptureRect() const;
    // Command ID_CAPTURE inside the frame.
    void OnCapture();

    // A view of the last capture (32-bit rows, top-down), valid until the next
    // capture, size change or destruction. False when the frame holds none.
    bool GetCaptureBitmap(BITMAP& out) const { return DescribeCapture(CaptureImage(), out); }
    // The last capture as a shared image that stays valid whatever the frame
    // does next; null when the frame holds none.
    QImage CaptureImage() const { return m_bHasCapture ? m_hCaptureBitmap : QImage(); }

    // The mask last given to the window, in client coordinates.
    const QRegion& WindowRegion() const { return m_region; }
    // Size of the off-screen buffer, in device pixels; empty when none.
    QSize BufferSize() const { return m_hCaptureBitmap.size(); }
    // Height of the toolbar band at the top of the client area.
    int ToolbarHeight() const;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    FrameMetrics CurrentFrameMetrics() const;
    void FitOuterSizeOnce();
    void RemakeHoleAndBuffer();

    QPointer<QObject> m_hWndNotify;
    QEvent::Type m_nNotifyMsg;
    // Made at the hole's size on every size change; holds the last capture.
    QImage m_hCaptureBitmap;
    // The buffer holds screen pixels (not just its initial fill).
    bool m_bHasCapture = false;
    QToolBar* m_toolBar = nullptr;
    QRegion m_region;
    // The decoration's size is known only once the window manager framed the
    // window; the outer size is fitted to 180 x 250 the first time it is.
    bool m_bOuterSizeFitted = false;
};

// The open capture frame, or null. At most one exists.
extern CScreenCapture* g_pScreenCapture;
