/*
 * Shows the phone image and its full-colour counterpart enlarged side by side in a dock of the
 * main window. ShowImages hands each picture to a CZoomPane, which keeps it at 1:1 together with
 * an enlarged copy, and SetFactor makes the panes enlarge again from the 1:1 picture. Both then
 * refresh the size label and the width the scroll area asks for. SetWanted shows or hides the dock
 * and widens or narrows the main window, with m_nGrown carrying the added width from one call to
 * the next.
 */
#include "app/ZoomWindow.h"

#include "app/DrawDib.h"
#include "image/DibPtr.h"
#include "phone/PhoneImageFile.h"
#include "ui/AppSettings.h"

#include <QButtonGroup>
#include <QDockWidget>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
// The size of an empty pane, whatever the factor: room for its note.
constexpr int kPlaceholderWidth = 160;
constexpr int kPlaceholderHeight = 160;

// The layout margins equal the frame's width, so the pane sits inside the sunken border instead of
// covering it.
QWidget* InWell(QWidget* pane, QWidget* parent) {
    auto* well = new QFrame(parent);
    well->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto* layout = new QHBoxLayout(well);
    const int m = well->frameWidth();
    layout->setContentsMargins(m, m, m, m);
    layout->addWidget(pane);
    return well;
}
} // namespace

CZoomPane::CZoomPane(QWidget* parent) : QWidget(parent) {
    // Qt no longer clears the background with this attribute, so paintEvent has to fill the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Enlarges once here so that paints only copy pixels: 120 x 160 at factor 3 becomes a 360 x 480
// pane. The 1:1 picture is kept because a later factor must start from it, not from an enlarged
// copy.
void CZoomPane::SetImage(const QImage& image, int factor) {
    m_image = image;
    if (image.isNull()) {
        m_scaled = QImage();
        setFixedSize(kPlaceholderWidth, kPlaceholderHeight);
    } else {
        // FastTransformation is nearest-pixel: every phone pixel becomes a
        // factor x factor block, nothing is blended.
        m_scaled = image.scaled(image.width() * factor, image.height() * factor,
                                Qt::IgnoreAspectRatio, Qt::FastTransformation);
        setFixedSize(m_scaled.size());
    }
    update();
}

void CZoomPane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Dark));
    if (!m_scaled.isNull())
        painter.drawImage(0, 0, m_scaled);
    else
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("画像なし"));
}

CZoomWindow::CZoomWindow(QMainWindow* mainWindow) : QWidget(nullptr), m_pMainWindow(mainWindow) {
    setObjectName(QStringLiteral("ZoomWindow"));
    m_bWanted = GetProfileInt(kSettingSection, "ZOOM_VIEW", 0) != 0;
    // A stored factor outside the range is pulled to the nearest end, so 9 becomes 4 and one of
    // the radio buttons below always matches.
    m_nFactor = qBound(kMinFactor, GetProfileInt(kSettingSection, "ZOOM_FACTOR", 3), kMaxFactor);
    m_pContent = new QWidget;

    auto* factorRow = new QHBoxLayout;
    factorRow->addWidget(new QLabel(QStringLiteral("倍率:"), m_pContent));
    m_pFactors = new QButtonGroup(this);
    for (int f = kMinFactor; f <= kMaxFactor; ++f) {
        auto* button = new QRadioButton(QStringLiteral("%1倍").arg(f), m_pContent);
        button->setObjectName(QStringLiteral("zoom%1").arg(f));
        button->setChecked(f == m_nFactor);
        m_pFactors->addButton(button, f);
        factorRow->addWidget(button);
    }
    factorRow->addStretch(1);
    m_pSizeLabel = new QLabel(m_pContent);
    factorRow->addWidget(m_pSizeLabel);
    // idClicked comes from user clicks and not from setChecked, so SetFactor can check a button
    // without being called again.
    connect(m_pFactors, &QButtonGroup::idClicked, this, &CZoomWindow::SetFactor);

    m_pPhonePane = new CZoomPane(m_pContent);
    m_pPhonePane->setObjectName(QStringLiteral("zoomPhone"));
    m_pFullPane = new CZoomPane(m_pContent);
    m_pFullPane->setObjectName(QStringLiteral("zoomFullColour"));
    m_pPhonePane->SetImage(QImage(), m_nFactor);
    m_pFullPane->SetImage(QImage(), m_nFactor);

    auto* panes = new QGridLayout;
    panes->addWidget(new QLabel(QStringLiteral("携帯用画像"), m_pContent), 0, 0);
    panes->addWidget(new QLabel(QStringLiteral("減色・圧縮前"), m_pContent), 0, 1);
    panes->addWidget(InWell(m_pPhonePane, m_pContent), 1, 0, Qt::AlignLeft | Qt::AlignTop);
    panes->addWidget(InWell(m_pFullPane, m_pContent), 1, 1, Qt::AlignLeft | Qt::AlignTop);

    auto* content = new QVBoxLayout(m_pContent);
    content->addLayout(factorRow);
    content->addLayout(panes);
    content->addStretch(1);
    content->setSizeConstraint(QLayout::SetFixedSize); // follows the panes exactly

    m_pScroll = new QScrollArea(this);
    m_pScroll->setFrameShape(QFrame::NoFrame);
    m_pScroll->setWidget(m_pContent);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pScroll);

    m_pDock = new QDockWidget(QStringLiteral("拡大表示"), mainWindow);
    m_pDock->setObjectName(QStringLiteral("ZoomDock"));
    m_pDock->setFeatures(QDockWidget::DockWidgetClosable);
    m_pDock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    m_pDock->setWidget(this);
    // The filter lets eventFilter see the dock's close event, which goes to the dock and not to
    // this widget.
    m_pDock->installEventFilter(this);
    m_pDock->setVisible(m_bWanted);
    UpdateSizeLabel();
    UpdateWantedWidth();
}

