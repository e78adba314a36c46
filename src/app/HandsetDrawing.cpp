#include "app/HandsetDrawing.h"

#include <QPainter>
#include <QtMath>

namespace {
// The drawing with `extra` copies of row `row` inserted before it.
QImage RepeatRow(const QImage& image, int row, int extra) {
    QImage taller(image.width(), image.height() + extra, image.format());
    QPainter painter(&taller);
    painter.drawImage(QPoint(0, 0), image, QRect(0, 0, image.width(), row));
    for (int i = 0; i < extra; ++i)
        painter.drawImage(QPoint(0, row + i), image, QRect(0, row, image.width(), 1));
    painter.drawImage(QPoint(0, row + extra), image,
                      QRect(0, row, image.width(), image.height() - row));
    return taller;
}
} // namespace

HandsetDrawing FitHandset(const QImage& backdrop, const QRect& screen, const QSize& target) {
    HandsetDrawing fitted{backdrop, screen};
    if (backdrop.isNull() || screen.isEmpty()) return fitted;
    if (target.width() > screen.width()) {
        // Smooth: the 16-colour line drawing grows by less than a half. The
        // two spare pixels keep the target off the blurred screen edges.
        const qreal scale = qreal(target.width() + 2) / screen.width();
        fitted.image =
            backdrop.scaled(qCeil(backdrop.width() * scale), qCeil(backdrop.height() * scale),
                            Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const int left = qCeil(screen.left() * scale);
        const int top = qCeil(screen.top() * scale);
        fitted.screen = QRect(left, top, qFloor((screen.right() + 1) * scale) - left,
                              qFloor((screen.bottom() + 1) * scale) - top);
    }
    const int extra = target.height() - fitted.screen.height();
    if (extra > 0) {
        fitted.image = RepeatRow(fitted.image, fitted.screen.center().y(), extra);
        fitted.screen.setHeight(fitted.screen.height() + extra);
    }
    return fitted;
}
