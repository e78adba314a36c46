/*
 * Shows the source picture inside a ten-pixel margin and lets the user drag a selection over it. A
 * new picture replaces the old one, is laid out, gets a fresh selection and triggers
 * rebuildRequested; Layout then supplies the picture with its geometry. The scaled copy in
 * m_imgDisplay is a cache, remade at the next paint when m_bDisplayStale is set, unless a caller
 * supplies a copy of the right size. Selection, band and anchor are in widget coordinates, and the
 * mouse handlers share them from press to release.
 */
#include "app/SourceView.h"

#include "app/DrawDib.h"
#include "app/PluginGlue.h"
#include "image/FitRectToAspect.h"
#include "image/ReadPicture.h"
#include "platform/InstallPaths.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace {
QRect ToQRect(const RECT& r) {
    // right and bottom are exclusive: {10, 10, 30, 20} becomes 20 by 10 pixels at (10, 10).
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// The four one-pixel edges along the inside of the rectangle.
QRegion Outline(const RECT& r) {
    // The same region serves painting and invalidating, so the pixels drawn are the ones later
    // refreshed. An empty rectangle gives an empty region and draws nothing.
    if (IsRectEmpty(r)) return QRegion();
    const int w = RectWidth(r), h = RectHeight(r);
    QRegion region(r.left, r.top, w, 1);
    region += QRect(r.left, r.bottom - 1, w, 1);
    region += QRect(r.left, r.top, 1, h);
    region += QRect(r.right - 1, r.top, 1, h);
    return region;
}
} // namespace

CSourceView::CSourceView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("59648"));
    setAttribute(Qt::WA_OpaquePaintEvent); // the paint covers every pixel itself
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Beside the program first, then the installed folder; the plug-in folder
    // command opens the first there is ("PlugIn" beside the program, made on
    // demand, when there is none).
    const std::vector<std::string> folders = PluginFolders();
    m_strPluginFolder = folders.empty() ? ExecutableFolder() + "PlugIn" : folders.front();
    for (const std::string& folder : folders)
        LoadPlugins(folder);
}

CSourceView::~CSourceView() {
    FreeSource();
}

void CSourceView::FreeSource() {
    // The callback, when set, decides when the picture is freed; it is handed null too when the
    // view is already empty.
    if (m_release)
        m_release(m_hSource);
    else
        FreeDib(m_hSource);
    m_hSource = nullptr;
    m_imgDisplay = QImage();
    m_bDisplayStale = true;
}

bool CSourceView::SetPicture(HDIB picture) {
    // The held picture is given up first, so `picture` must not be that same handle.
    FreeSource();
    m_hSource = TakeAs24(picture);
    if (!m_hSource) {
        // On failure the view goes black and no rebuild is requested.
        update();
        return false;
    }
    AfterNewPicture();
    return true;
}

bool CSourceView::OpenPictureFile(const char* path) {
    // A null path still gives up the old picture, leaving the view empty.
    FreeSource();
    if (!path) {
        update();
        return false;
    }
    m_hSource = TakeAs24(ReadPictureFile(path)); // the readers promise 24 bits
    if (m_hSource)
        AfterNewPicture();
    else
        update(); // the old picture is gone; showing it would invite a dead drag
    return m_hSource != nullptr;
}

void CSourceView::AfterNewPicture(const RECT* pictureRect, const RECT* selection) {
    LayoutPicture();
    ResetSelection();
    // A saved selection is in widget coordinates, so it is restored only when the picture lies in
    // exactly the same rectangle. If it was at (10, 10) and now lands at (20, 10), the fresh
    // selection stays.
    if (pictureRect && selection && *pictureRect == m_rcPicture && !IsRectEmpty(*selection) &&
        selection->left >= m_rcPicture.left && selection->top >= m_rcPicture.top &&
        selection->right <= m_rcPicture.right && selection->bottom <= m_rcPicture.bottom)
        m_rcSelection = *selection;
    m_bDisplayStale = true;
    update();
    // Emitted last, so that a listener calling Layout gets the new rectangle and selection.
    emit rebuildRequested();
}

void CSourceView::ExchangeSourcePicture(HDIB picture, const QImage& display) {
    if (!picture) return;
    // The picture held before is not freed here, so the caller must account for it. Rectangle and
    // selection stay as they were, which suits only a picture of the same dimensions, and no
    // rebuild is requested.
    m_hSource = picture;
    UseDisplayImage(display);
    update();
}

RECT CSourceView::PictureRectFor(QSize viewSize, int pw, int ph, double* scale) {
    const RECT box{10, 10, viewSize.width() - 10, viewSize.height() - 10};
    // A 320 by 240 view leaves a 300 by 220 box. A 100 by 50 picture is centred unscaled at left
    // 10 + 200 / 2 = 110, top 10 + 170 / 2 = 95; one exactly 300 wide already takes the fitting
    // path.
    if (pw < RectWidth(box) && ph < RectHeight(box)) {
        *scale = 1.0;
        RECT r;
        r.left = box.left + (RectWidth(box) - pw) / 2;
        r.top = box.top + (RectHeight(box) - ph) / 2;
        r.right = r.left + pw;
        r.bottom = r.top + ph;
        return r;
    }
    return FitRectToAspect(box, pw, ph, scale);
}

bool CSourceView::SetPicture(HDIB picture, const QImage& display) {
    if (!SetPicture(picture)) return false;
    // Must follow SetPicture, which clears the cached copy and marks it stale. The repaint it
    // asked for waits for the event loop, so it finds this copy.
    UseDisplayImage(display);
    return true;
}

