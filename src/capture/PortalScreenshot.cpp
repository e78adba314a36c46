/*
 * Carries one request at a time over the session bus: Request starts the timer, subscribes to the
 * expected request path and makes the asynchronous Screenshot call. The picture arrives through
 * OnResponse; the call's own reply only reports an error or a different request path. The
 * response, an error reply and the timer all lead to Finish, where the first to arrive clears
 * m_busy and the others then do nothing. m_requestPath is what Unsubscribe and the Close call on a
 * time-out both work from, and it is empty when there is nothing to listen to.
 */
#include "capture/PortalScreenshot.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QUrl>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kObject = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kScreenshot = QStringLiteral("org.freedesktop.portal.Screenshot");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

// Error replies that mean nobody offers the interface at all.
bool MeansNoPortal(QDBusError::ErrorType type) {
    switch (type) {
    case QDBusError::ServiceUnknown:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
    case QDBusError::UnknownObject:
        return true;
    default:
        return false;
    }
}

// The counter keeps tokens, and so request paths, distinct within the process: process 4321 gives
// qmaru_4321_1, then qmaru_4321_2.
QString NextToken() {
    static unsigned counter = 0;
    return QStringLiteral("qmaru_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
}

} // namespace

CPortalScreenshot::CPortalScreenshot(QObject* parent) : QObject(parent) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Tell the portal we no longer wait, so no dialog lingers.
        if (!m_requestPath.isEmpty())
            QDBusConnection::sessionBus().asyncCall(QDBusMessage::createMethodCall(
                kService, m_requestPath, kRequest, QStringLiteral("Close")));
        // Finish comes after the Close call because it clears m_requestPath.
        Finish(PortalOutcome::TimedOut);
    });
}

CPortalScreenshot::~CPortalScreenshot() {
    Unsubscribe();
}

bool CPortalScreenshot::Subscribe(const QString& path) {
    // Leaves at most one path listened to, also when the portal's reply names another path than
    // the expected one.
    Unsubscribe();
    m_requestPath = path;
    return QDBusConnection::sessionBus().connect(kService, path, kRequest,
                                                 QStringLiteral("Response"), this,
                                                 SLOT(OnResponse(uint, QVariantMap)));
}

void CPortalScreenshot::Unsubscribe() {
    if (m_requestPath.isEmpty()) return;
    QDBusConnection::sessionBus().disconnect(kService, m_requestPath, kRequest,
                                             QStringLiteral("Response"), this,
                                             SLOT(OnResponse(uint, QVariantMap)));
    // An empty path makes a further call do nothing, as when the destructor runs after Finish.
    m_requestPath.clear();
}

void CPortalScreenshot::Finish(PortalOutcome outcome, const QImage& picture,
                               const QString& detail) {
    if (!m_busy) return;
    // All state is reset before the signal goes out, so a receiver may call Request again from
    // within finished.
    m_busy = false;
    m_timer.stop();
    Unsubscribe();
    emit finished(outcome, picture, detail);
}

void CPortalScreenshot::Request(int timeoutMs) {
    if (m_busy) return;
    m_busy = true;
    m_timer.start(timeoutMs);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Answered from the event loop like every other outcome.
        QMetaObject::invokeMethod(
            this, [this] { Finish(PortalOutcome::NoPortal); }, Qt::QueuedConnection);
        return;
    }
    // The portal names the request object after our unique bus name and the
    // token we choose.
    const QString token = NextToken();
    // A unique name such as :1.42 becomes 1_42: the colon is dropped, and dots, which an object
    // path may not contain, turn into underscores.
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    Subscribe(kObject + QStringLiteral("/request/") + sender + QLatin1Char('/') + token);

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kObject, kScreenshot,
                                                       QStringLiteral("Screenshot"));
    const QVariantMap options{{QStringLiteral("handle_token"), token},
                              {QStringLiteral("interactive"), false}};
    call << QString() << options;
    // The call gets the same limit as m_timer. The watcher is a child of this object, so it cannot
    // call back after the object is gone.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, timeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        // The response or the timer may already have ended the request before this reply is
        // handled.
        if (!m_busy) return;
        if (reply.isError()) {
            const QDBusError error = reply.error();
            // The bus call can run out of time before m_timer fires, so both of these errors count
            // as a time-out rather than a failure.
            if (error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout)
                Finish(PortalOutcome::TimedOut);
            else
                Finish(MeansNoPortal(error.type()) ? PortalOutcome::NoPortal
                                                   : PortalOutcome::Failed,
                       QImage(), error.message());
            return;
        }
        // Portals older than the handle_token option choose their own path.
        const QString path = reply.value().path();
        if (path != m_requestPath) Subscribe(path);
    });
}

void CPortalScreenshot::OnResponse(uint response, const QVariantMap& results) {
    if (!m_busy) return;
    if (response == 1) return Finish(PortalOutcome::Cancelled);
    if (response != 0) return Finish(PortalOutcome::Failed);
    // A missing uri entry gives an empty URL, which is not a local file, so it ends as Unreadable
    // below.
    const QUrl uri(results.value(QStringLiteral("uri")).toString());
    QImage picture;
    if (uri.isLocalFile()) picture.load(uri.toLocalFile());
    // One test covers both a URL that is not a local file and a file that fails to load. The
    // address goes along as the detail for the user's message.
    if (picture.isNull()) return Finish(PortalOutcome::Unreadable, QImage(), uri.toString());
    Finish(PortalOutcome::Taken, picture.convertToFormat(QImage::Format_RGB32));
}
