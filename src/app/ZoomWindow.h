// "拡大表示": a small window beside the main frame that shows the phone image
// enlarged pixel for pixel (2x, 3x or 4x, nearest), next to the same selection
// at the same size before colour reduction, so the user sees what reduction
// and fitting cost.
//
// Ownership: ShowImages copies both pictures; the caller keeps and frees its
// own. The window owns nothing else of the frame's.
#pragma once

#include "image/Dib.h"

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <vector>

class QButtonGroup;
class QLabel;

// One enlarged picture, drawn at its top-left corner.
class CZoomPane : public QWidget {
  public:
    explicit CZoomPane(QWidget* parent = nullptr);
    // A null image leaves the pane empty at a placeholder size.
    void SetImage(const QImage& image, int factor);
    const QImage& Image() const { return m_image; }

  protected:
    void paintEvent(QPaintEvent* e) override;

  private:
    QImage m_image;  // 1:1
    QImage m_scaled; // enlarged, nearest
};

class CZoomWindow : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kMinFactor = 2;
    static constexpr int kMaxFactor = 4;

    // A tool window of `mainWindow`: it is destroyed with it, hides and shows
    // again with it, and is placed beside it when first shown. Reads
    // ZOOM_VIEW and ZOOM_FACTOR; shows nothing until the main window shows.
    explicit CZoomWindow(QWidget* mainWindow);

    // Copies both pictures for display; a null picture clears its side. With
    // the phone image's JPEG bytes it is shown as those decode; without (PNG)
    // as it is. Call after every rebuild, whether the window is shown or not,
    // so it is current when the user opens it.
    void ShowImages(HDIB phoneImage, HDIB fullColourPhoneImage,
                    const std::vector<uint8_t>* jpegBytes = nullptr);

    // Whether the user wants the window (the command's check mark); it is
    // shown while the main window is.
    bool IsWanted() const { return m_bWanted; }
    void SetWanted(bool wanted);

    int Factor() const { return m_nFactor; }
    void SetFactor(int factor); // clamped to 2..4

    void WriteSettings() const;

    CZoomPane* PhonePane() const { return m_pPhonePane; }
    CZoomPane* FullColourPane() const { return m_pFullPane; }

  signals:
    // The user closed the window with its own close button.
    void closedByUser();

  protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    void UpdateSizeLabel();
    void ShowBesideMainWindow();
    void PlaceBesideMainWindow();

    QWidget* m_pMainWindow;
    CZoomPane* m_pPhonePane = nullptr;
    CZoomPane* m_pFullPane = nullptr;
    QLabel* m_pSizeLabel = nullptr;
    QButtonGroup* m_pFactors = nullptr;
    int m_nFactor = kMinFactor;
    bool m_bWanted = false;
    bool m_bPlaced = false;
    QPoint m_ptPlaced{-1, -1}; // where it was last placed, frame position
    // Between the main window's close and its next show.
    bool m_bMainClosing = false;
};
