#include "app/ZoomWindow.h"

#include "app/DrawDib.h"
#include "image/DibPtr.h"
#include "phone/PhoneImageFile.h"
#include "ui/AppSettings.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// The size of an empty pane, whatever the factor: room for its note.
constexpr int kPlaceholderWidth = 160;
constexpr int kPlaceholderHeight = 160;
// Gap between the main window and this one.
constexpr int kGap = 8;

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
    setAttribute(Qt::WA_OpaquePaintEvent);
}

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

CZoomWindow::CZoomWindow(QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Tool), m_pMainWindow(mainWindow) {
    setObjectName(QStringLiteral("ZoomWindow"));
    setWindowTitle(QStringLiteral("拡大表示"));
    m_bWanted = GetProfileInt(kSettingSection, "ZOOM_VIEW", 0) != 0;
    m_nFactor = qBound(kMinFactor, GetProfileInt(kSettingSection, "ZOOM_FACTOR", 3), kMaxFactor);

    auto* factorRow = new QHBoxLayout;
    factorRow->addWidget(new QLabel(QStringLiteral("倍率:"), this));
    m_pFactors = new QButtonGroup(this);
    for (int f = kMinFactor; f <= kMaxFactor; ++f) {
        auto* button = new QRadioButton(QStringLiteral("%1倍").arg(f), this);
        button->setObjectName(QStringLiteral("zoom%1").arg(f));
        button->setChecked(f == m_nFactor);
        m_pFactors->addButton(button, f);
        factorRow->addWidget(button);
    }
    factorRow->addStretch(1);
    m_pSizeLabel = new QLabel(this);
    factorRow->addWidget(m_pSizeLabel);
    connect(m_pFactors, &QButtonGroup::idClicked, this, &CZoomWindow::SetFactor);

    m_pPhonePane = new CZoomPane(this);
    m_pPhonePane->setObjectName(QStringLiteral("zoomPhone"));
    m_pFullPane = new CZoomPane(this);
    m_pFullPane->setObjectName(QStringLiteral("zoomFullColour"));
    m_pPhonePane->SetImage(QImage(), m_nFactor);
    m_pFullPane->SetImage(QImage(), m_nFactor);

    auto* panes = new QGridLayout;
    panes->addWidget(new QLabel(QStringLiteral("携帯用画像"), this), 0, 0);
    panes->addWidget(new QLabel(QStringLiteral("減色・圧縮前"), this), 0, 1);
    panes->addWidget(InWell(m_pPhonePane, this), 1, 0, Qt::AlignLeft | Qt::AlignTop);
    panes->addWidget(InWell(m_pFullPane, this), 1, 1, Qt::AlignLeft | Qt::AlignTop);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(factorRow);
    layout->addLayout(panes);
    layout->setSizeConstraint(QLayout::SetFixedSize); // follows the panes exactly
    UpdateSizeLabel();

    mainWindow->installEventFilter(this);
}

void CZoomWindow::ShowImages(HDIB phoneImage, HDIB fullColourPhoneImage,
                             const std::vector<uint8_t>* jpegBytes) {
    DibPtr decoded(jpegBytes && phoneImage ? DecodeJpegBytes(*jpegBytes) : nullptr);
    // Should decoding fail, the picture before encoding is the closest view.
    m_pPhonePane->SetImage(DibToImage(decoded ? decoded.get() : phoneImage), m_nFactor);
    m_pFullPane->SetImage(DibToImage(fullColourPhoneImage), m_nFactor);
    UpdateSizeLabel();
}

void CZoomWindow::SetFactor(int factor) {
    factor = qBound(kMinFactor, factor, kMaxFactor);
    if (QAbstractButton* button = m_pFactors->button(factor)) button->setChecked(true);
    if (factor == m_nFactor) return;
    m_nFactor = factor;
    m_pPhonePane->SetImage(m_pPhonePane->Image(), m_nFactor);
    m_pFullPane->SetImage(m_pFullPane->Image(), m_nFactor);
    UpdateSizeLabel();
}

void CZoomWindow::UpdateSizeLabel() {
    const QImage& phone = m_pPhonePane->Image();
    m_pSizeLabel->setText(phone.isNull()
                              ? QString()
                              : QStringLiteral("%1 × %2").arg(phone.width()).arg(phone.height()));
}

void CZoomWindow::SetWanted(bool wanted) {
    m_bWanted = wanted;
    if (!wanted)
        hide();
    else if (m_pMainWindow->isVisible())
        ShowBesideMainWindow();
}

void CZoomWindow::ShowBesideMainWindow() {
    if (!m_bPlaced) PlaceBesideMainWindow();
    show();
}

void CZoomWindow::PlaceBesideMainWindow() {
    adjustSize();
    const QRect main = m_pMainWindow->frameGeometry();
    const int w = frameGeometry().width();
    QPoint at(main.right() + 1 + kGap, main.top());
    if (QScreen* screen = m_pMainWindow->screen()) {
        const QRect area = screen->availableGeometry();
        // The right side, unless the left has more room; then kept on screen.
        const int roomRight = area.right() - main.right() - kGap;
        const int roomLeft = main.left() - area.left() - kGap;
        if (roomRight < w && roomLeft > roomRight) at.setX(main.left() - kGap - w);
        at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() + 1 - w)));
        at.setY(qBound(area.top(), at.y(),
                       qMax(area.top(), area.bottom() + 1 - frameGeometry().height())));
    }
    move(at);
    m_ptPlaced = at;
    // The window manager places the main window only as it maps it: until the
    // main window has been active once, its position is not final.
    m_bPlaced = m_pMainWindow->isActiveWindow();
}

void CZoomWindow::WriteSettings() const {
    WriteProfileInt(kSettingSection, "ZOOM_VIEW", m_bWanted ? 1 : 0);
    WriteProfileInt(kSettingSection, "ZOOM_FACTOR", m_nFactor);
}

void CZoomWindow::closeEvent(QCloseEvent* e) {
    QWidget::closeEvent(e);
    // The main window's close quits the application, which closes every
    // window, this one too: only a close of its own is the user's choice.
    if (!e->isAccepted() || m_bMainClosing) return;
    m_bWanted = false;
    emit closedByUser();
}

void CZoomWindow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // A new factor or picture size changes the window's size: where the user
    // has not moved it, it is placed beside the main window again rather than
    // growing over it or leaving a gap.
    if (isVisible() && pos() == m_ptPlaced) PlaceBesideMainWindow();
}

bool CZoomWindow::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_pMainWindow) {
        // Follows the main window without touching the user's choice.
        if (e->type() == QEvent::Close) {
            m_bMainClosing = true;
        } else if (e->type() == QEvent::Show) {
            m_bMainClosing = false;
            if (m_bWanted) ShowBesideMainWindow();
        } else if (e->type() == QEvent::Hide) {
            hide();
        } else if ((e->type() == QEvent::Move || e->type() == QEvent::WindowActivate) &&
                   !m_bPlaced && isVisible()) {
            PlaceBesideMainWindow();
        }
    }
    return QWidget::eventFilter(watched, e);
}
