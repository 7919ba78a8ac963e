/*
 * Rewrites a list of secure storage items once, so that they are stored at a new access level, and
 * remembers in the preferences that it is done. `run` leads to `move`, which reads all items
 * before writing them through `put`, where each write is read back and retried. A count per key
 * shows whether the key changed since it was read, so an old value does not replace a newer one;
 * this relies on `changed` being called for writes and deletions made elsewhere. A value that
 * could not be written stays in memory in `pending_` until `retryPending` or another run.
 */
#include "core/services/auth/keychain_move.h"

#include "core/services/auth/auth_log.h"
#include "libs/async/sleep.h"
#include "libs/crash_reporting/crash_reporter.h"
#include "libs/prefs/preferences.h"
#include "libs/secure_storage/secure_storage.h"

namespace zt {

namespace {

void note(const QString& text, crash_reporting::Level level = crash_reporting::Level::warning) {
    qCDebug(lcAuth) << "[KeychainMove]" << text;
    crash_reporting::Breadcrumb crumb;
    crumb.message = QStringLiteral("Keychain move: ") + text;
    crumb.category = QStringLiteral("keychain");
    crumb.level = level;
    crash_reporting::CrashReporter::instance().addBreadcrumb(crumb);
}

}  // namespace

KeychainMove::KeychainMove(bool platformHasLevels, secure_storage::SecureStorage& secrets, QStringList keys,
                           std::function<QCoro::Task<bool>()> protectedDataAvailable,
                           prefs::Preferences* prefs, async::Clock& clock)
    : platformHasLevels_(platformHasLevels),
      secrets_(secrets),
      keys_(std::move(keys)),
      protectedDataAvailable_(std::move(protectedDataAvailable)),
      prefs_(prefs),
      clock_(clock) {}

QStringList KeychainMove::sessionKeys() {
    return {QStringLiteral("cached_user_profile"),  QStringLiteral("social_user_info"),
            QStringLiteral("social_refresh_token"), QStringLiteral("social_access_token"),
            QStringLiteral("social_id_token"),      QStringLiteral("social_token_expiry"),
            QStringLiteral("is_social_user")};
}

// Raising the count makes a `put` under way for this key give up, and dropping the held value
// keeps `retryPending` from bringing back what was just replaced or deleted.
void KeychainMove::changed(const QString& key) {
    writeCounts_[key] = count(key) + 1;
    pending_.remove(key);
}

std::optional<QString> KeychainMove::pending(const QString& key) const {
    const auto found = pending_.constFind(key);
    if (found == pending_.cend()) {
        return std::nullopt;
    }
    return found.value();
}

QCoro::Task<KeychainMoveResult> KeychainMove::run() {
    // Callers that arrive while a move is running share its result, so two moves never write the
    // same items side by side.
    const async::SharedResult<KeychainMoveResult> result = running_.join([this] { return move(); });
    co_return co_await result;
}

QCoro::Task<bool> KeychainMove::isLocked() {
    if (!protectedDataAvailable_) {
        co_return false;
    }
    try {
        const bool available = co_await protectedDataAvailable_();
        co_return !available;
    } catch (...) {
        co_return false;  // a failing check counts as not locked
    }
}

QCoro::Task<KeychainMoveResult> KeychainMove::move() {
    if (!platformHasLevels_) {
        co_return KeychainMoveResult::notHere;
    }
    // Without preferences nothing remembers the move, so each run does it again.
    if (prefs_ && prefs_->getBool(kDoneKey).value_or(false)) {
        co_return KeychainMoveResult::alreadyDone;
    }
    const bool locked = co_await isLocked();
    if (locked) {
        note(QStringLiteral("keychain locked: its items move at the next start"));
        co_return KeychainMoveResult::skipped;
    }
    struct Item {
        QString key;
        QString value;
        quint64 noted;
    };
    std::vector<Item> items;
    for (const QString& key : keys_) {
        // Taken before the read, so a change during the read is noticed. If the count is 0 here
        // and `changed` makes it 1, `put` sees the difference and leaves the key alone.
        const quint64 noted = count(key);
        std::optional<QString> value = pending(key);
        if (!value) {
            std::optional<QString> stored;
            QString failure;
            try {
                stored = co_await secrets_.read(key);
            } catch (const std::exception& e) {
                failure = QString::fromUtf8(e.what());
            }
            if (!failure.isEmpty()) {
                note(QStringLiteral("keychain unreadable (") + failure +
                     QStringLiteral("): its items move at the next start"));
                // Nothing has been written at this point, so giving up leaves the stored items as
                // they were.
                co_return KeychainMoveResult::skipped;
            }
            value = stored;
        }
        // A key with no stored value is simply passed over and does not hinder completion.
        if (value) {
            items.push_back({key, *value, noted});
        }
    }
    for (const Item& item : items) {
        const bool written = co_await put(item.key, item.value, item.noted);
        if (!written) {
            // The key may have changed during the last attempt; holding the old value then would
            // let a later retry overwrite the newer one.
            if (count(item.key) == item.noted) {
                pending_.insert(item.key, item.value);
            }
            note(item.key + QStringLiteral(" not written after %1 tries: held until a resume").arg(kTries));
            // The remaining items are not tried and the move is not marked done, so the next run
            // goes through the whole list again.
            co_return KeychainMoveResult::incomplete;
        }
        pending_.remove(item.key);
    }
    if (prefs_) {
        prefs_->setBool(kDoneKey, true);
    }
    note(QStringLiteral("moved %1 items to after first unlock").arg(items.size()),
         crash_reporting::Level::info);
    co_return KeychainMoveResult::moved;
}

// True means that nothing is left to do for this key, either because the value was written or
// because a newer one took its place.
QCoro::Task<bool> KeychainMove::put(QString key, QString value, quint64 notedCount) {
    for (int attempt = 1; attempt <= kTries; ++attempt) {
        if (count(key) != notedCount) {
            co_return true;  // written or deleted since it was read: the newer value wins
        }
        QString failure;
        try {
            co_await secrets_.write(key, value);
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        if (!failure.isEmpty()) {
            note(QStringLiteral("writing %1 failed (try %2 of %3): %4")
                     .arg(key)
                     .arg(attempt)
                     .arg(kTries)
                     .arg(failure));
        }
        // Checked again because the key can change while the write is awaited; reading back would
        // then find a different value and cause a wrong retry.
        if (count(key) != notedCount) {
            co_return true;
        }
        if (failure.isEmpty()) {
            std::optional<QString> back;
            QString readFailure;
            try {
                back = co_await secrets_.read(key);
            } catch (const std::exception& e) {
                readFailure = QString::fromUtf8(e.what());
            }
            // A missing item or a failed read leaves `back` empty, which never equals the value,
            // so both lead to another try.
            if (back == value) {
                co_return true;
            }
            if (!readFailure.isEmpty()) {
                note(QStringLiteral("reading %1 back failed (try %2 of %3): %4")
                         .arg(key)
                         .arg(attempt)
                         .arg(kTries)
                         .arg(readFailure));
            }
        }
        // No pause follows the last try: the waits lie only between attempts.
        if (attempt < kTries) {
            co_await async::sleep(clock_, kPauseMs);
        }
    }
    co_return false;
}

QCoro::Task<void> KeychainMove::retryPending() {
    // A running move looks at the held values itself, so a retry beside it would write the same
    // keys twice.
    if (pending_.isEmpty() || running_.isRunning()) {
        co_return;
    }
    const bool locked = co_await isLocked();
    if (locked) {
        co_return;
    }
    // A copy of the keys, since `pending_` can change during the waits in the loop; a key dropped
    // meanwhile is skipped below.
    const QStringList keys = pending_.keys();
    for (const QString& key : keys) {
        const std::optional<QString> value = pending(key);
        if (!value) {
            continue;
        }
        const bool written = co_await put(key, *value, count(key));
        if (!written) {
            // The first failure ends this round, and the values not yet written stay held for the
            // next one.
            co_return;
        }
        if (pending(key) == value) {
            pending_.remove(key);
        }
        note(QStringLiteral("%1 written at the new level after a resume").arg(key),
             crash_reporting::Level::info);
    }
}

}  // namespace zt
