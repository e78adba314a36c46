// A pair of arrow buttons bound to a buddy edit that holds a whole number.
// The arrows, and the Up and Down keys inside the edit, step the number by one
// and never leave the range. A text that is not a number steps from the last
// position the control set.
#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

class CUpDownCtrl : public QWidget {
    Q_OBJECT
  public:
    CUpDownCtrl(QLineEdit* buddy, QWidget* parent);

    void SetRange(int lower, int upper);
    // Moves the buddy's number by `delta`, clamped into the range.
    void Step(int delta);

    QToolButton* UpButton() const { return m_up; }
    QToolButton* DownButton() const { return m_down; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QLineEdit* m_buddy;
    QToolButton* m_up;
    QToolButton* m_down;
    int m_lower = 0;
    int m_upper = 100;
    int m_pos = 0;
};
