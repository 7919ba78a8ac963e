#include "core/theme/system_brightness.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

namespace zt {

namespace {

bool isDark(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < 128;
}

}  // namespace

bool SystemBrightness::platformShowsDark() {
    if (!QCoreApplication::testAttribute(Qt::AA_SetPalette)) {
        return isDark(QGuiApplication::palette());
    }
    // The application's palette covers every role, so the platform's shows only once it is set
    // aside: an empty palette takes each role from the platform. Ours goes back at once, before
    // anything is painted.
    const QPalette ours = QGuiApplication::palette();
    QGuiApplication::setPalette(QPalette());
    const bool dark = isDark(QGuiApplication::palette());
    QGuiApplication::setPalette(ours);
    return dark;
}

SystemBrightness::SystemBrightness(QWidget* owner, Reader read)
    : QObject(owner), read_(std::move(read)), dark_(read_()) {
    // The platform sends the change to its windows, and a window's widgets do not all pass it on:
    // the application sees every one of them.
    QCoreApplication::instance()->installEventFilter(this);
}

bool SystemBrightness::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ThemeChange && !pending_) {
        // Read after the event has reached every widget: the reading itself changes palettes.
        pending_ = true;
        QMetaObject::invokeMethod(this, &SystemBrightness::readAgain, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void SystemBrightness::readAgain() {
    pending_ = false;
    const bool dark = read_();
    if (dark != dark_) {
        dark_ = dark;
        Q_EMIT changed(dark_);
    }
}

}  // namespace zt
