// A horizontal slider that reports each time the mouse lets go of it, after a
// drag of the thumb as after a click on the track. Keyboard and wheel moves
// change it without that report.
#pragma once

#include <QSlider>

class CReleaseSlider : public QSlider {
    Q_OBJECT
  public:
    explicit CReleaseSlider(QWidget* parent = nullptr) : QSlider(Qt::Horizontal, parent) {}

  signals:
    void mouseReleased();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        QSlider::mouseReleaseEvent(event);
        emit mouseReleased();
    }
};
