#include "app/dialogs/CFilterDlg.h"
#include "ui/DialogParts.h"

#include "app/dialogs/CReleaseSlider.h"
#include "image/FilterDib.h"
#include "image/PixelFilters.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

CReleaseSlider* MakeSlider(const char* id, int limit, QWidget* parent) {
    auto* slider = new CReleaseSlider(parent);
    slider->setObjectName(QString::fromLatin1(id));
    slider->setRange(-limit, limit);
    slider->setSingleStep(1);
    slider->setPageStep(10);
    // Ticks fall on multiples of the interval from the minimum: both ends and 0.
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(limit);
    slider->setValue(0);
    slider->setMinimumWidth(220);
    return slider;
}

QLabel* MakeLabel(const char* id, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(id));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

CFilterDlg::CFilterDlg(QWidget* parent)
    : QDialog(parent), m_brightness(MakeSlider("1008", 255, this)),
      m_contrast(MakeSlider("1010", 100, this)) {
    setWindowTitle(QStringLiteral("フィルタリング処理"));
    connect(m_brightness, &CReleaseSlider::mouseReleased, this, &CFilterDlg::OnSliderReleased);
    connect(m_contrast, &CReleaseSlider::mouseReleased, this, &CFilterDlg::OnSliderReleased);

    auto* grid = new QGridLayout;
    grid->addWidget(MakeLabel("1009", QStringLiteral("明るさ："), this), 0, 0);
    grid->addWidget(m_brightness, 0, 1);
    grid->addWidget(MakeLabel("1011", QStringLiteral("コントラスト："), this), 1, 0);
    grid->addWidget(m_contrast, 1, 1);

    QFrame* line = MakeSeparatorLine(this);

    setTabOrder(m_brightness, m_contrast);
    QHBoxLayout* buttons = MakeOkCancelRow(this, m_contrast);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(line);
    layout->addLayout(buttons);
    m_brightness->setFocus();
}

int32_t CFilterDlg::Parameter() const {
    return BrightnessContrastParam(m_brightness->value(), m_contrast->value());
}

void CFilterDlg::OnSliderReleased() {
    const int32_t param = Parameter();
    // Always from the unfiltered picture, so repeated releases never pile up.
    auto filter = [param](HDIB unfiltered) {
        return FilterDib(unfiltered, nullptr, BrightnessContrastPixel, param);
    };
    auto show = [this](HDIB filtered, const QImage& display) { ShowFiltered(filtered, display); };
    if (m_pView && m_pView->filterInBackground) {
        m_pView->filterInBackground(m_hUnfiltered, filter, show);
    } else {
        WaitCursor wait;
        show(filter(m_hUnfiltered), QImage());
    }
}

void CFilterDlg::ShowFiltered(HDIB filtered, const QImage& display) {
    if (filtered) {
        // The view must let go of the old copy before it is freed.
        if (m_pView) m_pView->setSourcePicture(filtered, display);
        if (m_hFiltered) {
            if (m_pView)
                m_pView->Release(m_hFiltered);
            else
                FreeDib(m_hFiltered);
        }
        m_hFiltered = filtered;
    }
    if (m_pView) m_pView->rebuildPhoneImage();
}
