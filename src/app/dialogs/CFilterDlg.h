// "フィルタリング処理": brightness and contrast of the source picture on two
// sliders, each with its value in a box beside it that follows every move and
// takes typed values. Each mouse release on a slider, and each change made in
// a box, filters the unfiltered picture afresh (off the window's thread when
// the view allows it) and shows the result in the source view and the phone
// preview.
//
// The dialog frees only filtered copies it replaces; the last one and the
// unfiltered picture are settled by its opener (RunBrightnessContrast).
#pragma once

#include "app/dialogs/FilterViewAccess.h"

#include <QDialog>

#include <cstdint>

class CReleaseSlider;
class QSpinBox;

class CFilterDlg : public QDialog {
    Q_OBJECT
  public:
    explicit CFilterDlg(QWidget* parent = nullptr);

    const FilterViewAccess* m_pView = nullptr; // set by the opener
    HDIB m_hUnfiltered = nullptr;              // set by the opener; every filtering starts from it
    HDIB m_hFiltered = nullptr;                // the latest filtered copy, shown by the view

    // Brightness in the high 16 bits, contrast in the low 16 bits.
    int32_t Parameter() const;
    // What a mouse release on a slider does.
    void OnSliderReleased();
    // Shows a filtered copy (null: none could be made) and has the phone
    // image rebuilt.
    void ShowFiltered(HDIB filtered, const QImage& display);

  protected:
    // Placed along the top of its parent window, over the menus, the toolbar
    // and the top of the handset: the handset's screen and most of the
    // picture stay in sight while the sliders move. (Where the platform
    // places windows itself, as on Wayland, it does so.)
    void showEvent(QShowEvent* e) override;

  private:
    CReleaseSlider* m_brightness;
    CReleaseSlider* m_contrast;
    QSpinBox* m_brightnessValue;
    QSpinBox* m_contrastValue;
};
