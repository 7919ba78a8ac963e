#pragma once
// The desktop's lifecycle: the state of the application's window as the root reacts to it.
//
// An active window is resumed; a window that is shown but not focused is inactive; a minimised
// window, or one hidden to the tray, is hidden. Hiding to the tray is never paused, so the socket
// stays open and notifications keep coming, as the tray notice promises. No window at all is
// detached.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "core/connection/app_returns.h"

namespace zt {

struct WindowFacts {
    bool exists = false;
    bool visible = false;
    bool minimized = false;
    bool active = false;
    bool operator==(const WindowFacts&) const = default;
};

AppLifecycleState lifecycleFor(const WindowFacts& window);
// The facts of a top-level window (none: not existing).
WindowFacts factsOf(const QWidget* window);

// Follows one top-level window and reports every change of its lifecycle state (repeats dropped).
class DesktopLifecycle : public QObject {
    Q_OBJECT
public:
    explicit DesktopLifecycle(QWidget* window, QObject* parent = nullptr);
    ~DesktopLifecycle() override;

    AppLifecycleState current() const { return current_; }

Q_SIGNALS:
    void changed(zt::AppLifecycleState state);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reevaluate();

    QPointer<QWidget> window_;
    AppLifecycleState current_;
};

}  // namespace zt
