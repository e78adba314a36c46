// Drives modal dialogs from inside a test: each step runs once a different
// modal widget is on top (a dialog, then its message box, then the dialog
// again...). Steps run from a zero timer so a step that opens another modal
// does not block the polling. A watchdog rejects every modal left over, so a
// dialog the script did not expect fails the test instead of hanging it.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <vector>

class ModalScript {
  public:
    using Step = std::function<void(QWidget* top)>;

    ModalScript& Then(Step step) {
        m_steps.push_back(std::move(step));
        return *this;
    }

    // Call before the code that opens the first modal.
    void Start() {
        m_poll.setInterval(20);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { Poll(); });
        m_poll.start();
        m_watchdog.setSingleShot(true);
        m_watchdog.setInterval(10000);
        QObject::connect(&m_watchdog, &QTimer::timeout, [this] {
            m_timedOut = true;
            while (QWidget* top = QApplication::activeModalWidget()) {
                if (auto* dlg = qobject_cast<QDialog*>(top))
                    dlg->reject();
                else
                    top->close();
                QApplication::processEvents();
            }
        });
        m_watchdog.start();
    }

    // True when every step ran and the watchdog never fired.
    bool Finished() const { return !m_timedOut && m_next == m_steps.size(); }
    size_t StepsRun() const { return m_next; }

  private:
    void Poll() {
        QWidget* top = QApplication::activeModalWidget();
        if (!top || top == m_last || m_next >= m_steps.size()) return;
        m_last = top;
        Step& step = m_steps[m_next++];
        QPointer<QWidget> target(top);
        QTimer::singleShot(0, [&step, target] {
            if (target) step(target);
        });
    }

    std::vector<Step> m_steps;
    size_t m_next = 0;
    QPointer<QWidget> m_last;
    QTimer m_poll;
    QTimer m_watchdog;
    bool m_timedOut = false;
};
