/*
 * Each setting reads its preference once into a notifier, and later changes go to the notifier and
 * the preference together. Scopes connect to the notifiers, cache the value derived from them and
 * signal when that cached value changes. The static lookups find the nearest scope for a widget
 * and fall back to moving, visible and uncapped cosmetics when there is none.
 */
#include "core/cosmetics/cosmetic_settings.h"

#include "core/cosmetics/cosmetic_pace.h"
#include "libs/locator/locator.h"
#include "libs/prefs/preferences.h"

namespace zt {

namespace {

// Tests the object itself, then its direct children, then moves up one parent. A scope is a child
// of its root widget, not an ancestor of the widgets below, so for a button in a page it turns up
// among the page's children. The closest level wins, which lets an inner scope override an outer
// one.
template <typename Scope>
Scope* nearestScope(const QObject* context) {
    for (const QObject* o = context; o != nullptr; o = o->parent()) {
        if (auto* self = qobject_cast<Scope*>(const_cast<QObject*>(o))) {
            return self;
        }
        // A recursive search would also find scopes deeper in sibling branches, which don't govern
        // this context.
        if (auto* scope = o->findChild<Scope*>(QString(), Qt::FindDirectChildrenOnly)) {
            return scope;
        }
    }
    return nullptr;
}

}  // namespace

CosmeticMotion::CosmeticMotion(prefs::Preferences& preferences) : preferences_(preferences) {
    enabled_.setValue(preferences_.getBool(QString::fromLatin1(kKey)).value_or(true));
}

void CosmeticMotion::set(bool enabled) {
    // Listeners run before the preference is written, so one that reads the preference directly
    // still gets the old value.
    enabled_.setValue(enabled);
    preferences_.setBool(QString::fromLatin1(kKey), enabled);
}

CosmeticEffects::CosmeticEffects(prefs::Preferences& preferences) : preferences_(preferences) {
    hidden_.setValue(preferences_.getBool(QString::fromLatin1(kKey)).value_or(false));
}

void CosmeticEffects::set(bool hidden) {
    hidden_.setValue(hidden);
    preferences_.setBool(QString::fromLatin1(kKey), hidden);
}

CosmeticMotionScope::CosmeticMotionScope(QWidget* root, const CosmeticMotion* motion, CosmeticPace* pace)
    : QObject(root), motion_(motion), pace_(pace) {
    setObjectName(QStringLiteral("zt-cosmetic-motion-scope"));
    if (motion_ != nullptr) {
        connect(&motion_->enabled(), &BoolNotifier::valueChanged, this, &CosmeticMotionScope::publish);
    }
    if (pace_ != nullptr) {
        connect(&pace_->capped(), &BoolNotifier::valueChanged, this, &CosmeticMotionScope::publish);
    }
    // The first values are stored without a signal, since nothing can be connected to this scope
    // during construction.
    animates_ = motion_ == nullptr || motion_->enabled().value();
    cappedPace_ = pace_ != nullptr && pace_->capped().value() ? pace_ : nullptr;
}

CosmeticMotionScope::CosmeticMotionScope(QWidget* root)
    : CosmeticMotionScope(root, locator::find<CosmeticMotion>(), locator::find<CosmeticPace>()) {}

void CosmeticMotionScope::publish() {
    const bool animates = motion_ == nullptr || motion_->enabled().value();
    CosmeticPace* capped = pace_ != nullptr && pace_->capped().value() ? pace_ : nullptr;
    // Both parts are compared: if the cap arrives while motion is off, animates stays false but
    // the pace goes from null to set, so the change is still signalled.
    if (animates == animates_ && capped == cappedPace_) {
        return;
    }
    animates_ = animates;
    cappedPace_ = capped;
    Q_EMIT changed();
}

// The walk is repeated on each call, so a widget moved to another parent gets its new scope,
// though no signal reports the move.
CosmeticMotionScope* CosmeticMotionScope::nearest(const QObject* context) {
    return nearestScope<CosmeticMotionScope>(context);
}

bool CosmeticMotionScope::animatesOf(const QObject* context) {
    const CosmeticMotionScope* scope = nearest(context);
    return scope == nullptr || scope->animates();
}

CosmeticPace* CosmeticMotionScope::cappedPaceOf(const QObject* context) {
    const CosmeticMotionScope* scope = nearest(context);
    return scope ? scope->cappedPace() : nullptr;
}

// Force drops the setting altogether: effects_ becomes null, nothing is connected, and shown_
// stays true for the scope's lifetime.
CosmeticEffectsScope::CosmeticEffectsScope(QWidget* root, bool force, const CosmeticEffects* effects)
    : QObject(root), force_(force), effects_(force ? nullptr : effects) {
    setObjectName(QStringLiteral("zt-cosmetic-effects-scope"));
    if (effects_ != nullptr) {
        connect(&effects_->hidden(), &BoolNotifier::valueChanged, this, &CosmeticEffectsScope::publish);
    }
    shown_ = force_ || effects_ == nullptr || !effects_->hidden().value();
}

CosmeticEffectsScope::CosmeticEffectsScope(QWidget* root, bool force)
    : CosmeticEffectsScope(root, force, force ? nullptr : locator::find<CosmeticEffects>()) {}

// Runs only when the hidden setting changes, and publishes its inverse: hidden true gives shown
// false.
void CosmeticEffectsScope::publish() {
    const bool shown = force_ || effects_ == nullptr || !effects_->hidden().value();
    if (shown != shown_) {
        shown_ = shown;
        Q_EMIT changed();
    }
}

CosmeticEffectsScope* CosmeticEffectsScope::nearest(const QObject* context) {
    return nearestScope<CosmeticEffectsScope>(context);
}

bool CosmeticEffectsScope::shownOf(const QObject* context) {
    const CosmeticEffectsScope* scope = nearest(context);
    return scope == nullptr || scope->shown();
}

}  // namespace zt
