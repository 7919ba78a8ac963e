/*
 * Builds the storage error, whose message is kept as UTF-8 for what(), and refuses empty keys for
 * storages that check before touching their data.
 */
#include "libs/secure_storage/secure_storage.h"

namespace zt::secure_storage {

SecureStorageError::SecureStorageError(Kind kind, const QString& message)
    : std::runtime_error(message.toStdString()), kind_(kind) {}

void requireValidKey(const QString& key) {
    if (key.isEmpty()) {
        throw SecureStorageError(SecureStorageError::Kind::invalidKey,
                                 QStringLiteral("secure storage: empty key"));
    }
}

}  // namespace zt::secure_storage
