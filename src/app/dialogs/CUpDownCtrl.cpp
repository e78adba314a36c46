/*
 * Keeps a line edit's number and a remembered position in step. Button clicks and the arrow keys
 * caught by the event filter all end in Step, which reads the edit afresh, clamps the result and
 * writes it back. Text typed by hand therefore reaches m_pos only at the next step.
 */
#include "app/dialogs/CUpDownCtrl.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QToolButton* MakeArrow(Qt::ArrowType arrow, const char* name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setArrowType(arrow);
    button->setAutoRepeat(true);
    // Clicking an arrow leaves the focus in the edit, so Step can reselect its text.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(16, 11);
    return button;
}

} // namespace

CUpDownCtrl::CUpDownCtrl(QLineEdit* buddy, QWidget* parent)
    : QWidget(parent), m_buddy(buddy), m_up(MakeArrow(Qt::UpArrow, "up", this)),
      m_down(MakeArrow(Qt::DownArrow, "down", this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_up);
    layout->addWidget(m_down);
    connect(m_up, &QToolButton::clicked, this, [this] { Step(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { Step(-1); });
    m_buddy->installEventFilter(this);
}

// Bounds may come in either order. Only m_pos is clamped here; the edit's text stays until the
// next step.
void CUpDownCtrl::SetRange(int lower, int upper) {
    m_lower = std::min(lower, upper);
    m_upper = std::max(lower, upper);
    m_pos = std::clamp(m_pos, m_lower, m_upper);
}

void CUpDownCtrl::Step(int delta) {
    bool ok = false;
    const qlonglong typed = m_buddy->text().trimmed().toLongLong(&ok);
    const qlonglong from = ok ? typed : m_pos;
    // With range 0..100, a typed 250 stepped up gives 251, stored as 100.
    m_pos = int(std::clamp<qlonglong>(from + delta, m_lower, m_upper));
    m_buddy->setText(QString::number(m_pos));
    if (m_buddy->hasFocus()) m_buddy->selectAll();
}

bool CUpDownCtrl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_buddy && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Step(key == Qt::Key_Up ? 1 : -1);
            // Consumes the key so the edit does not handle it too.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
