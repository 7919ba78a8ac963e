#pragma once
// A token source for tests: hands out "token-1" until its cache is cleared, then "fresh-1",
// "fresh-2" and so on; can be signed out, fail with a thrown object of the test's choice, and can
// hold callers until `release`.

#include <qcoro/qcorotask.h>

#include <QString>
#include <exception>
#include <memory>
#include <vector>

#include "core/errors/auth_exceptions.h"
#include "core/services/auth/id_token_source.h"
#include "libs/async/shared_result.h"

namespace zt::testing {

class FakeIdTokenSource : public IdTokenSource {
public:
    QCoro::Task<QString> getIdToken() override {
        ++fetches;
        if (hold) {
            auto gate = std::make_shared<async::Completer<void>>();
            held_.push_back(gate);
            const async::SharedResult<void> released = gate->result();
            co_await released;
        }
        if (signedOut) {
            throw SignedOutException(QStringLiteral("User is not signed in"));
        }
        if (failWith) {
            std::rethrow_exception(failWith);
        }
        const QString current = token;  // GCC 12 would move from a member named in `co_return`
        co_return current;
    }

    void clearIdTokenCache() override {
        ++clears;
        token = QStringLiteral("fresh-%1").arg(clears);
    }

    // Lets every held caller go on; answers how many there were.
    int release() {
        auto held = std::exchange(held_, {});
        for (auto& gate : held) {
            gate->complete();
        }
        return static_cast<int>(held.size());
    }
    int heldCount() const { return static_cast<int>(held_.size()); }

    QString token = QStringLiteral("token-1");
    bool signedOut = false;
    bool hold = false;
    std::exception_ptr failWith;  // thrown by every fetch while set
    int fetches = 0;
    int clears = 0;

private:
    std::vector<std::shared_ptr<async::Completer<void>>> held_;
};

}  // namespace zt::testing
