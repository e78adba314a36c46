// One screenshot of the whole desktop through the XDG desktop portal
// (org.freedesktop.portal.Screenshot, not interactive), the way a Wayland
// session hands out screen pixels.
//
// The portal answers with a Response signal on a request object whose path
// the caller can work out beforehand; the signal is subscribed to before the
// call, so an answer faster than the call's own reply is not missed. The
// picture is read as soon as the answer names it: some back-ends write every
// screenshot to one fixed file.
#pragma once

#include <QDBusObjectPath>
#include <QImage>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>

enum class PortalOutcome {
    Taken,      // the picture is there
    NoPortal,   // no session bus, no portal, or a portal without Screenshot
    Cancelled,  // the user said no (response 1)
    Failed,     // the portal refused or failed (response 2, or an error reply)
    TimedOut,   // no answer within the time limit
    Unreadable, // the answer named no readable picture
};

class CPortalScreenshot : public QObject {
    Q_OBJECT
  public:
    explicit CPortalScreenshot(QObject* parent = nullptr);
    ~CPortalScreenshot() override;

    // Asks for one screenshot; `finished` follows once, from the event loop,
    // within about `timeoutMs`. Ignored while a request is under way.
    void Request(int timeoutMs);
    bool IsBusy() const { return m_busy; }

  signals:
    // `picture` is in 32-bit RGB and null unless `outcome` is Taken;
    // `detail` is the portal's own error text, when it gave one.
    void finished(PortalOutcome outcome, const QImage& picture, const QString& detail);

  private slots:
    void OnResponse(uint response, const QVariantMap& results);

  private:
    bool Subscribe(const QString& path);
    void Unsubscribe();
    void Finish(PortalOutcome outcome, const QImage& picture = QImage(),
                const QString& detail = QString());

    bool m_busy = false;
    QString m_requestPath; // the request object whose Response we listen to
    QTimer m_timer;
};
