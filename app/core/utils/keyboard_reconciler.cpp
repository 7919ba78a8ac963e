/*
 * Decides, from focus changes, application state changes, keyboard signals and pointer-ups, which
 * text field gets the focus back on return and when the keyboard is hidden or shown. It all works
 * on one process-wide State: leaving notes the field and whether the keyboard was up, a return
 * queues reconcile two event-loop turns later, and reconcile uses those notes up. A separate loop
 * of scheduleStrayCheck and dropStrayKeyboard hides a keyboard that is up without an editable
 * focus. Requested drops set dropRequested just before clearing the focus, so that onFocusChanged
 * forgets the field instead of timing its loss.
 */
#include "core/utils/keyboard_reconciler.h"

#include <QApplication>
#include <QEvent>
#include <QInputMethod>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/connection/app_returns.h"
#include "core/navigation/route.h"

namespace zt {

namespace {

struct State {
    bool attached = false;
    bool foreground = true;
    bool settling = false;
    std::unique_ptr<QTimer> strayTimer;
    int strayDrops = 0;
    std::unique_ptr<QTimer> keptTimer;
    QPointer<QWidget> lastEditable;
    std::optional<QDateTime> lostAt;
    QPointer<QWidget> toRestore;
    bool keyboardWasUp = false;
    bool dropRequested = false;
    // Resumes counted, so a reconcile queued for an earlier resume knows it is stale.
    quint64 resumes = 0;
    // Keyed by weak pointers: a destroyed field leaves a null entry, which the next
    // setRestoreCondition sweeps out.
    std::vector<std::pair<QPointer<QWidget>, std::function<bool()>>> conditions;
};

State& state() {
    static State s;
    return s;
}

// The state lives until the process ends, its timers only as long as the application object: they
// go in its destructor, while the event loop they were started on still exists.
void endTimersWithTheApplication() {
    static bool registered = false;
    if (!registered) {
        registered = true;
        qAddPostRoutine([] {
            State& s = state();
            s.strayTimer.reset();
            s.keptTimer.reset();
        });
    }
}

KeyboardReconciler::Keyboard defaultKeyboard() {
    // The input method is looked up on each call, not captured, because this function also runs
    // during static initialisation, before an application object exists.
    return {[] {
                return QGuiApplication::inputMethod() != nullptr &&
                       QGuiApplication::inputMethod()->isVisible();
            },
            [] {
                if (QGuiApplication::inputMethod() != nullptr) {
                    QGuiApplication::inputMethod()->hide();
                }
            },
            [] {
                if (QGuiApplication::inputMethod() != nullptr) {
                    QGuiApplication::inputMethod()->show();
                }
            }};
}

bool keyboardIsUp() {
    return KeyboardReconciler::keyboard.isUp && KeyboardReconciler::keyboard.isUp();
}

void hideKeyboard() {
    if (KeyboardReconciler::keyboard.hide) {
        KeyboardReconciler::keyboard.hide();
    }
}

QWidget* primaryFocus() {
    return QApplication::focusWidget();
}

bool canRestore(const QWidget* widget) {
    if (widget == nullptr || !widget->isVisible() || !widget->isEnabled() ||
        widget->focusPolicy() == Qt::NoFocus) {
        return false;
    }
    const Route* route = Route::of(widget);
    if (route != nullptr && !route->isCurrent()) {
        return false;
    }
    // A field's own condition is asked at the moment of restoring, so its answer may differ from
    // one return to the next.
    for (const auto& [field, mayRestore] : state().conditions) {
        if (field == widget && mayRestore && !mayRestore()) {
            return false;
        }
    }
    return true;
}

// Runs `step` after a zero-length delay.
void later(std::function<void()> step) {
    QTimer::singleShot(0, qApp, std::move(step));
}

void scheduleStrayCheck();

void dropStrayKeyboard() {
    State& s = state();
    // The fired timer must go first: scheduleStrayCheck starts a new one only while strayTimer is
    // empty.
    s.strayTimer.reset();
    if (!s.foreground || s.settling || !keyboardIsUp() || KeyboardReconciler::isEditable(primaryFocus())) {
        return;
    }
    // With a keyboard that ignores hide, the checks at about 300, 600 and 900 ms each hide and
    // count; the one at 1200 ms finds the count at 3 and schedules nothing more.
    if (s.strayDrops < KeyboardReconciler::kMaxStrayDrops) {
        ++s.strayDrops;
        hideKeyboard();
        scheduleStrayCheck();
    }
}

void scheduleStrayCheck() {
    State& s = state();
    if (!s.foreground) {
        return;
    }
    if (!keyboardIsUp()) {
        // A keyboard found down ends the series, so the next stray one gets all its tries again.
        s.strayDrops = 0;
        return;
    }
    if (!KeyboardReconciler::isEditable(primaryFocus()) && !s.strayTimer) {
        endTimersWithTheApplication();
        s.strayTimer = std::make_unique<QTimer>();
        s.strayTimer->setSingleShot(true);
        QObject::connect(s.strayTimer.get(), &QTimer::timeout, [] {
            // The timer is destroyed inside; let the slot return first.
            later(dropStrayKeyboard);
        });
        s.strayTimer->start(KeyboardReconciler::kStrayCheckDelayMs);
    }
}

void onFocusChanged() {
    State& s = state();
    // Taken and cleared at once, so that one request covers one focus change.
    const bool requested = s.dropRequested;
    s.dropRequested = false;
    QWidget* focus = primaryFocus();
    if (KeyboardReconciler::isEditable(focus)) {
        s.lastEditable = focus;
        s.lostAt.reset();
        return;
    }
    scheduleStrayCheck();
    // Only the first loss is timed: moving on from one button to another must not renew the 400
    // ms.
    if (s.lastEditable.isNull() || s.lostAt) {
        return;
    }
    if (requested) {
        s.lastEditable.clear();
        return;
    }
    s.lostAt = KeyboardReconciler::now();
    if (!s.foreground && s.toRestore.isNull()) {
        s.toRestore = s.lastEditable;
    }
}

// Handles a field that kept the focus through a return while the keyboard stayed down: clears the
// focus and, if the keyboard was up before leaving, gives it back a turn later. It backs out when
// the user has left, another return is settling, the keyboard came up or the focus moved during
// the wait.
void settleKeptFocus(QPointer<QWidget> node, bool wasUp) {
    State& s = state();
    s.keptTimer.reset();
    if (!s.foreground || s.settling || keyboardIsUp() || node.isNull() || primaryFocus() != node.data() ||
        !canRestore(node)) {
        return;
    }
    s.dropRequested = true;
    node->clearFocus();
    if (wasUp) {
        later([node] {
            if (state().foreground && canRestore(node)) {
                node->setFocus(Qt::OtherFocusReason);
            }
        });
    }
    // Clears the flag in case clearFocus caused no focus change; left set, it would make the next
    // real loss look requested.
    later([] { state().dropRequested = false; });
}

void reconcile(quint64 resume) {
    State& s = state();
    // A newer resume has queued its own reconcile; settling stays true until that one runs.
    if (resume != s.resumes) {
        return;
    }
    s.settling = false;
    // The user left again before the frames passed: the notes taken on leaving stay for the next
    // return.
    if (!s.foreground) {
        return;
    }
    const QPointer<QWidget> node = s.toRestore;
    const bool wasUp = s.keyboardWasUp;
    s.toRestore.clear();
    s.keyboardWasUp = false;
    QWidget* focus = primaryFocus();
    if (!KeyboardReconciler::isEditable(focus)) {
        if (!node.isNull() && canRestore(node)) {
            node->setFocus(Qt::OtherFocusReason);
            return;
        }
        hideKeyboard();
        s.strayDrops = 0;
        scheduleStrayCheck();
        return;
    }
    const bool up = keyboardIsUp();
    if (KeyboardReconciler::showNeedsNewConnection && KeyboardReconciler::showNeedsNewConnection() && !up) {
        const QPointer<QWidget> kept = focus;
        endTimersWithTheApplication();
        s.keptTimer = std::make_unique<QTimer>();
        s.keptTimer->setSingleShot(true);
        // The extra turn lets the timeout slot return before settleKeptFocus destroys the timer
        // that called it.
        QObject::connect(s.keptTimer.get(), &QTimer::timeout,
                         [kept, wasUp] { later([kept, wasUp] { settleKeptFocus(kept, wasUp); }); });
        s.keptTimer->start(KeyboardReconciler::kKeptFocusSettleMs);
    } else if (wasUp && !up && KeyboardReconciler::keyboard.show) {
        KeyboardReconciler::keyboard.show();
    }
}

// One turn of the event loop stands for a frame: a call with 2 queues one with 1, which queues one
// with 0, which runs the step.
void afterFrames(int frames, std::function<void()> step) {
    if (frames <= 0) {
        step();
        return;
    }
    later([frames, step = std::move(step)]() mutable { afterFrames(frames - 1, std::move(step)); });
}

// Every pointer-up makes a stray keyboard eligible for hiding again.
class PointerUpFilter : public QObject {
public:
    using QObject::QObject;
    // Installed on the application, so one release may pass through here for several objects.
    // Repeats do no harm, since a pending check is not started twice.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::TouchEnd) {
            state().strayDrops = 0;
            scheduleStrayCheck();
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

KeyboardReconciler::Keyboard KeyboardReconciler::keyboard = defaultKeyboard();
std::function<bool()> KeyboardReconciler::showNeedsNewConnection = [] { return false; };
std::function<QDateTime()> KeyboardReconciler::now = [] { return QDateTime::currentDateTime(); };

// Walks up because the focus may sit on a child of the text widget. The nearest text widget
// decides, so a read-only one ends the search with false, and the walk stops at the window, so a
// dialog is not judged by the widget that owns it.
bool KeyboardReconciler::isEditable(const QWidget* widget) {
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (const auto* line = qobject_cast<const QLineEdit*>(w)) {
            return !line->isReadOnly();
        }
        if (const auto* text = qobject_cast<const QTextEdit*>(w)) {
            return !text->isReadOnly();
        }
        if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w)) {
            return !plain->isReadOnly();
        }
        if (w->isWindow()) {
            break;
        }
    }
    return false;
}

