// "拡大表示": a pane of the main frame, beside the handset, that shows the
// phone image enlarged pixel for pixel (2x, 3x or 4x, nearest), next to the
// same selection at the same size before colour reduction, so the user sees
// what reduction and fitting cost. A pane rather than a window of its own:
// the main window lays it out beside its other parts, so it never covers the
// controls, on X11 and on Wayland alike (where a program cannot place its
// windows), and what does not fit scrolls.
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
class QDockWidget;
class QLabel;
class QMainWindow;
class QScrollArea;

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

    // The pane's content, in a dock of `mainWindow` (Dock(), which the main
    // window places); it is destroyed, hidden and shown with the main window.
    // Reads ZOOM_VIEW and ZOOM_FACTOR.
    explicit CZoomWindow(QMainWindow* mainWindow);
    QDockWidget* Dock() const { return m_pDock; }

    // Copies both pictures for display; a null picture clears its side. With
    // the phone image's JPEG bytes it is shown as those decode; without (PNG)
    // as it is. Call after every rebuild, whether the window is shown or not,
    // so it is current when the user opens it.
    void ShowImages(HDIB phoneImage, HDIB fullColourPhoneImage,
                    const std::vector<uint8_t>* jpegBytes = nullptr);

    // Whether the user wants the pane (the command's check mark); it is
    // shown while the main window is, which grows to make room for it as far
    // as its screen allows.
    bool IsWanted() const { return m_bWanted; }
    void SetWanted(bool wanted);

    int Factor() const { return m_nFactor; }
    void SetFactor(int factor); // clamped to 2..4

    void WriteSettings() const;

    CZoomPane* PhonePane() const { return m_pPhonePane; }
    CZoomPane* FullColourPane() const { return m_pFullPane; }

  signals:
    // The user closed the pane with its own close button.
    void closedByUser();

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    void UpdateSizeLabel();
    // The pane asks for its whole content's width, up to a third of the
    // screen; beyond that it scrolls.
    void UpdateWantedWidth();

    QMainWindow* m_pMainWindow;
    QDockWidget* m_pDock = nullptr;
    QScrollArea* m_pScroll = nullptr;
    QWidget* m_pContent = nullptr;
    CZoomPane* m_pPhonePane = nullptr;
    CZoomPane* m_pFullPane = nullptr;
    QLabel* m_pSizeLabel = nullptr;
    QButtonGroup* m_pFactors = nullptr;
    int m_nFactor = kMinFactor;
    bool m_bWanted = false;
    int m_nGrown = 0; // how much wider the main window was made for the pane
};