void CZoomWindow::ShowImages(HDIB phoneImage, HDIB fullColourPhoneImage,
                             const std::vector<uint8_t>* jpegBytes) {
    // Holds the decoded picture until the function ends, past its conversion below. Without JPEG
    // bytes or without a phone image it stays null and `phoneImage` itself is used.
    DibPtr decoded(jpegBytes && phoneImage ? DecodeJpegBytes(*jpegBytes) : nullptr);
    // Should decoding fail, the picture before encoding is the closest view.
    m_pPhonePane->SetImage(DibToImage(decoded ? decoded.get() : phoneImage), m_nFactor);
    m_pFullPane->SetImage(DibToImage(fullColourPhoneImage), m_nFactor);
    UpdateSizeLabel();
    UpdateWantedWidth();
}

void CZoomWindow::SetFactor(int factor) {
    factor = qBound(kMinFactor, factor, kMaxFactor);
    // Comes before the early return so that the buttons agree with the factor even when it does
    // not change.
    if (QAbstractButton* button = m_pFactors->button(factor)) button->setChecked(true);
    if (factor == m_nFactor) return;
    m_nFactor = factor;
    // Image() refers to the pane's own member, so SetImage assigns the picture to itself, which
    // QImage allows, and then enlarges it anew.
    m_pPhonePane->SetImage(m_pPhonePane->Image(), m_nFactor);
    m_pFullPane->SetImage(m_pFullPane->Image(), m_nFactor);
    UpdateSizeLabel();
    UpdateWantedWidth();
}

void CZoomWindow::UpdateSizeLabel() {
    const QImage& phone = m_pPhonePane->Image();
    m_pSizeLabel->setText(phone.isNull()
                              ? QString()
                              : QStringLiteral("%1 × %2").arg(phone.width()).arg(phone.height()));
}

void CZoomWindow::UpdateWantedWidth() {
    // The content must take its new size before its size hint is read below.
    m_pContent->adjustSize();
    // This cap holds when no screen is known. On a screen 1920 wide the cap is 640, so content of
    // 700 asks for 640 and scrolls sideways.
    int cap = 480;
    if (QScreen* screen = m_pMainWindow->screen()) cap = screen->availableGeometry().width() / 3;
    // Room for the vertical scroll bar is counted in, so that its appearance does not by itself
    // force a horizontal one.
    const int scrollBar = m_pScroll->verticalScrollBar()->sizeHint().width();
    m_pScroll->setMinimumWidth(qMin(m_pContent->sizeHint().width() + scrollBar, cap));
}

void CZoomWindow::SetWanted(bool wanted) {
    // Returns early when both the flag and the dock agree with the request. isVisibleTo tells
    // whether the dock would show with the main window, even while that window is still hidden.
    if (wanted == m_bWanted && m_pDock->isVisibleTo(m_pMainWindow) == wanted) return;
    m_bWanted = wanted;
    // A maximized or full-screen window keeps its size; the dock then takes its room from inside
    // it.
    const bool free = !m_pMainWindow->isMaximized() && !m_pMainWindow->isFullScreen();
    if (wanted) {
        // The main window makes room for the pane, within its screen, rather
        // than squeezing the picture view.
        const QRect before = m_pMainWindow->frameGeometry();
        m_pDock->show();
        if (free && m_pMainWindow->isVisible()) {
            int width = m_pMainWindow->width() + m_pDock->sizeHint().width();
            QRect area = QRect(QPoint(), QSize(width, 0));
            if (QScreen* screen = m_pMainWindow->screen()) area = screen->availableGeometry();
            // The frame's borders count against the screen too. With a client width of 1000, a
            // frame of 1010, a dock of 400 and an area of 1280, the width becomes min(1400, 1270)
            // = 1270 and m_nGrown 270.
            width = qMin(width, area.width() - (before.width() - m_pMainWindow->width()));
            m_nGrown = qMax(0, width - m_pMainWindow->width());
            m_pMainWindow->resize(width, m_pMainWindow->height());
            // Kept inside the screen's area by moving left where needed.
            const int overRight = m_pMainWindow->frameGeometry().right() - area.right();
            // If that window began at x = 200, its right edge now lies 200 past the area, and it
            // moves to x = 0. It goes no further left than the area's edge.
            if (overRight > 0)
                m_pMainWindow->move(qMax(area.left(), before.left() - overRight), before.top());
        }
    } else {
        m_pDock->hide();
        // Takes off the width added earlier and not a remembered size, so a resize by the user in
        // between is kept: 1300 with 270 added goes back to 1030.
        if (free && m_nGrown > 0)
            m_pMainWindow->resize(m_pMainWindow->width() - m_nGrown, m_pMainWindow->height());
        m_nGrown = 0;
    }
}

void CZoomWindow::WriteSettings() const {
    WriteProfileInt(kSettingSection, "ZOOM_VIEW", m_bWanted ? 1 : 0);
    WriteProfileInt(kSettingSection, "ZOOM_FACTOR", m_nFactor);
}

bool CZoomWindow::eventFilter(QObject* watched, QEvent* e) {
    // The dock's own close button is the user's choice; the main window's
    // close, which ends the program, closes no dock.
    if (watched == m_pDock && e->type() == QEvent::Close) {
        // The flag is cleared before the signal, so a receiver that asks IsWanted gets false.
        // Clearing m_nGrown means a later hide does not narrow the window by the old amount.
        m_bWanted = false;
        m_nGrown = 0;
        emit closedByUser();
    }
    // The close event is passed on, so the dock still closes.
    return QWidget::eventFilter(watched, e);
}
