/*
 * Decides when the app's content has to stay behind a check of the device owner, and when it is
 * let out again. Lifecycle reports stamp the moment of leaving and, on return, compare the time
 * away with a limit to engage the lock. `unlock` and `turnOn` both go through `runCheck`, which
 * marks a check as running so that the other paths hold still meanwhile. Every way of letting the
 * user in ends in `release`, which also runs the actions that were waiting. State is written
 * before `changed` is emitted, because listeners read it back from there.
 */
#include "core/app_lock/app_lock.h"

#include "core/connection/app_returns.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/async/guard.h"
#include "libs/locator/locator.h"
#include "libs/prefs/preferences.h"

namespace zt {

namespace {

// Any other state, such as a window that merely lost focus, starts no away time, though `covering`
// may still react to it.
bool isAway(AppLifecycleState state) {
    return state == AppLifecycleState::hidden || state == AppLifecycleState::paused ||
           state == AppLifecycleState::detached;
}

}  // namespace

QCoro::Task<bool> LocalAuthAuthenticator::canCheck() {
    co_return false;
}

QCoro::Task<AppLockCheck> LocalAuthAuthenticator::check(AppLockTexts) {
    co_return AppLockCheck::unavailable;
}

AppLock::AppLock() : AppLock(nullptr, nullptr, false, false, nullptr) {}

// `supported_` also requires an authenticator, so code that has tested `supported_` or `enabled_`
// may use the pointer directly. The initialiser reads the member, not the moved-from parameter,
// which relies on `authenticator_` being declared first.
AppLock::AppLock(std::shared_ptr<AppLockAuthenticator> authenticator, prefs::Preferences* preferences,
                 bool supported, bool coverWhenInactive, async::Clock* clock)
    : authenticator_(std::move(authenticator)),
      preferences_(preferences),
      supported_(supported && authenticator_ != nullptr),
      coverWhenInactive_(coverWhenInactive),
      clock_(clock ? *clock : async::defaultClock()) {
    if (supported_ && preferences_) {
        enabled_ = preferences_->getBool(QString::fromLatin1(kEnabledKey)).value_or(false);
    }
    // An enabled lock starts engaged, so a fresh start of the app asks just as a long absence
    // does.
    engaged_ = enabled_;
    promptPending_ = enabled_;
}

AppLock::~AppLock() = default;

AppLock* AppLock::registered() {
    locator::Locator& registry = locator::locator();
    if (!registry.isRegistered<AppLock>()) {
        return nullptr;
    }
    return &registry.get<AppLock>();
}

// A session not yet reported counts as signed in here: content stays hidden during startup until a
// sign-out is known.
bool AppLock::applies() const {
    return enabled_ && signedIn_ != std::optional(false);
}

bool AppLock::locked() const {
    return applies() && engaged_;
}

// Beyond the engaged lock, this can hide content while the app is not in front. A running check or
// an open trip is exempt, since a system prompt or picker takes the front itself.
bool AppLock::covering() const {
    if (!applies()) {
        return false;
    }
    return engaged_ || (coverWhenInactive_ && lifecycle_ && *lifecycle_ != AppLifecycleState::resumed &&
                        !checking_ && tripDepth_ == 0);
}

// Stricter than `locked`: while the session is still unknown the app is covered, but no prompt
// opens.
bool AppLock::promptDue() const {
    return locked() && promptPending_ && !checking_ && signedIn_ == std::optional(true) &&
           lifecycle_ == std::optional(AppLifecycleState::resumed);
}

bool AppLock::awayTooLong() const {
    if (!leftAtMs_) {
        return false;
    }
    // The limit itself counts as too long. Left at 5,000 ms, a return at 34,999 ms passes and one
    // at 35,000 ms locks; had a trip been open on leaving, the lock would wait until 305,000 ms.
    const qint64 limit = leftDuringTrip_ ? kAwayDuringTripMs : kAwayMs;
    return clock_.monotonicMs() - *leftAtMs_ >= limit;
}

void AppLock::lifecycleChanged(AppLifecycleState state) {
    lifecycle_ = state;
    if (state == AppLifecycleState::resumed) {
        cameBack();
        // Comes after `cameBack`, so a lock engaged by this return is lifted again if the device
        // turns out to have no check.
        async::detach(refreshAvailability(), QStringLiteral("AppLock"));
    } else if (isAway(state)) {
        left();
    }
    Q_EMIT changed();
}

void AppLock::left() {
    // The first departure counts; a system prompt that sends the app away is no departure.
    if (checking_ || leftAtMs_) {
        return;
    }
    leftAtMs_ = clock_.monotonicMs();
    // Fixed at the moment of leaving: a trip that ends while the app is away keeps its longer
    // limit.
    leftDuringTrip_ = tripDepth_ > 0;
}

void AppLock::cameBack() {
    // Must be read before the two resets, which clear what it is computed from.
    const bool tooLong = awayTooLong();
    leftAtMs_.reset();
    leftDuringTrip_ = false;
    if (tooLong && !checking_ && applies()) {
        engaged_ = true;
        promptPending_ = true;
        problem_.reset();
    }
}

QCoro::Task<void> AppLock::refreshAvailability() {
    if (!supported_) {
        co_return;
    }
    async::Guard guard(this);
    bool answer = false;
    try {
        answer = co_await authenticator_->canCheck();
    } catch (...) {
        // A query that throws says nothing about the device, so the last known answer stands.
        co_return;
    }
    if (!guard) {
        co_return;
    }
    // The second test catches the first "no": `available_` is already false then, but
    // `knownUnavailable_` is false too, so the answer counts as news. A repeated "no" finds it
    // true and stays silent.
    const bool differs = answer != available_ || answer == knownUnavailable_;
    available_ = answer;
    knownUnavailable_ = !answer;
    if (!answer && engaged_ && !checking_) {
        // A device that lost its check must not keep the user out.
        release();
    } else if (differs) {
        Q_EMIT changed();
    }
}

void AppLock::sessionKnown(bool signedIn) {
    if (signedIn_ == std::optional(signedIn)) {
        return;
    }
    signedIn_ = signedIn;
    if (signedIn) {
        Q_EMIT changed();
    } else {
        release();
    }
}

QCoro::Task<AppLockCheck> AppLock::runCheck(AppLockTexts texts) {
    // The lock may be destroyed while the prompt is open; after the wait no member may be touched
    // unless the guard still holds.
    async::Guard guard(this);
    checking_ = true;
    Q_EMIT changed();
    AppLockCheck result = AppLockCheck::failed;
    try {
        result = co_await authenticator_->check(std::move(texts));
    } catch (...) {
        result = AppLockCheck::failed;
    }
    if (!guard) {
        co_return result;
    }
    // Cleared before `left` is called, because `left` ignores departures while a check runs.
    checking_ = false;
    // The app went away while the prompt was open: the away time starts now.
    if (lifecycle_ && isAway(*lifecycle_)) {
        left();
    }
    co_return result;
}

QCoro::Task<AppLockCheck> AppLock::turnOn(AppLockTexts texts) {
    if (!supported_ || checking_ || enabled_) {
        co_return AppLockCheck::cancelled;
    }
    async::Guard guard(this);
    const AppLockCheck result = co_await runCheck(std::move(texts));
    if (!guard) {
        co_return result;
    }
    if (result == AppLockCheck::passed) {
        // `engaged_` stays false, as the owner has just been confirmed; the lock first engages on
        // a later return.
        enabled_ = true;
        if (preferences_) {
            preferences_->setBool(QString::fromLatin1(kEnabledKey), true);
        }
    } else if (result == AppLockCheck::unavailable) {
        available_ = false;
        knownUnavailable_ = true;
    }
    Q_EMIT changed();
    co_return result;
}

void AppLock::turnOff() {
    enabled_ = false;
    if (preferences_) {
        preferences_->setBool(QString::fromLatin1(kEnabledKey), false);
    }
    release();
}

QCoro::Task<void> AppLock::unlock(AppLockTexts texts) {
    if (!locked() || checking_) {
        co_return;
    }
    async::Guard guard(this);
    // Cleared before the check, so a cancelled or failed prompt does not reopen by itself on the
    // next `changed`.
    promptPending_ = false;
    problem_.reset();
    const AppLockCheck result = co_await runCheck(std::move(texts));
    // Signing out or turning the lock off during the prompt has already released it, so the result
    // no longer matters.
    if (!guard || !engaged_) {
        co_return;
    }
    switch (result) {
        case AppLockCheck::passed:
            release();
            break;
        case AppLockCheck::cancelled:
            Q_EMIT changed();
            break;
        case AppLockCheck::failed:
            problem_ = AppLockProblem::failed;
            Q_EMIT changed();
            break;
        case AppLockCheck::tooManyTries:
            problem_ = AppLockProblem::tooManyTries;
            Q_EMIT changed();
            break;
        case AppLockCheck::unavailable:
            // A device without a check lets the user in.
            available_ = false;
            knownUnavailable_ = true;
            release();
            break;
    }
}

void AppLock::release() {
    engaged_ = false;
    promptPending_ = false;
    problem_.reset();
    std::vector<std::function<void()>> ready;
    // The list is emptied before any action runs. An action may call `whenUnlocked` or cause
    // another release without disturbing this loop or being run twice.
    ready.swap(waiting_);
    Q_EMIT changed();
    for (const auto& action : ready) {
        action();
    }
}

void AppLock::whenUnlocked(const std::function<void()>& action) {
    if (!action) {
        return;
    }
    // Away too long counts as locked before the return was processed: a tap that arrives with the
    // app's return waits for the unlock.
    if (!applies() || (!engaged_ && !awayTooLong())) {
        action();
        return;
    }
    waiting_.push_back(action);
    if (int(waiting_.size()) > kMaxWaiting) {
        waiting_.erase(waiting_.begin());
    }
}

}  // namespace zt
