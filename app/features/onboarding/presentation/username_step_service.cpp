/*
 * Decides from a stored per-user flag and the age of the account whether the step should still
 * appear. The flag is read first, so a user who has completed the step costs no look-up. Otherwise
 * warmUp and isDue go through the same table of shared look-ups, so an early start is picked up by
 * the later question.
 */
#include "features/onboarding/presentation/username_step_service.h"

#include <exception>

#include "core/errors/app_exception.h"
#include "libs/async/clock.h"
#include "libs/prefs/preferences.h"

namespace zt {

UsernameStepService::UsernameStepService(prefs::Preferences& prefs, CreatedAtLookup createdAt,
                                         async::Clock& clock)
    : prefs_(prefs), createdAt_(std::move(createdAt)), clock_(clock) {}

QString UsernameStepService::doneKey(const QString& userId) {
    return QStringLiteral("username_step_done.") + userId;
}

bool UsernameStepService::done(const QString& userId) const {
    return prefs_.getBool(doneKey(userId)).value_or(false);
}

void UsernameStepService::warmUp(const QString& userId) {
    if (!done(userId)) {
        createdOf(userId);
    }
}

// The coroutine owns copies of both arguments, so it holds no reference into the service while the
// look-up is pending.
QCoro::Task<std::optional<QDateTime>> UsernameStepService::ask(CreatedAtLookup lookup, QString userId) {
    if (!lookup) {
        co_return std::nullopt;
    }
    try {
        std::optional<QDateTime> created = co_await lookup(userId);
        co_return created;
    } catch (...) {
        co_return std::nullopt;
    }
}

async::SharedResult<std::optional<QDateTime>> UsernameStepService::createdOf(const QString& userId) {
    const auto found = lookups_.constFind(userId);
    if (found != lookups_.constEnd()) {
        return *found;
    }
    auto pending = async::shared(ask(createdAt_, userId));
    lookups_.insert(userId, pending);
    return pending;
}

QCoro::Task<bool> UsernameStepService::isDue(QString userId) {
    if (done(userId)) {
        co_return false;
    }
    const auto pending = createdOf(userId);
    const std::optional<QDateTime> created = co_await pending;
    if (!created || !created->isValid()) {
        lookups_.remove(userId);
        co_return false;
    }
    // An age of exactly 604800000 ms (7 days) is already too old; a creation time ahead of the
    // clock gives a negative age and counts as due.
    const qint64 age = clock_.nowMs() - created->toMSecsSinceEpoch();
    co_return age < kDueForMs;
}

QCoro::Task<void> UsernameStepService::complete(QString userId) {
    prefs_.setBool(doneKey(userId), true);
    co_return;
}

}  // namespace zt
