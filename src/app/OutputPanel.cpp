/*
 * Keeps the settings the phone image is made from and shows the finished image inside a handset
 * drawing. Choosing a list row changes m_settings and emits settingsChanged; no image is made
 * here, and the new one comes back through SetResult, which refreshes the preview, the readout and
 * the fitted label. The preview has no copy of the settings or the phone image and reads both from
 * the panel whenever it paints. Settings are loaded in the constructor and written back in the
 * destructor, but the lists stay empty until OnInitDialog is called.
 */
#include "app/OutputPanel.h"

#include "app/ClassicStyle.h"
#include "app/DrawDib.h"
#include "image/DibPtr.h"
#include "image/ReadPicture.h"
#include "phone/PhoneImageReadout.h"
#include "phone/PhoneImageResultFile.h"
#include "platform/InstallPaths.h"
#include "platform/TempFile.h"
#include "ui/AppSettings.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cstdio>

namespace {
// The picture read from the file is let go of once drawn into the image.
QImage ReadBackdrop() {
    const DibPtr backdrop(ReadBmpFile(DataFilePath("handset.bmp").c_str()));
    return DibToImage(backdrop.get());
}

// The custom-size dialog accepts only the custom range; a hand-edited value outside that
// falls back to the default rather than producing an unusable target.
int ReadCustomSide(const char* key) {
    int v = GetProfileInt(kSettingSection, key, kDefaultCustomSize);
    return (v >= kMinCustomSize && v <= kMaxCustomSize) ? v : kDefaultCustomSize;
}

// The widest text fitting shows beside the format list: the highest quality
// with full chroma (colour counts are shorter).
int FittedLabelWidth(const QFontMetrics& metrics) {
    return metrics.horizontalAdvance(QStringLiteral("画質 100 4:4:4")) + 6;
}

// One-pixel frame along the inside of (x, y, w, h).
void DrawFrame(QPainter& painter, int x, int y, int w, int h, const QColor& color) {
    // The far edges lie at x + w - 1 and y + h - 1, so the frame never leaves its box: x = 10 and
    // w = 120 paint columns 10 to 129. An empty box draws nothing.
    if (w <= 0 || h <= 0) return;
    painter.fillRect(x, y, w, 1, color);
    painter.fillRect(x, y + h - 1, w, 1, color);
    painter.fillRect(x, y, 1, h, color);
    painter.fillRect(x + w - 1, y, 1, h, color);
}
} // namespace

// FitDrawing reads the panel's settings, so the panel may create its preview only after it has
// loaded them.
CPhonePreview::CPhonePreview(COutputPanel* panel)
    : QFrame(panel), m_pPanel(panel), m_backdrop(ReadBackdrop()) {
    setObjectName(QStringLiteral("1002"));
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    FitDrawing();
}

void CPhonePreview::FitDrawing() {
    const RECT& r = kPhoneScreenRect;
    const OutputSettings& s = m_pPanel->Settings();
    // Each fit starts from the untouched backdrop rather than from the last drawing, so repeated
    // profile changes do not add up their scaling losses. The RECT's right and bottom are
    // exclusive: 159 - 29 gives a screen 130 wide, and 270 - 130 one 140 high.
    m_drawing = FitHandset(m_backdrop, QRect(r.left, r.top, r.right - r.left, r.bottom - r.top),
                           QSize(s.targetWidth, s.targetHeight));
    // sizeHint measures m_drawing, so this has to follow the fit. The minimum size is what makes
    // the scroll area scroll instead of squeezing the preview.
    setMinimumSize(sizeHint());
    update();
}

QPoint CPhonePreview::BackdropOrigin() const {
    const QRect inside = contentsRect();
    // Centred across but always at the top. With 213 pixels inside and a drawing 193 wide the left
    // margin is 10; a drawing wider than the space starts at the left edge instead of at a
    // negative offset.
    return inside.topLeft() + QPoint(qMax(0, (inside.width() - m_drawing.image.width()) / 2), 0);
}

QSize CPhonePreview::sizeHint() const {
    // Without a drawing the nominal handset size is used, so the preview still has room for the
    // phone image. The frame's width is added on both sides.
    const QSize drawing = m_drawing.image.isNull()
                              ? QSize(kPhoneBackdropWidth, kPhoneBackdropHeight)
                              : m_drawing.image.size();
    return drawing + QSize(2 * frameWidth(), 2 * frameWidth());
}

