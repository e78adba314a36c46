#include "app/SourceView.h"

#include "app/DrawDib.h"
#include "app/OutputPanel.h"
#include "app/PluginGlue.h"
#include "image/FitRectToAspect.h"
#include "image/ReadPicture.h"
#include "phone/PhoneConversion.h"
#include "phone/ReduceStage.h"
#include "ui/CommandIds.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

CSourceView* g_pSourceView = nullptr;

namespace {
QRect ToQRect(const RECT& r) {
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// The four one-pixel edges along the inside of the rectangle.
QRegion Outline(const RECT& r) {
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
    g_pSourceView = this;
    setObjectName(QStringLiteral("59648"));
    setAttribute(Qt::WA_OpaquePaintEvent); // the paint covers every pixel itself
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::StrongFocus);
    m_strPluginFolder = QCoreApplication::applicationDirPath().toStdString() + "/PlugIn";
    LoadPlugins(m_strPluginFolder);
}

CSourceView::~CSourceView() {
    FreePhoneImage();
    FreeSource();
    if (g_pSourceView == this) g_pSourceView = nullptr;
}

void CSourceView::FreeSource() {
    FreeDib(m_hSource);
    m_hSource = nullptr;
    m_imgDisplay = QImage();
    m_bDisplayStale = true;
}

void CSourceView::FreePhoneImage() {
    if (g_pOutputPanel && g_pOutputPanel->PhoneImage() == m_hPhone)
        g_pOutputPanel->SetPhoneImage(nullptr);
    FreeDib(m_hPhone);
    m_hPhone = nullptr;
}

bool CSourceView::SetPicture(HDIB picture) {
    FreeSource();
    m_hSource = TakeAs24(picture);
    if (!m_hSource) {
        update();
        return false;
    }
    AfterNewPicture();
    return true;
}

bool CSourceView::OpenPictureFile(const char* path) {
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

void CSourceView::AfterNewPicture() {
    LayoutPicture();
    ResetSelection();
    m_bDisplayStale = true;
    update();
    MakePhoneImage();
}

void CSourceView::ExchangeSourcePicture(HDIB picture) {
    if (!picture) return;
    m_hSource = picture;
    m_bDisplayStale = true;
    update();
}

void CSourceView::LayoutPicture() {
    if (!m_hSource) return;
    const RECT box{10, 10, width() - 10, height() - 10};
    const int pw = DibWidth(m_hSource), ph = DibHeight(m_hSource);
    const RECT before = m_rcPicture;
    if (pw < RectWidth(box) && ph < RectHeight(box)) {
        m_dScale = 1.0;
        m_rcPicture.left = box.left + (RectWidth(box) - pw) / 2;
        m_rcPicture.top = box.top + (RectHeight(box) - ph) / 2;
        m_rcPicture.right = m_rcPicture.left + pw;
        m_rcPicture.bottom = m_rcPicture.top + ph;
    } else {
        m_rcPicture = FitRectToAspect(box, pw, ph, &m_dScale);
    }
    if (RectWidth(before) != RectWidth(m_rcPicture) ||
        RectHeight(before) != RectHeight(m_rcPicture))
        m_bDisplayStale = true;
}

RECT CSourceView::ConstrainSelection(int x0, int y0, int x1, int y1) const {
    int tw = 0, th = 0;
    if (g_pOutputPanel) {
        tw = g_pOutputPanel->Settings().targetWidth;
        th = g_pOutputPanel->Settings().targetHeight;
    }
    // Without a target there is no ratio to keep.
    const bool lock = m_bRatioLock && tw > 0 && th > 0;
    return ::ConstrainSelection(m_rcPicture, lock, tw, th, x0, y0, x1, y1);
}

void CSourceView::MakePhoneImage() {
    if (!m_hSource || !g_pOutputPanel) return;
    SourceLayout layout;
    layout.source = m_hSource;
    layout.pictureRect = m_rcPicture;
    layout.displayScale = m_dScale;
    layout.selection = m_rcSelection;
    layout.ratioLock = m_bRatioLock;
    // Nothing to build (a strip that would shrink to nothing): the previous
    // phone image stays rather than vanishing under the user.
    const OutputSettings& settings = g_pOutputPanel->Settings();
    DibPtr base(MakeBaseImage(layout, settings));
    if (!base) return;
    PhoneImageResult result =
        ReduceAndEncode(base.get(), settings, g_pOutputPanel->ReduceOptions());
    if (!result.image) return;
    const std::string readout = PhoneImageReadout(result); // reads the image: before release
    FreePhoneImage();
    m_hPhone = result.image.release();
    g_pOutputPanel->SetPhoneImage(m_hPhone, result.jpegQuality, readout);
    emit phoneImageReplaced(m_hPhone, base.get(), result.png ? 0 : result.jpegQuality);
}

bool CSourceView::OnCmdMsg(int id) {
    if (id != ID_RATIO_LOCK) return false;
    m_bRatioLock = !m_bRatioLock;
    return true;
}

bool CSourceView::OnUpdateCmdUI(int id, bool* enabled, bool* checked) const {
    if (id != ID_RATIO_LOCK) return false;
    if (enabled) *enabled = true;
    if (checked) *checked = m_bRatioLock;
    return true;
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
        UpdateBand(m_rcBand);
        m_bBandShown = false;
    }
    const QPoint p = e->position().toPoint();
    m_rcSelection = ConstrainSelection(m_nAnchorX, m_nAnchorY, p.x(), p.y());
    e->accept();
    if (IsRectEmpty(m_rcSelection)) {
        m_rcSelection = m_rcSelectionBeforeDrag;
        update(); // the press took the red frame away
        return;
    }
    MakePhoneImage();
    update();
}
