#pragma once
// Moves the session's secure-storage items to the keychain level "after first unlock" where such levels
// exist (Apple platforms), once per install, never overwriting a value written after the move read it.
// Elsewhere `run` answers `notHere` and touches nothing; the bookkeeping that every secure write and
// delete feeds (`changed`, `pending`) runs on every platform.

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "libs/async/single_flight.h"

namespace zt::async {
class Clock;
}
namespace zt::prefs {
class Preferences;
}
namespace zt::secure_storage {
class SecureStorage;
}

namespace zt {

enum class KeychainMoveResult { notHere, alreadyDone, skipped, incomplete, moved };

class KeychainMove {
public:
    static constexpr int kTries = 3;
    static constexpr qint64 kPauseMs = 200;
    static inline const QString kDoneKey = QStringLiteral("keychain_after_first_unlock");

    // `protectedDataAvailable` answers false while the keychain is locked (a failure counts as unlocked).
    KeychainMove(bool platformHasLevels, secure_storage::SecureStorage& secrets, QStringList keys,
                 std::function<QCoro::Task<bool>()> protectedDataAvailable, prefs::Preferences* prefs,
                 async::Clock& clock);

    // The session's items, in the order they are moved.
    static QStringList sessionKeys();

    QCoro::Task<KeychainMoveResult> run();
    QCoro::Task<void> retryPending();
    // A write or delete of `key` by the owner of the items: counts it and drops a pending value.
    void changed(const QString& key);
    std::optional<QString> pending(const QString& key) const;

private:
    QCoro::Task<KeychainMoveResult> move();
    QCoro::Task<bool> isLocked();
    QCoro::Task<bool> put(QString key, QString value, quint64 notedCount);
    quint64 count(const QString& key) const { return writeCounts_.value(key, 0); }

    bool platformHasLevels_;
    secure_storage::SecureStorage& secrets_;
    QStringList keys_;
    std::function<QCoro::Task<bool>()> protectedDataAvailable_;
    prefs::Preferences* prefs_;
    async::Clock& clock_;
    QHash<QString, QString> pending_;
    QHash<QString, quint64> writeCounts_;
    async::SingleFlight<KeychainMoveResult> running_;
};

}  // namespace zt
