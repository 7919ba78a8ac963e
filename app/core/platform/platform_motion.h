#pragma once
// Whether the platform asks for no animations: the system's accessibility setting as the desktop
// host reads it (the client-area animation setting on Windows, the session's animation setting on a
// Linux desktop) and puts it on the engine's view. Every motion that this setting makes instant
// reads it here, so there is one source of it.
//
//     PlatformMotion::follow(context->view);            // once, at the application's entry
//     const int ms = PlatformMotion::animationsDisabled() ? 1 : 220;
//
// A feature keeps its own switch for tests that need motion on or off whatever the machine says:
//     MotionOverride& motion() { static MotionOverride o; return o; }
//     motion().force(true);   // tests only; unset, motion().reduced() is the platform's setting
//
// UI thread only.

#include <optional>

class QWidget;

namespace zt {

class PlatformMotion {
public:
    PlatformMotion() = delete;

    static bool animationsDisabled();
    // Takes the setting from `view` when it is the engine's view, and follows its changes while the
    // view lives. Any other widget (tests, a view without a host) leaves animations on.
    static void follow(QWidget* view);
    // What the platform says, set directly (the view's changes and tests of the whole application).
    static void setAnimationsDisabled(bool disabled);
};

// A feature's test switch over the platform's setting.
class MotionOverride {
public:
    bool reduced() const { return forced_.value_or(PlatformMotion::animationsDisabled()); }
    void force(bool reduced) { forced_ = reduced; }
    void clear() { forced_.reset(); }

private:
    std::optional<bool> forced_;
};

}  // namespace zt
