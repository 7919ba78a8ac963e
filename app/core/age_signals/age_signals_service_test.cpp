// Age signals: the answer table of both modes over a fake store channel, the daily silent read (the
// second within a day skipped even after a failure), the first question at a calm moment, the 30-day
// re-ask of an under-18 answer in ask mode only, and the desktop's source that restores a stored
// under-18 flag and does nothing else.

#include "core/age_signals/age_signals_service.h"

#include <gtest/gtest.h>

#include "core/services/testing/stand_in_filter_test.h"
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using zt::testing::await;

constexpr qint64 kDay = 86'400'000;

// An absent `shared` leaves its key out of the map, while an absent bound is still written, as an
// empty value. The "no lower" rows therefore test an empty entry, not a missing key.
engine::EncodableValue answer(std::optional<bool> shared, std::optional<engine::EncodableValue> lower,
                              std::optional<engine::EncodableValue> upper) {
    engine::EncodableMap map;
    if (shared) {
        map.emplace(engine::EncodableValue(u"shared"_s), engine::EncodableValue(*shared));
    }
    map.emplace(engine::EncodableValue(u"lower"_s), lower.value_or(engine::EncodableValue()));
    map.emplace(engine::EncodableValue(u"upper"_s), upper.value_or(engine::EncodableValue()));
    return engine::EncodableValue(std::move(map));
}
engine::EncodableValue n(int value) {
    return engine::EncodableValue(value);
}

TEST(AgeSignalAnswers, AskAndReadModesReadTheBoundsTheirOwnWay) {
    using S = StoreAgeSignal;
    // The two modes part on two rows. An empty lower bound with upper 12, and the range 16 to 18,
    // are under 18 when the person was asked but `none` in a silent read.
    const struct {
        const char* name;
        engine::EncodableValue value;
        S ask;
        S read;
    } cases[] = {
        {"no lower, upper 12", answer(true, std::nullopt, n(12)), S::under18, S::none},
        {"16 to 17", answer(true, n(16), n(17)), S::under18, S::under18},
        {"16 to 18", answer(true, n(16), n(18)), S::under18, S::none},
        {"16, no upper", answer(true, n(16), std::nullopt), S::none, S::none},
        {"18 up", answer(true, n(18), std::nullopt), S::adult, S::adult},
        {"not shared", answer(false, n(18), n(30)), S::none, S::none},
        {"shared missing", answer(std::nullopt, n(10), n(12)), S::none, S::none},
        {"lower not an integer", answer(true, engine::EncodableValue(u"16"_s), n(17)), S::none, S::none},
        {"upper a fraction", answer(true, n(13), engine::EncodableValue(15.5)), S::none, S::none},
        {"no answer", engine::EncodableValue(), S::none, S::none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChannelAgeSignals::signalFrom(c.value, true), c.ask) << c.name;
        EXPECT_EQ(ChannelAgeSignals::signalFrom(c.value, false), c.read) << c.name;
    }
}

// Joins a real `ChannelAgeSignals` to a fake store: the service talks to the `app()` end of
// `link_` and the handler answers on the `platform()` end. Each method that arrives is logged in
// `calls_`, so a test can tell a silent read from a question.
class AgeSignalsTest : public testing::StandInFilterTest {
protected:
    void SetUp() override {
        StandInFilterTest::SetUp();
        // A fatal assertion in the base set-up only leaves that function, so this stops before
        // `filter_` is used half prepared.
        if (HasFatalFailure()) {
            return;
        }
        testing::await(filter_->useAccount(u"token-1"_s));
        native_.setMethodCallHandler([this](const engine::MethodCall& call, engine::MethodResult result) {
            calls_.append(call.method);
            if (failNext_) {
                // Cleared before answering, so exactly one call fails and the next one gets
                // `store_`.
                failNext_ = false;
                result.error(u"E"_s, u"store down"_s);
                return;
            }
            result.success(store_);
        });
    }
    // Replaces and destroys the previous service, so a reference from an earlier call must not be
    // used afterwards. Preferences and clock carry over, but flags held in memory start afresh.
    // The hook reads `calm_` when called, so a test may change it after this.
    AgeSignalsService& make(bool asksUser) {
        service_ = std::make_unique<AgeSignalsService>(
            *preferences_, *filter_, std::make_unique<ChannelAgeSignals>(&link_.app(), asksUser), clock_,
            [this] { return calm_; });
        return *service_;
    }

    engine::MessengerLink link_;
    engine::MethodChannel native_{&link_.platform(), ChannelAgeSignals::kChannel};
    std::unique_ptr<AgeSignalsService> service_;
    engine::EncodableValue store_ = answer(true, n(13), n(17));
    QStringList calls_;
    bool failNext_ = false;
    bool calm_ = true;
};

