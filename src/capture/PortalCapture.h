// Capture where the session hands out no live screen pixels (Wayland, also
// for an X client under XWayland): hides the program's windows, takes one
// screenshot through the desktop portal, shows it frozen on every screen for
// the user to drag the region, brings the windows back and hands the region
// on. Every failure is told in a message box; a refusal by the user is not.
#pragma once

#include "capture/PortalScreenshot.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

class CRegionChooser;

// Whether capture goes through the desktop portal rather than the
// see-through frame.
bool UsePortalCapture();

// The message for an outcome that is not Taken; empty where the user needs
// none (they cancelled). `timeoutMs` is the limit that passed.
QString PortalFailureMessage(PortalOutcome outcome, const QString& detail, int timeoutMs);

class CPortalCapture : public QObject {
    Q_OBJECT
  public:
    // Messages are shown over `window`; it also owns this object.
    explicit CPortalCapture(QWidget* window);
    ~CPortalCapture() override;

    // Starts one capture; ignored while one is under way.
    void Start();
    bool IsRunning() const { return m_running; }

    // How long the portal may take to answer (the user may have to allow
    // it in a dialog of the desktop's) and how long hidden windows get to
    // leave the screen before the screenshot.
    void SetTimeout(int ms) { m_timeoutMs = ms; }
    int Timeout() const { return m_timeoutMs; }
    void SetHideDelay(int ms) { m_hideDelayMs = ms; }

    // The chooser while the frozen desktop is shown, else null.
    CRegionChooser* Chooser() const { return m_chooser; }

  signals:
    // The chosen region, 32-bit RGB in the screenshot's own pixels.
    void captured(const QImage& region);
    // The frozen desktop is on the screens.
    void overlaysShown();
    // The capture is over, however it ended; the windows are back.
    void ended();

  private:
    void OnScreenshot(PortalOutcome outcome, const QImage& picture, const QString& detail);
    void HideWindows();
    void ShowWindows();
    void End();

    QPointer<QWidget> m_window;
    CPortalScreenshot m_portal;
    CRegionChooser* m_chooser = nullptr;
    std::vector<QPointer<QWidget>> m_hidden;
    bool m_running = false;
    int m_timeoutMs = 30000;
    int m_hideDelayMs = 150;
};