bool CSourceView::SetPicture(HDIB picture, const QImage& display, const RECT& pictureRect,
                             const RECT& selection) {
    // The steps of SetPicture are repeated here so that the saved selection is in place before
    // rebuildRequested goes out.
    FreeSource();
    m_hSource = TakeAs24(picture);
    if (!m_hSource) {
        update();
        return false;
    }
    AfterNewPicture(&pictureRect, &selection);
    UseDisplayImage(display);
    return true;
}

void CSourceView::UseDisplayImage(const QImage& display) {
    // Made for the size the view had when the work began; a resize since
    // then leaves it stale, and the paint makes its own.
    if (!display.isNull() &&
        display.size() == QSize(RectWidth(m_rcPicture), RectHeight(m_rcPicture))) {
        m_imgDisplay = display;
        m_bDisplayStale = false;
    } else {
        m_bDisplayStale = true;
    }
}

void CSourceView::LayoutPicture() {
    if (!m_hSource) return;
    const RECT before = m_rcPicture;
    m_rcPicture = PictureRectFor(size(), DibWidth(m_hSource), DibHeight(m_hSource), &m_dScale);
    // Only a change of size spoils the copy; it is drawn at the rectangle's corner, so a mere move
    // can reuse it.
    if (RectWidth(before) != RectWidth(m_rcPicture) ||
        RectHeight(before) != RectHeight(m_rcPicture))
        m_bDisplayStale = true;
}

RECT CSourceView::ConstrainSelection(int x0, int y0, int x1, int y1) const {
    const int tw = m_nTargetWidth, th = m_nTargetHeight;
    // Without a target there is no ratio to keep.
    const bool lock = m_bRatioLock && tw > 0 && th > 0;
    // The leading :: picks the free function; without it this method would call itself.
    return ::ConstrainSelection(m_rcPicture, lock, tw, th, x0, y0, x1, y1);
}

SourceLayout CSourceView::Layout() const {
    SourceLayout layout;
    // The handle is lent, not copied: the view still owns the picture.
    layout.source = m_hSource;
    layout.pictureRect = m_rcPicture;
    layout.displayScale = m_dScale;
    layout.selection = m_rcSelection;
    layout.ratioLock = m_bRatioLock;
    return layout;
}

void CSourceView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_hSource) {
        const QRect target = ToQRect(m_rcPicture);
        if (m_bDisplayStale || m_imgDisplay.size() != target.size()) {
            m_imgDisplay = MakeDisplayImage(m_hSource, target.width(), target.height());
            m_bDisplayStale = false;
        }
        painter.drawImage(target.topLeft(), m_imgDisplay);
    }
    if (m_bDragging) {
        if (m_bBandShown && !IsRectEmpty(m_rcBand)) {
            // Inverting keeps the band visible on any picture.
            painter.setCompositionMode(QPainter::RasterOp_NotDestination);
            // The region's rectangles do not overlap, so each corner pixel is inverted once; twice
            // would restore it. The white brush has no effect in this mode.
            for (const QRect& r : Outline(m_rcBand))
                painter.fillRect(r, Qt::white);
        }
    } else {
        for (const QRect& r : Outline(m_rcSelection))
            painter.fillRect(r, QColor(255, 0, 0));
    }
}

void CSourceView::resizeEvent(QResizeEvent* e) {
    LayoutPicture();
    // The picture may have moved or been rescaled, so the old selection would cover a different
    // part of it.
    ResetSelection();
    QWidget::resizeEvent(e);
}

void CSourceView::UpdateBand(const RECT& band) {
    QRegion region = Outline(band);
    if (!region.isEmpty()) update(region);
}

void CSourceView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !m_hSource) {
        QWidget::mousePressEvent(e);
        return;
    }
    m_bBandShown = false;
    // Set before the repaint below, which draws at once and leaves the red frame out only while
    // dragging.
    m_bDragging = true;
    m_rcSelectionBeforeDrag = m_rcSelection;
    repaint(); // the red frame goes before the band appears
    m_nAnchorX = e->position().toPoint().x();
    m_nAnchorY = e->position().toPoint().y();
    e->accept();
}

void CSourceView::mouseMoveEvent(QMouseEvent* e) {
    if (!m_bDragging) {
        QWidget::mouseMoveEvent(e);
        return;
    }
    const QPoint p = e->position().toPoint();
    m_rcSelection = ConstrainSelection(m_nAnchorX, m_nAnchorY, p.x(), p.y());
    // The old outline is invalidated before m_rcBand is overwritten, or its pixels would stay on
    // screen.
    if (m_bBandShown) UpdateBand(m_rcBand);
    m_rcBand = m_rcSelection;
    m_bBandShown = true;
    UpdateBand(m_rcBand);
    e->accept();
}

void CSourceView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !m_bDragging) {
        QWidget::mouseReleaseEvent(e);
        return;
    }
    m_bDragging = false;
    if (m_bBandShown) {
        // Refreshes the band's pixels now that m_bDragging is off, so the paint no longer inverts
        // them.
        UpdateBand(m_rcBand);
        m_bBandShown = false;
    }
    const QPoint p = e->position().toPoint();
    m_rcSelection = ConstrainSelection(m_nAnchorX, m_nAnchorY, p.x(), p.y());
    e->accept();
    // An empty result, as a plain click can give, brings back the selection saved at the press and
    // requests no rebuild.
    if (IsRectEmpty(m_rcSelection)) {
        m_rcSelection = m_rcSelectionBeforeDrag;
        update(); // the press took the red frame away
        return;
    }
    update();
    emit rebuildRequested();
}