TEST_F(AgeSignalsTest, TheSilentReadRunsOnceADayAndRecordsWhatItReads) {
    AgeSignalsService& ages = make(false);
    failNext_ = true;
    await(ages.refresh());
    EXPECT_EQ(calls_, QStringList{u"read"_s});
    EXPECT_FALSE(filter_->storeUnder18());
    // One millisecond short of a day after the failed attempt. The next step adds that
    // millisecond, and at exactly 86,400,000 ms the read is due again.
    clock_.setNowMs(clock_.nowMs() + kDay - 1);
    await(ages.refresh());  // skipped, even though the first read failed
    EXPECT_EQ(calls_.size(), 1);
    clock_.setNowMs(clock_.nowMs() + 1);
    await(ages.refresh());
    EXPECT_EQ(calls_.size(), 2);
    EXPECT_TRUE(filter_->storeUnder18());
    EXPECT_EQ(preferences_->getBool(AgeSignalsService::kUnder18Key), true);
    EXPECT_EQ(preferences_->getInt(AgeSignalsService::kAnsweredAtKey), clock_.nowMs());
}

TEST_F(AgeSignalsTest, AskModeNeverReadsSilentlyAndAsksOnceAtACalmMoment) {
    AgeSignalsService& ages = make(true);
    await(ages.refresh());
    EXPECT_TRUE(calls_.isEmpty());
    // A refused moment must not use up the question: the same service asks as soon as `calm_` is
    // true.
    calm_ = false;
    await(ages.moment());
    EXPECT_TRUE(calls_.isEmpty());
    calm_ = true;
    // These bounds mean under 18 only in ask mode, so the flag set below also shows which reading
    // was applied.
    store_ = answer(true, std::nullopt, n(12));
    await(ages.moment());
    EXPECT_EQ(calls_, QStringList{u"ask"_s});
    EXPECT_TRUE(filter_->storeUnder18());
    EXPECT_EQ(preferences_->getInt(AgeSignalsService::kAskedAtKey), clock_.nowMs());
}

TEST_F(AgeSignalsTest, AnUnder18AnswerIsAskedAgainAfterThirtyDaysInAskModeOnly) {
    // The first two rows stand on either side of the limit: 30 times 86,400,000 is 2,592,000,000
    // ms, the value of `kAskAgainMs`, and one millisecond less is too early.
    const struct {
        bool asksUser;
        bool under18;
        qint64 after;
        bool askedAgain;
    } cases[] = {
        {true, true, 30 * kDay - 1, false},
        {true, true, 30 * kDay, true},
        {true, false, 90 * kDay, false},  // an adult answer is never asked again
        {false, true, 90 * kDay, false},  // read mode reads instead
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        // With the asked time already stored, a question in a row can only be a repeat, not the
        // first one.
        preferences_->setInt(AgeSignalsService::kAskedAtKey, clock_.nowMs());
        preferences_->setInt(AgeSignalsService::kAnsweredAtKey, clock_.nowMs());
        preferences_->setBool(AgeSignalsService::kUnder18Key, c.under18);
        AgeSignalsService& ages = make(c.asksUser);
        const qint64 start = clock_.nowMs();
        clock_.setNowMs(start + c.after);
        calls_.clear();
        await(ages.moment());
        // Looks only for "ask", so a "read" in the log would not fail the read-mode row.
        EXPECT_EQ(calls_.contains(u"ask"_s), c.askedAgain);
        // Puts the shared clock back, so that the next row measures its delay from the same start.
        clock_.setNowMs(start);
    }
}

TEST_F(AgeSignalsTest, TheDesktopSourceOnlyRestoresAStoredFlag) {
    // The hook always agrees, so the silence checked below comes from the source and not from an
    // unsuitable moment.
    service_ = std::make_unique<AgeSignalsService>(
        *preferences_, *filter_, AgeSignalsPlatform::forThisDevice(), clock_, [] { return true; });
    service_->init();
    EXPECT_FALSE(filter_->storeUnder18());
    await(service_->refresh());
    await(service_->moment());
    EXPECT_TRUE(calls_.isEmpty());
    // `refresh` leaves no attempt time behind, so it stops before the daily limit comes into play.
    EXPECT_FALSE(preferences_->getInt(AgeSignalsService::kReadTriedAtKey).has_value());

    preferences_->setBool(AgeSignalsService::kUnder18Key, true);
    // A second `init` on the same service reads the preferences again and picks up the flag
    // written just above.
    service_->init();
    EXPECT_TRUE(filter_->storeUnder18());
    EXPECT_TRUE(filter_->enabled());
}

}  // namespace
}  // namespace zt
