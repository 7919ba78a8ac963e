/*
 * Checks how PreferencesRead shares, keeps and drops the answers to reads of one address. Each
 * test passes in requests made by a hand-driven Server, so it decides when an answer arrives and
 * counts how many requests really started. The fixture clears the static state of PreferencesRead
 * and lends it a fake clock, which makes the ten-second limit testable without waiting. The later
 * tests run a write beside a read, with a second Server for the writes so the two counts stay
 * apart.
 */
#include "core/services/preferences_read.h"

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>

#include "libs/async/fake_clock.h"
#include "libs/async/shared_result.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using testing::await;
using testing::failsWith;

// No request goes to this address: Server ignores it, and it serves only to name the entry in
// PreferencesRead.
const QString kAddress = QStringLiteral("https://profile.example/profile/preferences");

// Counts requests and lets the test answer each one when it likes.
struct Server {
    int requests = 0;
    // Unanswered requests in the order they started; answer() and fail() settle the oldest one
    // first.
    std::deque<async::Completer<HttpResponse>> pending;

    // Counting happens when the returned function is called, not here, so a get() that joins a
    // running read leaves the count alone. The function holds a pointer to this Server, which must
    // outlive it.
    PreferencesRead::Request request() {
        return [this]() -> QCoro::Task<HttpResponse> {
            ++requests;
            pending.emplace_back();
            return pending.back().result().task();
        };
    }
    void answer(int status, const QString& body = {}) {
        ASSERT_FALSE(pending.empty());
        auto next = std::move(pending.front());
        pending.pop_front();
        next.complete(HttpResponse{status, body, {}});
    }
    void fail() {
        ASSERT_FALSE(pending.empty());
        auto next = std::move(pending.front());
        pending.pop_front();
        next.fail(std::make_exception_ptr(std::runtime_error("connection lost")));
    }
};

class PreferencesReadTest : public ::testing::Test {
protected:
    void SetUp() override {
        PreferencesRead::reset();
        PreferencesRead::setClock(&clock);
    }
    void TearDown() override {
        PreferencesRead::reset();
        // The clock is a member of the fixture and dies with it, so the static pointer is cleared
        // first.
        PreferencesRead::setClock(nullptr);
    }
    async::FakeClock clock;
    Server server;
};

TEST_F(PreferencesReadTest, JoinedReadsSendOneRequest) {
    auto first = PreferencesRead::get(kAddress, server.request());
    auto second = PreferencesRead::get(kAddress, server.request());
    EXPECT_EQ(server.requests, 1);
    server.answer(200, QStringLiteral("{\"a\":1}"));
    EXPECT_EQ(await(std::move(first)).body, QStringLiteral("{\"a\":1}"));
    EXPECT_EQ(await(std::move(second)).body, QStringLiteral("{\"a\":1}"));
}

TEST_F(PreferencesReadTest, ReusesAnAnswerForJustUnderTenSeconds) {
    auto read = PreferencesRead::get(kAddress, server.request());
    server.answer(200, QStringLiteral("v1"));
    await(std::move(read));

    // 9,900 ms after the answer is still inside the limit; the further 100 ms below make 10,000,
    // which already counts as too old.
    clock.advance(9900);
    EXPECT_EQ(await(PreferencesRead::get(kAddress, server.request())).body, QStringLiteral("v1"));
    EXPECT_EQ(server.requests, 1);

    clock.advance(100);  // 10 s after the answer
    auto fresh = PreferencesRead::get(kAddress, server.request());
    EXPECT_EQ(server.requests, 2);
    server.answer(200, QStringLiteral("v2"));
    EXPECT_EQ(await(std::move(fresh)).body, QStringLiteral("v2"));
}

TEST_F(PreferencesReadTest, NonOkAnswersAndFailuresAreNotKept) {
    auto read = PreferencesRead::get(kAddress, server.request());
    server.answer(500);
    EXPECT_EQ(await(std::move(read)).statusCode, 500);  // handed to the caller as it is
    EXPECT_FALSE(PreferencesRead::has(kAddress));

    auto first = PreferencesRead::get(kAddress, server.request());
    auto joined = PreferencesRead::get(kAddress, server.request());
    // One request for the 500 above plus one shared by these two reads; a kept 500 would have left
    // the count at 1.
    EXPECT_EQ(server.requests, 2);
    server.fail();
    EXPECT_TRUE(failsWith<std::runtime_error>(std::move(first)));
    EXPECT_TRUE(failsWith<std::runtime_error>(std::move(joined)));
    EXPECT_FALSE(PreferencesRead::has(kAddress));

    auto again = PreferencesRead::get(kAddress, server.request());
    EXPECT_EQ(server.requests, 3);
    server.answer(200);
    await(std::move(again));
}

TEST_F(PreferencesReadTest, AWriteDuringAReadForcesTheNextFetch) {
    Server writes;
    auto read = PreferencesRead::get(kAddress, server.request());
    auto write = PreferencesRead::write(kAddress, writes.request());
    EXPECT_EQ(writes.requests, 1);
    // This 200 would normally be reused, but a write overlapped it and the text may predate the
    // change.
    server.answer(200, QStringLiteral("before the write"));
    await(std::move(read));
    writes.answer(200);
    await(std::move(write));

    auto next = PreferencesRead::get(kAddress, server.request());
    EXPECT_EQ(server.requests, 2);
    server.answer(200, QStringLiteral("after"));
    EXPECT_EQ(await(std::move(next)).body, QStringLiteral("after"));

    // A read started while a write runs is dropped when the write ends, even when the write fails.
    auto failingWrite = PreferencesRead::write(kAddress, writes.request());
    auto during = PreferencesRead::get(kAddress, server.request());
    server.answer(200);
    await(std::move(during));
    EXPECT_TRUE(PreferencesRead::has(kAddress));
    writes.fail();
    EXPECT_TRUE(failsWith<std::runtime_error>(std::move(failingWrite)));
    EXPECT_FALSE(PreferencesRead::has(kAddress));
}

TEST_F(PreferencesReadTest, ALateAnswerOfAReplacedReadLeavesTheNewerEntry) {
    Server writes;
    auto old = PreferencesRead::get(kAddress, server.request());
    auto write = PreferencesRead::write(kAddress, writes.request());
    auto newer = PreferencesRead::get(kAddress, server.request());
    EXPECT_EQ(server.requests, 2);
    // Requests are settled oldest first, so this reaches the read that the write had replaced. Its
    // 500 must not remove the entry of the newer read, which is still unanswered yet already makes
    // has() true.
    server.answer(500);  // the old read
    await(std::move(old));
    EXPECT_TRUE(PreferencesRead::has(kAddress));
    auto joined = PreferencesRead::get(kAddress, server.request());
    EXPECT_EQ(server.requests, 2);  // joins the newer read
    server.answer(200, QStringLiteral("new"));
    EXPECT_EQ(await(std::move(newer)).body, QStringLiteral("new"));
    EXPECT_EQ(await(std::move(joined)).body, QStringLiteral("new"));
    writes.answer(200);
    await(std::move(write));
}

}  // namespace
}  // namespace zt
