#include "capture/ScreenGrab.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

bool IsWaylandSession() {
    // An X client under XWayland sees the Wayland session by its environment.
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland")) ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
}

static bool AllBlack(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qRed(row[x]) | qGreen(row[x]) | qBlue(row[x])) return false;
    }
    return true;
}

bool ScreenGrabWithheld(const QImage& grab, bool waylandSession) {
    if (grab.isNull()) return true;
    // On X11 a black region is real content; only a Wayland session fakes it.
    return waylandSession && AllBlack(grab.convertToFormat(QImage::Format_RGB32));
}

QImage GrabScreenRect(QScreen* screen, const RECT& rect) {
    if (!screen || IsRectEmpty(rect)) return QImage();
    // A screen-wide grab takes coordinates relative to that screen.
    const QPoint origin = screen->geometry().topLeft();
    const QPixmap pixmap = screen->grabWindow(0, rect.left - origin.x(), rect.top - origin.y(),
                                              rect.right - rect.left, rect.bottom - rect.top);
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    if (ScreenGrabWithheld(image, IsWaylandSession())) return QImage();
    return image;
}
