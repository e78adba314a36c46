/*
 * Shows the screenshot on one overlay per screen and turns a left-button drag into a cropped
 * image. The overlays keep no selection of their own: they add their screen's origin to the
 * pointer position and report it to the chooser, which holds the anchor and current point in
 * desktop coordinates and repaints every overlay, so a region may span screens. For painting, an
 * overlay asks the chooser for its part of the picture and for the selection, and subtracts its
 * origin again. A successful Release or a Cancel sets m_done, after which input is ignored, and
 * closes the overlays before emitting the result.
 */
#include "capture/RegionChooser.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <cmath>

namespace {

// Outside the region the frozen picture is dimmed a little, so that it reads
// as a picture to choose from rather than the live desktop.
const QColor kDim(0, 0, 0, 70);
const QColor kFrame(255, 40, 40);

QRect ToQRect(const RECT& r) {
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

RECT LayoutOfScreens() {
    QRect all;
    for (QScreen* screen : QGuiApplication::screens())
        all |= screen->geometry();
    // QRect's right and bottom name the last pixel inside, while RECT's lie one past it: a screen
    // 1920 wide at 0 has right() 1919 and gives 1920 here.
    return RECT{all.left(), all.top(), all.right() + 1, all.bottom() + 1};
}

} // namespace

CShotOverlay::CShotOverlay(CRegionChooser* chooser, QScreen* screen)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_chooser(chooser), m_origin(screen->geometry().topLeft()) {
    setWindowTitle(QStringLiteral("取り込む範囲の選択"));
    // paintEvent covers the whole widget with the picture, so Qt need not clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::StrongFocus);
    setScreen(screen);
    setGeometry(screen->geometry());
}

void CShotOverlay::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    // This overlay's area in desktop coordinates, from which the chooser finds the matching part
    // of the picture.
    const QRectF logical(m_origin, QSizeF(size()));
    const QRect source = m_chooser->ShotRect(logical);
    // At the screen's own scale the picture lands pixel for pixel; only a
    // screen whose scale is below the screenshot's needs smoothing.
    const bool exact = std::abs(source.width() - width() * devicePixelRatioF()) < 0.5;
    p.setRenderHint(QPainter::SmoothPixmapTransform, !exact);
    p.drawImage(QRectF(rect()), m_chooser->Shot(), source);

    const QRectF selection = m_chooser->Selection().translated(-m_origin);
    QRegion dim(rect());
    // Rounding outwards leaves a pixel that is only partly selected undimmed.
    if (!selection.isEmpty()) dim -= QRegion(selection.toAlignedRect());
    for (const QRect& r : dim.intersected(event->rect()))
        p.fillRect(r, kDim);
    if (m_chooser->Selection().isEmpty()) {
        p.setPen(Qt::white);
        const QString hint =
            QStringLiteral("取り込む範囲をドラッグしてください（Esc キーで取りやめ）");
        QRect box = p.fontMetrics().boundingRect(hint).adjusted(-8, -4, 8, 4);
        box.moveCenter(QPoint(width() / 2, box.height()));
        p.fillRect(box, QColor(0, 0, 0, 160));
        p.drawText(box, Qt::AlignCenter, hint);
        return;
    }
    // Width 0 makes a cosmetic pen, one device pixel wide at any scale. The rectangle below is
    // grown by half a pixel so that the line surrounds the region.
    p.setPen(QPen(kFrame, 0));
    p.drawRect(selection.adjusted(-0.5, -0.5, 0.5, 0.5));

