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
#include <QScreen>
#include <QSpinBox>
#include <QStyle>

#include <utility>

namespace {

// A drag moves the thumb by about one step per pixel, so a hand can set a
// value it means; on a narrow screen the slider keeps to half its width.
int SliderWidthForSteps(const QSlider* slider) {
    const int handle = slider->style()->pixelMetric(QStyle::PM_SliderLength, nullptr, slider);
    int width = slider->maximum() - slider->minimum() + handle;
    if (const QScreen* screen = slider->screen())
        width = qMin(width, screen->availableGeometry().width() / 2);
    return width;
}

CReleaseSlider* MakeSlider(const char* id, int limit, int ticks, QWidget* parent) {
    auto* slider = new CReleaseSlider(parent);
    slider->setObjectName(QString::fromLatin1(id));
    slider->setRange(-limit, limit);
    slider->setSingleStep(1);
    slider->setPageStep(10);
    // Ticks fall on multiples of the interval from the minimum: `ticks` of
    // them between the ends, one of them on 0.
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(2 * limit / ticks);
    slider->setValue(0);
    return slider;
}

// The slider's value as a number the user can also type or step.
QSpinBox* MakeValueBox(const char* name, const QSlider* slider, QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(slider->minimum(), slider->maximum());
    box->setSingleStep(slider->singleStep());
    box->setValue(slider->value());
    box->setAlignment(Qt::AlignRight);
    // A typed number counts once it is complete (Enter, Tab), not per digit.
    box->setKeyboardTracking(false);
    return box;
}

QLabel* MakeLabel(const char* id, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(id));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

CFilterDlg::CFilterDlg(QWidget* parent)
    : QDialog(parent), m_brightness(MakeSlider("1008", 255, 10, this)),
      m_contrast(MakeSlider("1010", 100, 10, this)),
      m_brightnessValue(MakeValueBox("brightnessValue", m_brightness, this)),
      m_contrastValue(MakeValueBox("contrastValue", m_contrast, this)) {
    setWindowTitle(QStringLiteral("フィルタリング処理"));
    for (const auto& pair :
         {std::pair{m_brightness, m_brightnessValue}, std::pair{m_contrast, m_contrastValue}}) {
        CReleaseSlider* slider = pair.first;
        QSpinBox* box = pair.second;
        slider->setMinimumWidth(SliderWidthForSteps(slider));
        connect(slider, &CReleaseSlider::mouseReleased, this, &CFilterDlg::OnSliderReleased);
        // The box shows every move of the slider; the picture follows the
        // slider's mouse releases and the box's own changes.
        connect(slider, &QSlider::valueChanged, box, [box](int value) {
            const QSignalBlocker quiet(box);
            box->setValue(value);
        });
        connect(box, &QSpinBox::valueChanged, this, [this, slider](int value) {
            slider->setValue(value);
            OnSliderReleased();
        });
    }

    auto* grid = new QGridLayout;
    grid->addWidget(MakeLabel("1009", QStringLiteral("明るさ："), this), 0, 0);
    grid->addWidget(m_brightness, 0, 1);
    grid->addWidget(m_brightnessValue, 0, 2);
    grid->addWidget(MakeLabel("1011", QStringLiteral("コントラスト："), this), 1, 0);
    grid->addWidget(m_contrast, 1, 1);
    grid->addWidget(m_contrastValue, 1, 2);

    QFrame* line = MakeSeparatorLine(this);

    setTabOrder(m_brightness, m_brightnessValue);
    setTabOrder(m_brightnessValue, m_contrast);
    setTabOrder(m_contrast, m_contrastValue);
    QHBoxLayout* buttons = MakeOkCancelRow(this, m_contrastValue);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(line);
    layout->addLayout(buttons);
    m_brightness->setFocus();
}

void CFilterDlg::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (!owner) return;
    const QRect inside = owner->geometry(); // in screen coordinates
    const QRect frame = frameGeometry();
    QPoint place(inside.center().x() - frame.width() / 2, inside.top());
    if (const QScreen* screen = owner->screen()) {
        const QRect area = screen->availableGeometry();
        place.setX(qBound(area.left(), place.x(), area.right() + 1 - frame.width()));
        place.setY(qBound(area.top(), place.y(), area.bottom() + 1 - frame.height()));
    }
    move(place);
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
