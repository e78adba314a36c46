// The status bar's prompt for the highlighted menu item, whether the mouse or
// the keyboard highlighted it and whether the item is enabled or not. Qt only
// reports enabled items; the status bar's idle text returns when the last
// menu closes.
#pragma once

#include <QObject>

class QMenu;
class QStatusBar;

class CMenuPrompts : public QObject {
    Q_OBJECT
  public:
    CMenuPrompts(QStatusBar* bar, QObject* parent);
    // Follows the menu's highlight and lets it highlight disabled items.
    void Watch(QMenu* menu);

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    // Shows the prompt of the innermost open menu's highlighted item.
    void Refresh();

    QStatusBar* m_pBar;
    QList<QMenu*> m_menus;
    // A prompt is up: only then may closing the menus clear the message, so a
    // note that a command shows after its menu closed stays.
    bool m_bPromptShown = false;
};
