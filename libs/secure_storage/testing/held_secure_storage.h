#pragma once
// FOR TESTS ONLY. A secure storage over another one that answers as a keyring does: one operation at a
// time in the order they were called, each answered on a later turn of the event loop, and none while
// the store is held (a first start's keyring, say, while its session bus and search are set up).

#include <memory>

#include "libs/async/shared_result.h"
#include "libs/secure_storage/secure_storage.h"

namespace zt::secure_storage::testing {

class HeldSecureStorage : public SecureStorage {
public:
    explicit HeldSecureStorage(SecureStorage& inner) : inner_(inner) {}

    // Operations called from now on wait until `release`.
    void hold();
    void release();
    // Operations called and not yet answered.
    int waiting() const { return *waiting_; }

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;
    QCoro::Task<void> removeAll() override;

private:
    // Waits for the operations called before, then hands the one that called it its turn.
    QCoro::Task<std::shared_ptr<async::Completer<void>>> turn();
    // Ends a turn on a later turn of the event loop.
    QCoro::Task<void> answer(std::shared_ptr<async::Completer<void>> turn);

    SecureStorage& inner_;
    async::SharedResult<void> last_;  // the end of the latest operation's turn
    std::shared_ptr<async::Completer<void>> gate_;
    // Shared with the answers on their way, which may end after this store is gone.
    std::shared_ptr<int> waiting_ = std::make_shared<int>(0);
};

}  // namespace zt::secure_storage::testing
