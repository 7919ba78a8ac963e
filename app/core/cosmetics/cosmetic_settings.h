#pragma once
// The two user settings that govern every painted cosmetic, and the scopes that publish them to the
// widgets below.
//
// - CosmeticMotion: whether cosmetics move ("cosmetics_animate", default on).
// - CosmeticEffects: whether avatar and profile effects are hidden ("cosmetics_hide_effects",
//   default off).
// - CosmeticMotionScope: whether cosmetics animate and, only while the pace judge is capped, the
//   pace (so decorations step from its one timer).
// - CosmeticEffectsScope: whether effects are shown; a forced scope (customize and shop screens)
//   shows them whatever the setting says.
//
// A scope is an object on a widget, found from any widget below it up the parents (as the
// localization scope is); a widget that depends on it connects to its `changed` signal, which fires
// only when the published value differs. Without a scope a widget animates and shows effects.
// Preference writes are not awaited. UI thread only.

#include <QObject>
#include <QWidget>

#include "core/utils/bool_notifier.h"

namespace zt::prefs {
class Preferences;
}

namespace zt {

class CosmeticPace;

class CosmeticMotion {
public:
    static constexpr const char* kKey = "cosmetics_animate";

    explicit CosmeticMotion(prefs::Preferences& preferences);

    const BoolNotifier& enabled() const { return enabled_; }
    void set(bool enabled);

private:
    prefs::Preferences& preferences_;
    BoolNotifier enabled_{true};
};

class CosmeticEffects {
public:
    static constexpr const char* kKey = "cosmetics_hide_effects";

    explicit CosmeticEffects(prefs::Preferences& preferences);

    const BoolNotifier& hidden() const { return hidden_; }
    void set(bool hidden);

private:
    prefs::Preferences& preferences_;
    BoolNotifier hidden_{false};
};

class CosmeticMotionScope : public QObject {
    Q_OBJECT

public:
    // Lives on `root`. Follows `motion` and `pace` when given (each may be null).
    CosmeticMotionScope(QWidget* root, const CosmeticMotion* motion, CosmeticPace* pace);
    // Takes both from the service locator, each only when registered.
    explicit CosmeticMotionScope(QWidget* root);

    bool animates() const { return animates_; }
    // The pace while it is capped; null otherwise.
    CosmeticPace* cappedPace() const { return cappedPace_; }

    // The nearest scope at or above `context`; null when there is none.
    static CosmeticMotionScope* nearest(const QObject* context);
    // True without a scope.
    static bool animatesOf(const QObject* context);
    // Null without a scope.
    static CosmeticPace* cappedPaceOf(const QObject* context);

Q_SIGNALS:
    void changed();

private:
    void publish();

    const CosmeticMotion* motion_;
    CosmeticPace* pace_;
    bool animates_ = true;
    CosmeticPace* cappedPace_ = nullptr;
};

class CosmeticEffectsScope : public QObject {
    Q_OBJECT

public:
    // Lives on `root`. With `force` effects are shown; else they follow `effects` (shown when null).
    CosmeticEffectsScope(QWidget* root, bool force, const CosmeticEffects* effects);
    // Takes the setting from the service locator when registered.
    CosmeticEffectsScope(QWidget* root, bool force);

    bool shown() const { return shown_; }

    static CosmeticEffectsScope* nearest(const QObject* context);
    // True without a scope.
    static bool shownOf(const QObject* context);

Q_SIGNALS:
    void changed();

private:
    void publish();

    bool force_;
    const CosmeticEffects* effects_;
    bool shown_ = true;
};

}  // namespace zt
