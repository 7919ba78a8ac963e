#pragma once
// Keeps the text focus and the on-screen keyboard consistent across leaving the application and
// coming back:
// - a text field that had the focus when the user switched away (or lost it at most 400 ms before)
//   gets it back on return, unless its route is no longer the top one;
// - a keyboard that was up comes back up; a stray keyboard (up with no text field focused) is hidden
//   after 300 ms, at most three times in a row until the next pointer-up;
// - screens drop the focus by request (dropFocus, releaseFocus) before opening a menu or a picker,
//   so that it is not brought back afterwards.
// On a desktop without an on-screen keyboard only the focus rule has an effect.
//
// Process-wide and static; everything runs on the UI thread. The root attaches it at start and
// forwards every application state change to onLifecycleChanged (Qt::ApplicationActive is "resumed").

#include <QDateTime>
#include <Qt>
#include <functional>

class QWidget;

namespace zt {

enum class AppLifecycleState;

class KeyboardReconciler {
public:
    KeyboardReconciler() = delete;

    static constexpr int kFramesBeforeReconcile = 2;
    static constexpr qint64 kRestoreWindowMs = 400;
    static constexpr int kStrayCheckDelayMs = 300;
    static constexpr int kMaxStrayDrops = 3;
    static constexpr int kKeptFocusSettleMs = 500;

    // The on-screen keyboard as the reconciler sees it; by default the toolkit's input method.
    struct Keyboard {
        std::function<bool()> isUp;
        std::function<void()> hide;
        std::function<void()> show;
    };
    static Keyboard keyboard;
    // Whether showing the keyboard again needs a fresh input connection; false on the desktop.
    static std::function<bool()> showNeedsNewConnection;
    // The clock of the 400 ms rule.
    static std::function<QDateTime()> now;

    // Installs the focus, pointer and keyboard listeners once; later calls do nothing.
    static void attach();
    static void onLifecycleChanged(Qt::ApplicationState state);
    // The root's form of the same: resumed is active; hidden, paused and detached are away.
    static void onLifecycleChanged(AppLifecycleState state);
    static void onResume();
    // Whether a return still waits for its frames before the focus is put right; what follows a
    // return reads the focus once this is false.
    static bool isSettling();
    // Drops the focus by request when the focused widget is an editable text.
    static void dropFocus();
    // Drops the focus of the window that holds `context`, by request.
    static void releaseFocus(QWidget* context);

    // An extra condition for giving `field` its focus back (the composer: only while its emoji picker
    // is closed). Kept until the field is destroyed; a later call replaces it.
    static void setRestoreCondition(QWidget* field, std::function<bool()> mayRestore);

    // Whether the widget is (or lies inside) an editable text field.
    static bool isEditable(const QWidget* widget);

    // Forgets every piece of state except the installed listeners, and restores the default hooks.
    // For tests.
    static void reset();
};

}  // namespace zt
