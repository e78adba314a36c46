#include "ui/AppSettings.h"

#include <QSettings>
#include <QString>

namespace {
QString KeyPath(const char* section, const char* key) {
    return QString::fromUtf8(section) + QLatin1Char('/') + QString::fromUtf8(key);
}

// A fresh object per access: Qt shares the parsed file between them, and each
// write reaches the file when the object goes, so nothing waits for exit.
QSettings Settings() {
    return QSettings(QStringLiteral("KURU"), QStringLiteral("彩替 Ｑ丸"));
}
} // namespace

int GetProfileInt(const char* section, const char* key, int defaultValue) {
    QVariant v = Settings().value(KeyPath(section, key));
    if (!v.isValid()) return defaultValue;
    bool ok = false;
    int n = v.toInt(&ok);
    return ok ? n : defaultValue;
}

std::string GetProfileString(const char* section, const char* key,
                             const std::string& defaultValue) {
    QVariant v = Settings().value(KeyPath(section, key));
    if (!v.isValid()) return defaultValue;
    return v.toString().toStdString();
}

void WriteProfileInt(const char* section, const char* key, int value) {
    Settings().setValue(KeyPath(section, key), value);
}

void WriteProfileString(const char* section, const char* key, const std::string& value) {
    Settings().setValue(KeyPath(section, key), QString::fromStdString(value));
}