void CPhonePreview::paintEvent(QPaintEvent* e) {
    {
        // The inner block ends this painter before QFrame::paintEvent opens its own; a widget can
        // have only one active painter at a time.
        QPainter painter(this);
        painter.setClipRect(contentsRect());
        painter.fillRect(contentsRect(), Qt::white);
        const int sx = BackdropOrigin().x(), sy = BackdropOrigin().y();
        painter.drawImage(sx, sy, m_drawing.image);

        const QRect& screen = m_drawing.screen;
        // Right and bottom are computed from the width and height because QRect::right() and
        // bottom() give the last pixel inside, one less than the exclusive edge the centring below
        // needs.
        const RECT r{screen.left(), screen.top(), screen.left() + screen.width(),
                     screen.top() + screen.height()};
        const int W = m_pPanel->Settings().targetWidth;
        const int H = m_pPanel->Settings().targetHeight;
        // The red frame marks the target size, centred on the screen. For a screen from 29 to 159
        // and W = 120 it starts at 29 + (159 - 120 - 29) / 2 = 34, before the drawing's origin is
        // added. A target larger than the screen gets a negative offset and sticks out on both
        // sides.
        DrawFrame(painter, r.left + (r.right - W - r.left) / 2 + sx,
                  r.top + (r.bottom - H - r.top) / 2 + sy, W, H, QColor(255, 0, 0));

        // Centred by its own size, so an image smaller than the target sits in the middle of the
        // red frame. With no image only the frame is seen.
        if (HDIB phone = m_pPanel->PhoneImage()) {
            const int w = DibWidth(phone), h = DibHeight(phone);
            DrawDib(phone, &painter, r.left + (r.right - r.left - w) / 2 + sx,
                    r.top + (r.bottom - r.top - h) / 2 + sy, -1, -1, 0, 0);
        }
    }
    QFrame::paintEvent(e); // the sunken edge on top
}

COutputPanel::COutputPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("130"));
    m_settings.customWidth = ReadCustomSide("CUSTSIZE_WIDTH");
    m_settings.customHeight = ReadCustomSide("CUSTSIZE_HEIGHT");
    // Neither list index is checked here, as the row counts are not known yet; OnInitDialog does
    // that once the lists are filled.
    m_settings.profileIndex =
        GetProfileInt(kSettingSection, "SELECT_PROFILE", kDefaultProfileIndex);
    m_settings.formatIndex = GetProfileInt(kSettingSection, "SELECT_FFORMAT", kDefaultFormatIndex);
    m_reduce.quantizer = GetProfileInt(kSettingSection, "HQ_REDUCE", 0) ? Quantizer::ImageQuant
                                                                        : Quantizer::MedianCut;
    m_reduce.fit = GetProfileInt(kSettingSection, "FIT_SIZE", 0) != 0;
    m_settings.resample = GetProfileInt(kSettingSection, "HQ_RESAMPLE", 0) != 0
                              ? ResampleMode::Smooth
                              : ResampleMode::Nearest;

    // One file serves the panel's whole life; the name can be empty, which the destructor checks
    // for.
    m_strTempFile = CreateTempFile();

    m_pProfileList = new QComboBox(this);
    m_pProfileList->setObjectName(QStringLiteral("1001"));
    m_pFormatList = new QComboBox(this);
    m_pFormatList->setObjectName(QStringLiteral("1003"));
    for (QComboBox* list : {m_pProfileList, m_pFormatList}) {
        // Closed, each list shows its longest row whole: the panel is as wide
        // as that needs.
        list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        list->setStyle(ClassicStyle()); // opens below the box, 15 rows and a scroll bar
        list->setMaxVisibleItems(15);
        // The list's popup was made under the menu-like style, without a bar.
        list->view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    // Must come after the settings are read above, because the preview's constructor already fits
    // its drawing to them.
    m_pPreview = new CPhonePreview(this);
    // Where the panel is shorter than the handset, the drawing scrolls; the
    // lists and the readout stay in view.
    m_pPreviewScroll = new QScrollArea(this);
    m_pPreviewScroll->setObjectName(QStringLiteral("previewScroll"));
    m_pPreviewScroll->setFrameShape(QFrame::NoFrame);
    // The preview grows with the scroll area, while its minimum size keeps it from becoming
    // smaller than the drawing. The horizontal bar can stay off because FitPreviewWidth reserves
    // the full width.
    m_pPreviewScroll->setWidgetResizable(true);
    m_pPreviewScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pPreviewScroll->setWidget(m_pPreview);
    m_pPreviewScroll->setMinimumHeight(120);
    m_pReadout = new QLabel(this);
    m_pReadout->setObjectName(QStringLiteral("readout"));
    m_pReadout->setAlignment(Qt::AlignCenter);
    // Two lines whatever the text: the panel's width and the view beside it
    // never move with the readout.
    m_pReadout->setWordWrap(true);
    m_pReadout->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_pReadout->setFixedHeight(2 * m_pReadout->fontMetrics().lineSpacing() + 2);
    m_pFitted = new QLabel(this);
    m_pFitted->setObjectName(QStringLiteral("fitted"));
    m_pFitted->setAlignment(Qt::AlignCenter);
    m_pFitted->setMinimumWidth(FittedLabelWidth(m_pFitted->fontMetrics()));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 6, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(m_pProfileList);
    auto* formatRow = new QHBoxLayout;
    formatRow->setSpacing(2);
    formatRow->addWidget(m_pFormatList, 1);
    formatRow->addWidget(m_pFitted);
    layout->addLayout(formatRow);
    layout->addSpacing(2);
    layout->addWidget(m_pPreviewScroll, 1);
    layout->addWidget(m_pReadout);
    FitPreviewWidth();

    // activated fires only when the user picks a row, not on setCurrentIndex. Code that selects a
    // row itself therefore has to call OnProfileChange or OnFormatChange afterwards.
    connect(m_pProfileList, &QComboBox::activated, this, [this] { OnProfileChange(); });
    connect(m_pFormatList, &QComboBox::activated, this, [this] { OnFormatChange(); });
}

