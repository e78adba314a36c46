// The caption of the application's message boxes.
#pragma once

#include <QString>

inline QString AppCaption() {
    return QStringLiteral("彩替 Ｑ丸");
}
