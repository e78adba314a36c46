#include "capture/CScreenCapture.h"

#include "capture/ScreenGrab.h"
#include "ui/CommandIds.h"

#include <QAction>
#include <QCoreApplication>
#include <QPainter>
#include <QResizeEvent>
#include <QToolBar>
#include <cmath>
#include <cstdio>

CScreenCapture* g_pScreenCapture = nullptr;

namespace {

constexpr int kOuterWidth = 180;
constexpr int kOuterHeight = 250;

// The button's 16 x 15 image: a dashed frame with an arrow pointing into it.
QIcon CaptureButtonIcon() {
    QPixmap pixmap(16, 15);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QPen(Qt::black, 1, Qt::DashLine));
    p.drawRect(1, 1, 13, 12);
    p.setPen(QPen(QColor(0, 0, 160), 2));
    p.drawLine(4, 7, 11, 7);
    p.drawLine(8, 4, 11, 7);
    p.drawLine(8, 10, 11, 7);
    return QIcon(pixmap);
}

// Two 1-pixel lines of a raised or sunken rectangle: top and left in one
// colour, bottom and right in the other.
void Draw3dRect(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
    p.setPen(topLeft);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(bottomRight);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

RECT ToRect(const QRect& r) {
    return RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

} // namespace

CScreenCapture::CScreenCapture(QObject* notify, QEvent::Type notifyMsg)
    : QMainWindow(nullptr, Qt::Window | Qt::WindowStaysOnTopHint), m_hWndNotify(notify),
      m_nNotifyMsg(notifyMsg) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("外部取り込みキャプチャ"));

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QString::number(ID_VIEW_TOOLBAR));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setIconSize(QSize(16, 15));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_toolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, m_toolBar);

    QAction* capture = new QAction(CaptureButtonIcon(), QStringLiteral("取り込み"), this);
    capture->setObjectName(QString::number(ID_CAPTURE));
    capture->setToolTip(QStringLiteral("取り込み"));
    capture->setStatusTip(QStringLiteral("現在のフレーム内の表示内容を取り込みます"));
    connect(capture, &QAction::triggered, this, &CScreenCapture::OnCapture);
    m_toolBar->addAction(capture);

    // The window system places it; until it is framed the whole size is the
    // client area.
    resize(kOuterWidth, kOuterHeight);
    g_pScreenCapture = this;
    show();
}

CScreenCapture::~CScreenCapture() {
    if (g_pScreenCapture == this) g_pScreenCapture = nullptr;
}

int CScreenCapture::ToolbarHeight() const {
    return m_toolBar->isVisible() ? m_toolBar->geometry().bottom() + 1
                                  : m_toolBar->sizeHint().height();
}

FrameMetrics CScreenCapture::CurrentFrameMetrics() const {
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    return FrameMetrics{inner.left() - outer.left(), inner.top() - outer.top(),
                        outer.right() - inner.right(), outer.bottom() - inner.bottom()};
}

RECT CScreenCapture::GetCaptureRect() const {
    return CaptureRectFromWindow(ToRect(frameGeometry()), CurrentFrameMetrics(), ToolbarHeight());
}

void CScreenCapture::FitOuterSizeOnce() {
    if (m_bOuterSizeFitted || isMinimized() || isMaximized()) return;
    const FrameMetrics m = CurrentFrameMetrics();
    if (m.left == 0 && m.top == 0 && m.right == 0 && m.bottom == 0) return;
    m_bOuterSizeFitted = true;
    resize(kOuterWidth - m.left - m.right, kOuterHeight - m.top - m.bottom);
}

void CScreenCapture::RemakeHoleAndBuffer() {
    const RECT hole = CaptureRectInClient(GetCaptureRect(), geometry().left(), geometry().top());
    const QRect holeRect(hole.left, hole.top, hole.right - hole.left, hole.bottom - hole.top);
    m_region = QRegion(rect()).xored(QRegion(holeRect.isValid() ? holeRect : QRect()));
    setMask(m_region);

    // The old buffer goes with the assignment; nothing accumulates.
    m_bHasCapture = false;
    m_hCaptureBitmap = QImage();
    if (!holeRect.isValid()) return;
    const qreal dpr = devicePixelRatioF();
    const QSize size(int(std::lround(holeRect.width() * dpr)),
                     int(std::lround(holeRect.height() * dpr)));
    m_hCaptureBitmap = QImage(size, QImage::Format_RGB32);
    if (!m_hCaptureBitmap.isNull()) m_hCaptureBitmap.fill(Qt::black);
}

void CScreenCapture::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // A minimised window has no sensible hole; hole, buffer and the last
    // capture stay as they were until it is restored.
    if (isMinimized()) return;
    RemakeHoleAndBuffer();
    FitOuterSizeOnce();
}

void CScreenCapture::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // The hole is relative to the window, so a move needs no new mask; but
    // the decoration may just have become known.
    FitOuterSizeOnce();
}

void CScreenCapture::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && !isMinimized()) RemakeHoleAndBuffer();
}

void CScreenCapture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QRect r = rect();
    r.setTop(ToolbarHeight());
    if (r.width() < 2 || r.height() < 2) return;
    const QPalette& pal = palette();
    Draw3dRect(p, r, pal.color(QPalette::Dark), pal.color(QPalette::Light));
    Draw3dRect(p, r.adjusted(1, 1, -1, -1), pal.color(QPalette::Shadow),
               pal.color(QPalette::Midlight));
}

void CScreenCapture::OnCapture() {
    // Minimised, the frame shows nothing to aim with: a press that still
    // arrives (a shortcut, a script) takes nothing.
    if (isMinimized() || !isVisible() || m_hCaptureBitmap.isNull()) return;
    const RECT hole = GetCaptureRect();
    QScreen* target = screen();
    const QImage grab = GrabScreenRect(target, hole);
    if (grab.isNull()) {
        static bool warned = false;
        if (!warned)
            std::fputs("qmaru: this session does not hand out screen pixels; nothing captured\n",
                       stderr);
        warned = true;
        return;
    }
    QPainter p(&m_hCaptureBitmap);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    if (grab.size() == m_hCaptureBitmap.size())
        p.drawImage(0, 0, grab);
    else // device-pixel rounding may differ by a pixel
        p.drawImage(m_hCaptureBitmap.rect(), grab);
    p.end();
    m_bHasCapture = true;
    if (m_hWndNotify) QCoreApplication::postEvent(m_hWndNotify, new QEvent(m_nNotifyMsg));
}

bool DescribeCapture(const QImage& capture, BITMAP& out) {
    if (capture.isNull() || capture.format() != QImage::Format_RGB32) return false;
    out.bmWidth = capture.width();
    out.bmHeight = capture.height();
    out.bmWidthBytes = int32_t(capture.bytesPerLine());
    out.bmBitsPixel = 32; // Format_RGB32 is B, G, R, x in memory on little-endian
    out.bmBits = capture.constBits();
    return true;
}
