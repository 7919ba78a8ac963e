#pragma once
// A scripted plain HTTP client for tests of the account calls: records every request and answers with
// the next scripted reply (or `defaultReply`), optionally held until the test releases it.

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "core/errors/app_exception.h"
#include "core/services/auth/auth_http.h"
#include "libs/async/shared_result.h"

namespace zt::testing {

class FakeAuthHttp : public AuthHttp {
public:
    QCoro::Task<AuthHttpReply> send(AuthHttpRequest request) override {
        requests.push_back(request);
        if (hold) {
            const async::SharedResult<void> open = gate_.result();
            co_await open;
        }
        if (!replies.empty()) {
            const std::function<AuthHttpReply()> next = replies.front();
            replies.pop_front();
            co_return next();
        }
        if (networkDown) {
            throw NetworkException(QStringLiteral("Connection refused"));
        }
        co_return AuthHttpReply(defaultReply);
    }

    void answer(int status, const QByteArray& body) {
        replies.push_back([status, body] { return AuthHttpReply{status, body}; });
    }
    void answerNetworkFailure() {
        replies.push_back(
            []() -> AuthHttpReply { throw NetworkException(QStringLiteral("Connection refused")); });
    }
    void release() {
        async::Completer<void> opened = std::move(gate_);
        gate_ = async::Completer<void>();
        opened.complete();
    }

    std::deque<std::function<AuthHttpReply()>> replies;
    AuthHttpReply defaultReply{503, "{}"};
    bool networkDown = false;
    bool hold = false;
    std::vector<AuthHttpRequest> requests;

private:
    async::Completer<void> gate_;
};

}  // namespace zt::testing
