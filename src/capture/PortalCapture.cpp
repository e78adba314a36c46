/*
 * Takes one capture from start to end: Start hides the visible windows and, after a delay, asks
 * the portal for a screenshot. OnScreenshot then either opens a region chooser on the picture or
 * brings the windows back and reports the outcome. m_running is set throughout and cleared before
 * ended is emitted, so a listener may start the next capture from that signal.
 */
#include "capture/PortalCapture.h"

#include "capture/RegionChooser.h"
#include "capture/ScreenGrab.h"
#include "ui/AppCaption.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

bool UsePortalCapture() {
    return IsWaylandSession();
}

QString PortalFailureMessage(PortalOutcome outcome, const QString& detail, int timeoutMs) {
    const QString head = QStringLiteral("画面を取り込めませんでした。\n\n");
    QString text;
    switch (outcome) {
    case PortalOutcome::Taken:
    case PortalOutcome::Cancelled:
        // OnScreenshot shows no message box for an empty string.
        return QString();
    case PortalOutcome::NoPortal:
        text = QStringLiteral(
            "画面の取り込みを受け付けるデスクトップポータル"
            "（org.freedesktop.portal.Screenshot）が見つかりません。\n"
            "xdg-desktop-portal と、デスクトップに合ったバックエンドをインストールしてください"
            "（GNOME は xdg-desktop-portal-gnome、KDE Plasma は xdg-desktop-portal-kde、"
            "sway などは xdg-desktop-portal-wlr と grim に加えて xdg-desktop-portal-gtk）。");
        break;
    case PortalOutcome::Failed:
        text = QStringLiteral("デスクトップポータルが画面の取り込みに失敗しました。\n"
                              "ポータルのバックエンド（sway などでは xdg-desktop-portal-wlr と "
                              "grim）が動いているか確かめて、もう一度お試しください。");
        break;
    case PortalOutcome::TimedOut:
        // The limit is rounded up to whole seconds: 30000 ms reads as 30, and 1500 ms reads as 2.
        text = QStringLiteral("デスクトップポータルが %1 秒待っても応答しませんでした。\n"
                              "しばらくしてからもう一度お試しください。直らないときは "
                              "xdg-desktop-portal を再起動するか、ログインし直してください。")
                   .arg((timeoutMs + 999) / 1000);
        break;
    case PortalOutcome::Unreadable:
        text = QStringLiteral("デスクトップポータルから受け取った画像を読めませんでした。\n"
                              "もう一度お試しください。");
        break;
    }
    if (!detail.isEmpty()) text += QStringLiteral("\n\n（") + detail + QStringLiteral("）");
    return head + text;
}

CPortalCapture::CPortalCapture(QWidget* window) : QObject(window), m_window(window) {
    connect(&m_portal, &CPortalScreenshot::finished, this, &CPortalCapture::OnScreenshot);
}

CPortalCapture::~CPortalCapture() {
    // The chooser has no parent, so it must be deleted here if this object goes while the frozen
    // desktop is shown. End nulls the pointer, so a finished chooser is not deleted twice.
    delete m_chooser;
}

void CPortalCapture::Start() {
    // A second run of HideWindows would clear m_hidden and find the hidden windows no longer
    // visible, so they would not come back.
    if (m_running) return;
    m_running = true;
    HideWindows();
    // The compositor needs a frame or two to take the windows off the screen.
    QTimer::singleShot(m_hideDelayMs, this, [this] { m_portal.Request(m_timeoutMs); });
}

void CPortalCapture::HideWindows() {
    m_hidden.clear();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->windowType() == Qt::Popup) continue;
        m_hidden.emplace_back(w);
    }
    // Hiding starts only when the list is complete, so it cannot affect which windows are
    // recorded.
    for (QWidget* w : m_hidden)
        w->hide();
}

void CPortalCapture::ShowWindows() {
    // In the order they were found: the main window before the tool windows
    // that stand over it.
    for (const QPointer<QWidget>& w : m_hidden)
        if (w) w->show();
    m_hidden.clear();
    if (m_window) {
        // A window that was minimised when the capture began would otherwise come back minimised.
        if (m_window->isMinimized()) m_window->showNormal();
        m_window->raise();
        m_window->activateWindow();
    }
}

void CPortalCapture::OnScreenshot(PortalOutcome outcome, const QImage& picture,
                                  const QString& detail) {
    if (outcome == PortalOutcome::Taken) {
        m_chooser = new CRegionChooser(picture);
        // End comes first, so the windows are back and m_running is false before a listener
        // receives the region.
        connect(m_chooser, &CRegionChooser::chosen, this, [this](const QImage& region) {
            End();
            emit captured(region);
            emit ended();
        });
        connect(m_chooser, &CRegionChooser::cancelled, this, [this] {
            End();
            emit ended();
        });
        m_chooser->Show();
        emit overlaysShown();
        return;
    }
    // The windows return before the message, which needs its parent window on the screen.
    ShowWindows();
    const QString message = PortalFailureMessage(outcome, detail, m_timeoutMs);
    if (!message.isEmpty()) QMessageBox::warning(m_window, AppCaption(), message);
    // Cleared only after the box is dismissed, so Start is ignored while the message is open.
    m_running = false;
    emit ended();
}

void CPortalCapture::End() {
    if (m_chooser) {
        // End runs inside a signal the chooser is emitting, so the chooser must outlive this call.
        m_chooser->deleteLater();
        m_chooser = nullptr;
    }
    ShowWindows();
    m_running = false;
}
