#include "app/ShellOpen.h"

#include <QDesktopServices>
#include <QUrl>

namespace {
std::function<bool(const std::string&)>& Handler() {
    static std::function<bool(const std::string&)> handler;
    return handler;
}
} // namespace

bool ShellOpen(const std::string& pathOrUrl) {
    if (Handler()) return Handler()(pathOrUrl);
    const QString text = QString::fromStdString(pathOrUrl);
    const QUrl url = text.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(text) : QUrl(text);
    return url.isValid() && QDesktopServices::openUrl(url);
}

void SetShellOpenHandler(std::function<bool(const std::string&)> handler) {
    Handler() = std::move(handler);
}
