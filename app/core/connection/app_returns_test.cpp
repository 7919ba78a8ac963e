// The return refresh: which lifecycle changes count, waiting for the socket, and owed refreshes.

#include "core/connection/app_returns.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "core/errors/auth_exceptions.h"
#include "libs/async/fake_clock.h"
#include "libs/async/shared_result.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using L = AppLifecycleState;

// Records each refresh reason and, while hold_ is set, parks the refresh on a gate that failHeld
// fails later, so a test can act between a refresh's start and its end.
class AppReturnsTest : public ::testing::Test {
protected:
    AppReturnsTest()
        : returns_(
              [this](QString reason) -> QCoro::Task<void> {
                  reasons_.append(reason);
                  if (hold_) {
                      auto gate = std::make_shared<async::Completer<void>>();
                      gates_.push_back(gate);
                      const async::SharedResult<void> done = gate->result();
                      co_await done;
                  }
              },
              clock_, [this](std::exception_ptr) { ++failures_; }) {}

    // Hidden for `awayMs`, then resumed.
    bool comeBack(qint64 awayMs, bool socketUp) {
        // The fake clock does not move here; the time away exists only in the two timestamps.
        const QDateTime t = clock_.now();
        returns_.lifecycleChanged(L::hidden, t, socketUp);
        return returns_.lifecycleChanged(L::resumed, t.addMSecs(awayMs), socketUp);
    }
    void failHeld(std::exception_ptr failure) {
        // The list is emptied first, so a refresh started by a failure would be parked in a fresh
        // list and not change the one being walked.
        auto gates = std::exchange(gates_, {});
        for (auto& gate : gates) {
            gate->fail(failure);
        }
    }

    async::FakeClock clock_;
    QStringList reasons_;
    bool hold_ = false;
    std::vector<std::shared_ptr<async::Completer<void>>> gates_;
    int failures_ = 0;
    // Declared last, so that it is built after the clock and the lists its callbacks use, and
    // destroyed before them.
    AppReturns returns_;
};

TEST_F(AppReturnsTest, AShortReturnWithTheSocketUpRefreshesAtOnce) {
    EXPECT_TRUE(comeBack(2000, true));
    EXPECT_EQ(reasons_, QStringList{u"back in front"_s});
}

TEST_F(AppReturnsTest, LosingAndRegainingFocusIsNoReturn) {
    const QDateTime t = clock_.now();
    EXPECT_FALSE(returns_.lifecycleChanged(L::inactive, t, true));
    // Sixty seconds is beyond kAwayLimitMs, yet nothing counts because inactive recorded no time
    // of leaving.
    EXPECT_FALSE(returns_.lifecycleChanged(L::resumed, t.addSecs(60), true));
    EXPECT_TRUE(reasons_.isEmpty());
}

TEST_F(AppReturnsTest, ReturnsWithTheSocketDownWaitForItOrForFourSeconds) {
    EXPECT_TRUE(comeBack(1000, false));
    clock_.advance(1000);
    EXPECT_TRUE(returns_.socketChanged(true));
    EXPECT_EQ(reasons_, QStringList{u"back in front; the socket is up"_s});
    EXPECT_FALSE(returns_.isWaiting());
    // Runs well past the four seconds to show that the socket's arrival cancelled the timer.
    clock_.advance(10000);
    EXPECT_EQ(reasons_.size(), 1);

    reasons_.clear();
    comeBack(1000, false);
    comeBack(1000, false);  // a second return while waiting adds nothing
    clock_.advance(3999);
    EXPECT_TRUE(reasons_.isEmpty());
    clock_.advance(1);
    EXPECT_EQ(reasons_, QStringList{u"back in front; the socket is still down"_s});
}

TEST_F(AppReturnsTest, OnlyASocketThatWasSeenBeforeRefreshesWhenItComesBack) {
    EXPECT_FALSE(returns_.socketChanged(true));  // the first connection after sign-in
    // The loss returns false but does not clear the memory of the first connection, so the next
    // one is a reconnection.
    EXPECT_FALSE(returns_.socketChanged(false));
    EXPECT_TRUE(returns_.socketChanged(true));
    EXPECT_EQ(reasons_, QStringList{u"the socket is back"_s});
    returns_.signedOut();
    EXPECT_FALSE(returns_.socketChanged(true));
}

TEST_F(AppReturnsTest, ARefreshThatHadNoNetworkForItsTokenIsMadeGoodLater) {
    hold_ = true;
    comeBack(1000, true);
    failHeld(std::make_exception_ptr(TransientAuthException(u"Unable to refresh session."_s)));
    EXPECT_TRUE(returns_.isOwed());
    EXPECT_EQ(failures_, 0);
    // From here refreshes finish at once, so the paying one leaves no new debt.
    hold_ = false;
    EXPECT_TRUE(returns_.networkBack());
    EXPECT_EQ(reasons_.last(), u"the network is back"_s);
    EXPECT_FALSE(returns_.networkBack());  // paid

    hold_ = true;
    comeBack(1000, true);
    failHeld(std::make_exception_ptr(TransientAuthException(u"x"_s)));
    hold_ = false;
    EXPECT_TRUE(returns_.socketChanged(true));  // first connection, but a refresh is owed
    EXPECT_EQ(reasons_.last(), u"the socket is back"_s);
}

TEST_F(AppReturnsTest, LateFailuresAfterSignOutAreNotOwedAndOtherFailuresPassOn) {
    hold_ = true;
    comeBack(1000, true);
    // The held refresh carries generation 0 and sign-out makes it 1, so its token failure is
    // dropped: neither owed nor passed on.
    returns_.signedOut();
    failHeld(std::make_exception_ptr(TransientAuthException(u"x"_s)));
    EXPECT_FALSE(returns_.isOwed());

    comeBack(1000, true);
    failHeld(std::make_exception_ptr(std::runtime_error("broken")));
    // The one failure counted is the runtime error of the current period, not the earlier token
    // failure.
    EXPECT_EQ(failures_, 1);
    EXPECT_FALSE(returns_.isOwed());
}

}  // namespace
}  // namespace zt