void KeyboardReconciler::attach() {
    State& s = state();
    // Without an application object nothing is marked as attached, so a later call can still
    // install the listeners.
    if (s.attached || qApp == nullptr) {
        return;
    }
    s.attached = true;
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget*) { onFocusChanged(); });
    if (QInputMethod* input = QGuiApplication::inputMethod()) {
        QObject::connect(input, &QInputMethod::visibleChanged, qApp, [] { scheduleStrayCheck(); });
        QObject::connect(input, &QInputMethod::keyboardRectangleChanged, qApp, [] { scheduleStrayCheck(); });
    }
    qApp->installEventFilter(new PointerUpFilter(qApp));
    // Picks up a field that already has the focus, since no signal will announce it.
    onFocusChanged();
}

void KeyboardReconciler::onLifecycleChanged(Qt::ApplicationState appState) {
    attach();
    if (appState == Qt::ApplicationActive) {
        onResume();
        return;
    }
    State& s = state();
    // Inactive followed by suspended is one leaving: the second report must not overwrite the
    // notes, as the focus may be gone by then.
    if (!s.foreground) {
        return;
    }
    s.foreground = false;
    s.keptTimer.reset();
    s.keyboardWasUp = keyboardIsUp();
    QWidget* focus = primaryFocus();
    if (isEditable(focus)) {
        s.toRestore = focus;
    } else if (!s.lastEditable.isNull() && s.lostAt && s.lostAt->msecsTo(now()) <= kRestoreWindowMs) {
        s.toRestore = s.lastEditable;
    } else {
        s.toRestore.clear();
    }
}

