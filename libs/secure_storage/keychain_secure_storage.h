#pragma once
// The application's secure storage: the operating system keyring through a `KeychainBackend`
// (qtkeychain by default).
//
// No keyring: when the keyring answers that it is not there (no backend, no session bus) or does not
// answer within the time limit, the storage says so once in the log, reports `Status::processOnly`, and
// from then on keeps values in this process's memory only. It never writes a secret anywhere in the clear,
// so after a restart such values are gone (the user signs in again). A keyring that refuses access
// (`denied`) or fails otherwise is reported as SecureStorageError and does not switch modes.
//
// Delete-all: keyrings cannot list the entries of one application, so the storage keeps the set of key
// names it has written in the keyring itself, under a reserved key (`kIndexKey`), not in a file. That way
// the index lives and dies with the secrets: it survives the application's data folder being wiped (so a
// fresh install can still delete what an earlier install left), and holds names only, never values. A key
// is added to the index before its value is written and dropped after its value is deleted, so an
// interrupted run can leave a name without a value, never a value without a name.
//
// Operations run one at a time, in the order they were called, so a write followed by a remove of the
// same key (started without awaiting) ends with the key removed. Runs on the UI thread. Destroying the
// storage while operations are in flight is safe: they finish on their own state.

#include <chrono>
#include <memory>

#include "libs/secure_storage/keychain_backend.h"
#include "libs/secure_storage/secure_storage.h"

namespace zt::secure_storage {

class KeychainSecureStorage : public SecureStorage {
public:
    enum class Status {
        unknown,      // nothing asked yet
        keyring,      // the keyring answers
        processOnly,  // no keyring reachable: values live in memory for this run
    };

    static constexpr auto kIndexKey = "zt.secure_storage.index";
    static constexpr std::chrono::milliseconds kDefaultTimeout{15000};

    // Over qtkeychain, with `service` as the application's name in the keyring.
    explicit KeychainSecureStorage(const QString& service);
    KeychainSecureStorage(std::unique_ptr<KeychainBackend> backend,
                          std::chrono::milliseconds timeout = kDefaultTimeout);
    ~KeychainSecureStorage() override;

    // Keys may be any non-empty text but `kIndexKey`.
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;
    QCoro::Task<void> removeAll() override;

    Status status() const;
    // Why the keyring counts as unreachable ("" unless processOnly).
    QString statusReason() const;

private:
    class State;
    std::shared_ptr<State> state_;
};

}  // namespace zt::secure_storage
