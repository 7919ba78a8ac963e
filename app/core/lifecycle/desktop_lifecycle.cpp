/*
 * Reduces a window to four facts, maps them to one lifecycle state and signals when that state
 * differs from the last. Window events, the window's destruction and application state changes all
 * end in reevaluate(), which reads the window afresh instead of interpreting the trigger.
 */
#include "core/lifecycle/desktop_lifecycle.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>

namespace zt {

AppLifecycleState lifecycleFor(const WindowFacts& window) {
    if (!window.exists) {
        return AppLifecycleState::detached;
    }
    // Tested before activity, so a minimised window counts as hidden even if it still reports
    // itself active.
    if (!window.visible || window.minimized) {
        return AppLifecycleState::hidden;
    }
    return window.active ? AppLifecycleState::resumed : AppLifecycleState::inactive;
}

WindowFacts factsOf(const QWidget* window) {
    if (!window) {
        return {};
    }
    return WindowFacts{true, window->isVisible(), window->isMinimized(), window->isActiveWindow()};
}

DesktopLifecycle::DesktopLifecycle(QWidget* window, QObject* parent)
    : QObject(parent), window_(window), current_(lifecycleFor(factsOf(window))) {
    // The starting state is already in current_ and is not signalled; a listener has to read
    // current() for it.
    if (window_) {
        window_->installEventFilter(this);
        // The QPointer is already null when destroyed is emitted, so this call arrives at
        // detached.
        QObject::connect(window_, &QObject::destroyed, this, &DesktopLifecycle::reevaluate);
    }
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &DesktopLifecycle::reevaluate);
}

DesktopLifecycle::~DesktopLifecycle() {
    if (window_) {
        window_->removeEventFilter(this);
    }
}

bool DesktopLifecycle::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        switch (event->type()) {
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::WindowStateChange:
            case QEvent::WindowActivate:
            case QEvent::WindowDeactivate:
            case QEvent::ActivationChange:
                // Read the window once the event has been applied.
                QTimer::singleShot(0, this, &DesktopLifecycle::reevaluate);
                break;
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// One user action can queue several calls; those that find the same state end at the comparison.
void DesktopLifecycle::reevaluate() {
    const AppLifecycleState next = lifecycleFor(factsOf(window_));
    if (next == current_) {
        return;
    }
    // Stored before the signal, so a slot that asks current() gets the new state.
    current_ = next;
    Q_EMIT changed(next);
}

}  // namespace zt
