// The frozen desktop: a screenshot of every screen shown full-screen on each
// of them, on which the user drags the region to take (the cross cursor, the
// region's size in pixels beside it; Esc gives up). Used where the window
// system hands out no live screen pixels, so a see-through frame cannot work.
//
// The overlays know their screen's place on the desktop from the screen, not
// from their own window position, which a Wayland client is never told.
#pragma once

#include "capture/ShotGeometry.h"

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <vector>

class CRegionChooser;
class QScreen;

// One screen's overlay.
class CShotOverlay : public QWidget {
    Q_OBJECT
  public:
    CShotOverlay(CRegionChooser* chooser, QScreen* screen);
    // The screen's top-left corner on the desktop, in logical pixels.
    QPointF Origin() const { return m_origin; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    CRegionChooser* m_chooser;
    QPointF m_origin;
};

class CRegionChooser : public QObject {
    Q_OBJECT
  public:
    // `shot` covers the bounding rectangle of every screen.
    explicit CRegionChooser(const QImage& shot, QObject* parent = nullptr);
    ~CRegionChooser() override;

    // Shows an overlay on every screen.
    void Show();
    const std::vector<CShotOverlay*>& Overlays() const { return m_overlays; }

    // What the overlays report, in desktop logical coordinates.
    void Press(QPointF at);
    void Drag(QPointF to);
    void Release(QPointF at);
    void Cancel();

    // For painting: the screenshot, the part of it that shows `logical`
    // (in shot pixels), and the region dragged so far (empty when none).
    const QImage& Shot() const { return m_shot; }
    QRect ShotRect(const QRectF& logical) const;
    QRectF Selection() const;
    // The region's size in screenshot pixels: what the picture will be.
    QSize SelectionPixels() const;

  signals:
    // Exactly one of the two follows Show; the overlays are gone by then.
    void chosen(const QImage& region);
    void cancelled();

  private:
    void Close();
    void UpdateOverlays();

    QImage m_shot;
    ShotMapping m_mapping;
    std::vector<CShotOverlay*> m_overlays;
    bool m_dragging = false;
    QPointF m_anchor;
    QPointF m_point;
    bool m_done = false;
};