    // The size in the picture's own pixels, below the region's lower right
    // corner, or inside it where the screen ends.
    const QSize pixels = m_chooser->SelectionPixels();
    const QString text = QStringLiteral("%1 × %2").arg(pixels.width()).arg(pixels.height());
    QRect box = p.fontMetrics().boundingRect(text).adjusted(-4, -2, 4, 2);
    box.moveTopRight(selection.bottomRight().toPoint() + QPoint(0, 4));
    // On a screen 1080 high, a region ending at 1070 would put a 20-pixel label at 1074 to 1093,
    // so its bottom moves to 1066.
    if (box.bottom() >= height()) box.moveBottom(int(selection.bottom()) - 4);
    if (box.left() < 0) box.moveLeft(0);
    p.fillRect(box, QColor(255, 255, 225));
    p.setPen(Qt::black);
    p.drawText(box, Qt::AlignCenter, text);
}

void CShotOverlay::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_chooser->Press(m_origin + event->position());
}

void CShotOverlay::mouseMoveEvent(QMouseEvent* event) {
    // In a move event button() is always NoButton; the held buttons are in buttons().
    if (event->buttons() & Qt::LeftButton) m_chooser->Drag(m_origin + event->position());
}

void CShotOverlay::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_chooser->Release(m_origin + event->position());
}

void CShotOverlay::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        m_chooser->Cancel();
    else
        QWidget::keyPressEvent(event);
}

CRegionChooser::CRegionChooser(const QImage& shot, QObject* parent)
    : QObject(parent), m_shot(shot), m_mapping{LayoutOfScreens(), shot.width(), shot.height()} {}

CRegionChooser::~CRegionChooser() {
    Close();
}

void CRegionChooser::Show() {
    for (QScreen* screen : QGuiApplication::screens()) {
        auto* overlay = new CShotOverlay(this, screen);
        m_overlays.push_back(overlay);
        overlay->showFullScreen();
    }
    if (!m_overlays.empty()) {
        // One overlay takes the keyboard, so that Esc works before the first click.
        m_overlays.front()->activateWindow();
        m_overlays.front()->setFocus();
    }
}

void CRegionChooser::Close() {
    for (CShotOverlay* overlay : m_overlays) {
        overlay->hide();
        // Close can run inside an overlay's own mouse or key handler, so the overlay must survive
        // until that handler returns.
        overlay->deleteLater();
    }
    // The destructor calls Close again, and the empty list makes that harmless.
    m_overlays.clear();
}

QRect CRegionChooser::ShotRect(const QRectF& logical) const {
    return ToQRect(ShotRectFromLogical(m_mapping, logical.left(), logical.top(), logical.right(),
                                       logical.bottom()));
}

QRectF CRegionChooser::Selection() const {
    if (!m_dragging) return QRectF();
    // Normalising lets the user drag up or to the left as well.
    return QRectF(m_anchor, m_point).normalized();
}

QSize CRegionChooser::SelectionPixels() const {
    return ShotRect(Selection()).size();
}

void CRegionChooser::UpdateOverlays() {
    for (CShotOverlay* overlay : m_overlays)
        overlay->update();
}

void CRegionChooser::Press(QPointF at) {
    if (m_done) return;
    m_dragging = true;
    // With both points equal the selection is empty, so the hint stays until the pointer moves.
    m_anchor = m_point = at;
    UpdateOverlays();
}

void CRegionChooser::Drag(QPointF to) {
    if (m_done || !m_dragging) return;
    m_point = to;
    UpdateOverlays();
}

void CRegionChooser::Release(QPointF at) {
    if (m_done || !m_dragging) return;
    m_point = at;
    // Emptiness is judged in screenshot pixels: at scale 1, a drag from 10.1 to 10.4 rounds both
    // edges to 10 and counts as a click.
    const QRect pixels = ShotRect(Selection());
    if (pixels.isEmpty()) {
        // A click without a drag chooses nothing; the user may drag again.
        m_dragging = false;
        UpdateOverlays();
        return;
    }
    m_done = true;
    // The copy has its own pixels, so the region does not depend on this chooser or its
    // screenshot.
    const QImage region = m_shot.copy(pixels).convertToFormat(QImage::Format_RGB32);
    Close();
    emit chosen(region);
}

void CRegionChooser::Cancel() {
    if (m_done) return;
    m_done = true;
    Close();
    emit cancelled();
}
