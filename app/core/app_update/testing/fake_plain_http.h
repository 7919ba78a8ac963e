#pragma once
// A PlainHttp for tests: records every request and answers from a queue of scripted answers (an
// answer, a network failure or a hang that never completes); with nothing scripted it answers
// `fallback`.

#include <deque>
#include <variant>

#include "core/app_update/plain_http.h"
#include "core/errors/app_exception.h"
#include "libs/async/shared_result.h"

namespace zt::testing {

class FakePlainHttp final : public PlainHttp {
public:
    struct Fail {
        QString message;
    };
    struct Hang {};
    using Answer = std::variant<PlainReply, Fail, Hang>;

    QCoro::Task<PlainReply> send(PlainRequest request) override {
        requests.push_back(request);
        Answer answer = fallback;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        if (std::holds_alternative<Fail>(answer)) {
            throw NetworkException(std::get<Fail>(answer).message);
        }
        if (std::holds_alternative<Hang>(answer)) {
            hung.emplace_back();
            async::SharedResult<void> never = hung.back().result();
            co_await never;
        }
        co_return std::get<PlainReply>(answer);
    }

    static PlainReply reply(int status, QByteArray body = {}, PlainHeaders headers = {}) {
        return PlainReply{status, std::move(body), std::move(headers)};
    }

    std::vector<PlainRequest> requests;
    std::deque<Answer> answers;
    Answer fallback = PlainReply{404, {}, {}};
    std::deque<async::Completer<void>> hung;
};

}  // namespace zt::testing
