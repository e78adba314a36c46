// The panel docked at the right of the main frame (dialog 130): the profile
// list 1001, the format list 1003 and the preview 1002, which draws the phone
// image inside a handset drawing.
//
// Ownership: the panel owns the phone image it shows, with its encoded bytes
// (the result the frame hands over), and its temporary file (made at
// construction, deleted at destruction); the preview owns the handset
// drawing.
#pragma once

#include "app/HandsetDrawing.h"
#include "image/Dib.h"
#include "image/JpegSetting.h"
#include "phone/PhoneProfiles.h"
#include "phone/ReduceStage.h"

#include <QFrame>
#include <QWidget>

#include <string>

class QComboBox;
class QLabel;
class QScrollArea;
class COutputPanel;

// The handset's screen inside the backdrop drawing.
inline constexpr RECT kPhoneScreenRect{29, 130, 159, 270};
inline constexpr int kPhoneBackdropWidth = 193;
inline constexpr int kPhoneBackdropHeight = 532;

// The preview well (static 1002): the handset drawing, fitted to the target
// size, centred across the top, and the phone image on its screen. It is as
// large as the drawing; the panel scrolls it where it has less room.
class CPhonePreview : public QFrame {
  public:
    explicit CPhonePreview(COutputPanel* panel);
    // Where the drawing's top-left corner goes, in the preview's coordinates.
    QPoint BackdropOrigin() const;
    // The drawing for the panel's target size, and its screen.
    const HandsetDrawing& Drawing() const { return m_drawing; }
    // Fits the drawing to the panel's target size (after a profile change)
    // and takes its size.
    void FitDrawing();
    // The handset drawing (bitmap 133) as read from "handset.bmp" beside the
    // executable at construction; null when that is missing.
    const QImage& Backdrop() const { return m_backdrop; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* e) override;

  private:
    COutputPanel* m_pPanel;
    QImage m_backdrop;
    HandsetDrawing m_drawing;
};

class COutputPanel : public QWidget {
    Q_OBJECT
  public:
    explicit COutputPanel(QWidget* parent = nullptr);
    ~COutputPanel() override;

    // Fills both lists, selects the saved rows and applies them. Called once
    // the panel sits in its dock, so the caption reaches the main window.
    void OnInitDialog();
    void OnProfileChange();
    void OnFormatChange();
    // Replaces the custom row's size and selects it.
    void SetCustomSize(int width, int height);
    // Writes the four list settings (also done on destruction).
    void WriteSettings() const;

    // Writes the shown phone image by the path's extension; nonzero on
    // success. The kind it was made in gets exactly the bytes measured.
    int WritePhoneImage(const std::string& path) const;
    // Writes the shown phone image's bytes to the temporary file and returns
    // their count, 0 on failure.
    long MeasurePhoneImage() const;

    const OutputSettings& Settings() const { return m_settings; }
    // "高画質減色" (32800) and "容量に合わせる" (32801), remembered in SETTING
    // as HQ_REDUCE and FIT_SIZE.
    const ReduceStageOptions& ReduceOptions() const { return m_reduce; }
    // Takes new choices and asks for a rebuild (settingsChanged).
    void SetReduceOptions(const ReduceStageOptions& options);

    // The resampler of the next rebuild; the phone image is not rebuilt here.
    void SetResampleMode(ResampleMode mode) { m_settings.resample = mode; }
    HDIB PhoneImage() const { return m_result.image.get(); }
    // The shown phone image with its bytes and how it was made.
    const PhoneImageResult& Result() const { return m_result; }
    // What the phone image is written with as JPEG: the setting fitting
    // chose, else the format's.
    JpegSetting PhoneJpegSetting() const;
    // Shows a new phone image (taking it over, the last one is freed) with
    // the readout line for under the preview.
    void SetResult(PhoneImageResult result, const std::string& readout);
    // While a rebuild takes long the readout says so; afterwards it shows the
    // shown image's line again.
    void ShowBusy(bool busy);
    const std::string& TempFilePath() const { return m_strTempFile; }

    QComboBox* ProfileList() const { return m_pProfileList; }
    QComboBox* FormatList() const { return m_pFormatList; }
    CPhonePreview* Preview() const { return m_pPreview; }
    QLabel* Readout() const { return m_pReadout; }
    // What fitting chose, beside the format list; empty without fitting.
    QLabel* FittedChoice() const { return m_pFitted; }

  signals:
    void phoneImageChanged();
    // A setting the phone image depends on changed; with a new profile the
    // selection is to cover the whole picture again.
    void settingsChanged(bool resetSelection);

  private:
    // The preview's scroll area follows the width of the fitted drawing.
    void FitPreviewWidth();

    PhoneImageResult m_result;
    std::string m_strReadout;
    OutputSettings m_settings;
    ReduceStageOptions m_reduce;
    std::string m_strTempFile;
    QComboBox* m_pProfileList = nullptr;
    QComboBox* m_pFormatList = nullptr;
    CPhonePreview* m_pPreview = nullptr;
    QScrollArea* m_pPreviewScroll = nullptr;
    QLabel* m_pReadout = nullptr;
    QLabel* m_pFitted = nullptr;
};