void KeyboardReconciler::onLifecycleChanged(AppLifecycleState appState) {
    switch (appState) {
        case AppLifecycleState::resumed:
            onLifecycleChanged(Qt::ApplicationActive);
            return;
        case AppLifecycleState::inactive:
            onLifecycleChanged(Qt::ApplicationInactive);
            return;
        case AppLifecycleState::paused:
            onLifecycleChanged(Qt::ApplicationSuspended);
            return;
        case AppLifecycleState::hidden:
        case AppLifecycleState::detached:
            onLifecycleChanged(Qt::ApplicationHidden);
            return;
    }
}

void KeyboardReconciler::onResume() {
    State& s = state();
    s.foreground = true;
    s.settling = true;
    const quint64 resume = ++s.resumes;
    afterFrames(kFramesBeforeReconcile, [resume] { reconcile(resume); });
}

bool KeyboardReconciler::isSettling() {
    return state().settling;
}

void KeyboardReconciler::dropFocus() {
    QWidget* focus = primaryFocus();
    if (!isEditable(focus)) {
        return;
    }
    // Must come before the flag is set: a first attach calls onFocusChanged, which would use the
    // request up.
    attach();
    state().dropRequested = true;
    focus->clearFocus();
    later([] { state().dropRequested = false; });
}

void KeyboardReconciler::releaseFocus(QWidget* context) {
    attach();
    state().dropRequested = true;
    if (context != nullptr) {
        // Asks the window, not the application, so a field is also released when its window is not
        // the active one.
        if (QWidget* focus = context->window()->focusWidget()) {
            focus->clearFocus();
        }
    }
    later([] { state().dropRequested = false; });
}

void KeyboardReconciler::setRestoreCondition(QWidget* field, std::function<bool()> mayRestore) {
    auto& conditions = state().conditions;
    // Removes the field's old entry as well, so passing an empty condition simply lifts the
    // restriction.
    std::erase_if(conditions,
                  [field](const auto& entry) { return entry.first.isNull() || entry.first == field; });
    if (field != nullptr && mayRestore) {
        conditions.emplace_back(field, std::move(mayRestore));
    }
}

void KeyboardReconciler::reset() {
    State& s = state();
    // The listeners stay connected, so this flag must survive or the next attach would install
    // them twice. Replacing the State destroys both timers and so cancels their checks.
    const bool attached = s.attached;
    s = State{};
    s.attached = attached;
    keyboard = defaultKeyboard();
    showNeedsNewConnection = [] { return false; };
    now = [] { return QDateTime::currentDateTime(); };
}

}  // namespace zt
