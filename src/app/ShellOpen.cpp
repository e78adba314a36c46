#include "app/ShellOpen.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {
std::function<bool(const std::string&)>& Handler() {
    static std::function<bool(const std::string&)> handler;
    return handler;
}
} // namespace

bool ShellOpen(const std::string& pathOrUrl, std::function<void()> onLateFailure) {
    if (Handler()) return Handler()(pathOrUrl);
    const QString text = QString::fromStdString(pathOrUrl);
    const QUrl url = text.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(text) : QUrl(text);
    if (!url.isValid()) return false;
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty() || !onLateFailure) return QDesktopServices::openUrl(url);
    // xdg-open exits non-zero when no program takes the target; Qt would only
    // report that it started. The process is watched, never waited for: some
    // desktops keep xdg-open running as long as the browser it started.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(process, &QProcess::finished, process,
                     [process, onLateFailure](int code, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || code != 0) onLateFailure();
                         process->deleteLater();
                     });
    process->start(opener, {url.toString(QUrl::FullyEncoded)});
    if (!process->waitForStarted()) {
        delete process;
        return false;
    }
    return true;
}

void SetShellOpenHandler(std::function<bool(const std::string&)> handler) {
    Handler() = std::move(handler);
}
