#pragma once
// Secret storage: short texts (tokens, a cached profile) kept by the operating system's keyring.
//
// Every operation is a coroutine and runs on the UI thread. A missing key reads as nothing; a store that
// cannot answer throws `SecureStorageError`. Values are never logged, and no implementation used by the
// application ever writes a value in the clear: `KeychainSecureStorage` is the one for the application,
// `MemorySecureStorage` a process-only store (and fake for tests), and the file-backed store lives in a
// separate test-only library.

#include <qcoro/qcorotask.h>

#include <QString>
#include <optional>
#include <stdexcept>

namespace zt::secure_storage {

class SecureStorageError : public std::runtime_error {
public:
    enum class Kind {
        invalidKey,  // empty or reserved key
        denied,      // the keyring refused access (for example the user said no)
        failed,      // anything else; the message says what
    };
    SecureStorageError(Kind kind, const QString& message);
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

class SecureStorage {
public:
    virtual ~SecureStorage() = default;

    // The value under `key`, or nothing when there is none.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Stores `value` under `key`, replacing any earlier value.
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    // Deletes `key`; deleting a missing key succeeds.
    virtual QCoro::Task<void> remove(QString key) = 0;
    // Deletes every key this store has written.
    virtual QCoro::Task<void> removeAll() = 0;
};

// Throws SecureStorageError(invalidKey) for an empty key.
void requireValidKey(const QString& key);

}  // namespace zt::secure_storage