COutputPanel::~COutputPanel() {
    WriteSettings();
    if (!m_strTempFile.empty()) std::remove(m_strTempFile.c_str());
}

// The keys and the 0/1 coding must match what the constructor reads, or a choice is lost at the
// next start.
void COutputPanel::WriteSettings() const {
    WriteProfileInt(kSettingSection, "CUSTSIZE_WIDTH", m_settings.customWidth);
    WriteProfileInt(kSettingSection, "CUSTSIZE_HEIGHT", m_settings.customHeight);
    WriteProfileInt(kSettingSection, "SELECT_PROFILE", m_settings.profileIndex);
    WriteProfileInt(kSettingSection, "SELECT_FFORMAT", m_settings.formatIndex);
    WriteProfileInt(kSettingSection, "HQ_REDUCE",
                    m_reduce.quantizer == Quantizer::ImageQuant ? 1 : 0);
    WriteProfileInt(kSettingSection, "FIT_SIZE", m_reduce.fit ? 1 : 0);
    WriteProfileInt(kSettingSection, "HQ_RESAMPLE",
                    m_settings.resample == ResampleMode::Smooth ? 1 : 0);
}

void COutputPanel::OnInitDialog() {
    m_pProfileList->clear();
    // The number of profiles is not known here: rows are asked for until ProfileRow refuses one.
    for (int i = 0;; ++i) {
        std::string text;
        uint32_t item = 0;
        if (!ProfileRow(m_settings, i, &text, &item)) break;
        m_pProfileList->addItem(QString::fromStdString(text), QVariant::fromValue(item));
    }
    // A hand-edited index outside the list selects the default row.
    if (m_settings.profileIndex < 0 || m_settings.profileIndex >= m_pProfileList->count())
        m_settings.profileIndex = kDefaultProfileIndex;
    m_pProfileList->setCurrentIndex(m_settings.profileIndex);
    // Called by hand because setCurrentIndex does not emit activated. This sends
    // settingsChanged(true), and OnFormatChange below follows with settingsChanged(false).
    OnProfileChange();

    m_pFormatList->clear();
    for (int i = 0; i < kOutputFormatCount; ++i)
        m_pFormatList->addItem(QString::fromUtf8(kOutputFormats[i].text),
                               QVariant::fromValue(kOutputFormats[i].itemData));
    if (m_settings.formatIndex < 0 || m_settings.formatIndex >= m_pFormatList->count())
        m_settings.formatIndex = kDefaultFormatIndex;
    m_pFormatList->setCurrentIndex(m_settings.formatIndex);
    OnFormatChange();

    // The open list shows whole labels too, beside its scroll bar.
    for (QComboBox* list : {m_pProfileList, m_pFormatList}) {
        int widest = 0;
        for (int i = 0; i < list->count(); ++i)
            widest = qMax(widest, list->fontMetrics().horizontalAdvance(list->itemText(i)));
        list->view()->setMinimumWidth(widest + 40);
    }
}

