/*
 * Maps a web command's id to the address to open. Both public functions look the id up in one
 * table, whose row names the setting that may replace the page and the installed document used
 * otherwise. WebPage reads the setting, has IsPageAddress judge it and falls back to
 * DefaultWebPage.
 */
#include "app/WebPages.h"

#include "platform/InstallPaths.h"
#include "ui/AppSettings.h"
#include "ui/CommandIds.h"

#include <QDir>
#include <QString>
#include <QUrl>

namespace {
struct WebCommand {
    int id;
    const char* settingKey;
    const char* document; // in the data folder
};

constexpr WebCommand kWebCommands[] = {
    {ID_WEB_PLUGIN, "PLUGIN_URL", "doc/plugins.html"},
    {ID_WEB_REGIST, "REGIST_URL", "doc/phone-transfer.html"},
    {ID_WEB_UPDATE, "VERUP_URL", "doc/changes.html"},
};

const WebCommand* FindWebCommand(int id) {
    for (const WebCommand& c : kWebCommands)
        if (c.id == id) return &c;
    return nullptr;
}

bool IsPageAddress(const std::string& address) {
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    if (scheme != QLatin1String("file")) return false;
    const QString path = url.path().toLower();
    return path.endsWith(QLatin1String(".html")) || path.endsWith(QLatin1String(".htm"));
}
} // namespace

std::string DefaultWebPage(int commandId) {
    const WebCommand* c = FindWebCommand(commandId);
    if (!c) return std::string();
    const QString path = QDir::cleanPath(QString::fromStdString(DataFilePath(c->document)));
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toStdString();
}

std::string WebPage(int commandId) {
    const WebCommand* c = FindWebCommand(commandId);
    if (!c) return std::string();
    const std::string address = GetProfileString(kSettingSection, c->settingKey, "");
    return IsPageAddress(address) ? address : DefaultWebPage(commandId);
}
