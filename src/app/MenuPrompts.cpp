#include "app/MenuPrompts.h"

#include "app/ClassicStyle.h"

#include <algorithm>

#include <QEvent>
#include <QMenu>
#include <QStatusBar>

CMenuPrompts::CMenuPrompts(QStatusBar* bar, QObject* parent) : QObject(parent), m_pBar(bar) {}

void CMenuPrompts::Watch(QMenu* menu) {
    menu->setStyle(ClassicStyle());
    menu->installEventFilter(this);
    m_menus.append(menu);
    connect(menu, &QObject::destroyed, this, [this, menu] { m_menus.removeAll(menu); });
}

bool CMenuPrompts::eventFilter(QObject* watched, QEvent* e) {
    switch (e->type()) {
    case QEvent::Hide: {
        // Synchronous: a command chosen from the menu runs right after the
        // menus hide and may put its own note in the status bar.
        const bool otherOpen = std::any_of(m_menus.begin(), m_menus.end(), [watched](QMenu* m) {
            return m != watched && m->isVisible();
        });
        if (!otherOpen && m_bPromptShown) {
            m_bPromptShown = false;
            m_pBar->clearMessage();
        }
        break;
    }
    case QEvent::Show:
    case QEvent::KeyPress:
    case QEvent::MouseMove:
    case QEvent::Enter:
    case QEvent::Leave:
        // The highlight moves while the event is handled: look afterwards.
        QMetaObject::invokeMethod(this, &CMenuPrompts::Refresh, Qt::QueuedConnection);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, e);
}

void CMenuPrompts::Refresh() {
    QString prompt;
    bool anyOpen = false;
    for (QMenu* menu : m_menus) {
        if (!menu->isVisible()) continue;
        anyOpen = true;
        QAction* item = menu->activeAction();
        // The item that opens a submenu has no prompt; the submenu's own
        // highlighted item, if any, speaks instead.
        if (item && !item->menu() && !item->isSeparator()) prompt = item->statusTip();
    }
    if (!anyOpen) return;
    m_bPromptShown = true;
    m_pBar->showMessage(prompt);
}