void COutputPanel::FitPreviewWidth() {
    // Room for the drawing and a vertical scroll bar beside it, so that
    // scrolling never covers the handset's side.
    m_pPreviewScroll->setMinimumWidth(m_pPreview->minimumWidth() +
                                      m_pPreviewScroll->verticalScrollBar()->sizeHint().width());
}

void COutputPanel::OnProfileChange() {
    const int index = m_pProfileList->currentIndex();
    // The index is -1 while the list is empty or has no selection.
    if (index < 0) return;
    // Comes first: the caption, the drawing and whoever receives settingsChanged all read the
    // settings it updates.
    SelectProfile(m_settings, index);
    const QString caption =
        QStringLiteral("彩替 Ｑ丸") + QLatin1Char(' ') + m_pProfileList->itemText(index) +
        QLatin1Char(' ') +
        QString::asprintf(" [%d x %d]", m_settings.targetWidth, m_settings.targetHeight);
    window()->setWindowTitle(caption);
    // FitDrawing sets the preview's minimum width, which FitPreviewWidth then reads, so the two
    // cannot be swapped.
    m_pPreview->FitDrawing();
    FitPreviewWidth();
    emit settingsChanged(true);
}

void COutputPanel::OnFormatChange() {
    const int index = m_pFormatList->currentIndex();
    if (index < 0) return;
    SelectFormat(m_settings, index);
    // False keeps the selection: a format change leaves the target size alone.
    emit settingsChanged(false);
    m_pPreview->update();
}

// Row 0 is the custom row. Its label contains the size, so the row is replaced by a fresh one,
// then selected and applied through OnProfileChange. The size is not checked here; callers must
// keep it within the custom range.
void COutputPanel::SetCustomSize(int width, int height) {
    ::SetCustomSize(m_settings, width, height);
    std::string text;
    uint32_t item = 0;
    ProfileRow(m_settings, 0, &text, &item);
    m_pProfileList->removeItem(0);
    m_pProfileList->insertItem(0, QString::fromStdString(text), QVariant::fromValue(item));
    m_pProfileList->setCurrentIndex(0);
    OnProfileChange();
}

int COutputPanel::WritePhoneImage(const std::string& path) const {
    return WritePhoneResult(path, m_result);
}

long COutputPanel::MeasurePhoneImage() const {
    return MeasurePhoneResult(m_strTempFile, m_result);
}

JpegSetting COutputPanel::PhoneJpegSetting() const {
    return m_result.image ? m_result.jpegSetting : m_settings.jpegSetting;
}

void COutputPanel::SetReduceOptions(const ReduceStageOptions& options) {
    m_reduce = options;
    // False because these choices change how the image is made, not which part of the picture it
    // covers.
    emit settingsChanged(false);
}

void COutputPanel::SetResult(PhoneImageResult result, const std::string& readout) {
    // Has to come first, since the label, the repaint and the receivers of phoneImageChanged all
    // read m_result. A handle obtained earlier from PhoneImage() is invalid from here on.
    m_result = std::move(result); // frees the image shown until now
    m_strReadout = m_result.image ? readout : std::string();
    m_pReadout->setText(QString::fromStdString(m_strReadout));
    m_pFitted->setText(QString::fromStdString(::FittedChoice(m_result)));
    m_pPreview->update();
    emit phoneImageChanged();
}

void COutputPanel::ShowBusy(bool busy) {
    // The busy text goes only to the label; m_strReadout keeps the image's line, so it can be put
    // back when no new result arrives.
    m_pReadout->setText(busy ? QStringLiteral("計算中…") : QString::fromStdString(m_strReadout));
}
