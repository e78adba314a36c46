// Qt's own texts (file dialogs, message-box buttons, edit menus) in Japanese.
#pragma once

#include <QString>

class QCoreApplication;

// Installs Qt's Japanese translation from `folder` (Qt's translations folder
// when empty) whatever the locale the process runs under, and makes Japanese
// the default locale. False when the file is missing or unreadable; Qt's
// texts then stay English and nothing else changes.
bool InstallQtTranslation(QCoreApplication* app, const QString& folder = QString());
