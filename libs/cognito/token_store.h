#pragma once
// The client's session, kept in secure storage (never in preferences, never logged) under one key per app
// client, as one JSON object, so a session is written and removed as a whole.
//
// Sign-out must stay signed out: `clear` deletes the key and, when the storage refuses the delete, writes
// a tombstone in its place that `load` reads as "no session". Only when both fail does `clear` throw (the
// caller has already dropped the session from memory).

#include <qcoro/qcorotask.h>

#include <QString>
#include <optional>

#include "libs/cognito/auth_types.h"

namespace zt::secure_storage {
class SecureStorage;
}

namespace zt::cognito {

struct StoredSession {
    UserPoolTokens tokens;
    QString username;        // the pool's user name (what refreshes and SRP use)
    QString userId;          // "sub"
    qint64 expiresAtMs = 0;  // UTC ms: when the id and access tokens run out
    bool operator==(const StoredSession&) const = default;
};

class TokenStore {
public:
    TokenStore(secure_storage::SecureStorage& storage, QString clientId);

    // "cognito.<client id>.session".
    QString key() const;

    // The stored session; nothing when none is stored, a tombstone stands, or the stored text is not a
    // session (logged). A storage failure propagates (SecureStorageError).
    QCoro::Task<std::optional<StoredSession>> load();
    QCoro::Task<void> save(StoredSession session);
    QCoro::Task<void> clear();

private:
    secure_storage::SecureStorage& storage_;
    QString clientId_;
};

}  // namespace zt::cognito
