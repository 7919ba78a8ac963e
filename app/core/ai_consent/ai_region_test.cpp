// The AI region with injected device signals and zone lookups: the table of countries and zones
// (exact codes, the zone read only for a Chinese account, a failing lookup), the stored answer at
// start and after a check, and one shared check in flight.

#include "core/ai_consent/ai_region.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <stdexcept>

#include "core/platform/device_signals.h"
#include "libs/async/shared_result.h"
#include "libs/prefs/preferences.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Answers with the facts a test sets and counts the reads. With a `gate` set, a read stays
// suspended until the test completes it, which keeps a check in flight for as long as needed.
class ScriptedSignals : public DeviceSignals {
public:
    QCoro::Task<DeviceFacts> read() override {
        ++reads;
        if (gate) {
            const async::SharedResult<void> open = gate->result();
            co_await open;
        }
        // Copied after the wait, so the answer reflects the facts as they stand when the gate
        // opens.
        const DeviceFacts answer = facts;
        co_return answer;
    }
    DeviceFacts facts;
    int reads = 0;
    std::shared_ptr<async::Completer<void>> gate;
};

// A null pointer becomes an absent value, not an empty string, so `nullptr` in the table means
// that no country is known.
std::optional<QString> text(const char* value) {
    return value ? std::optional<QString>(QString::fromUtf8(value)) : std::nullopt;
}

// `dir_` is declared before `preferences_` because the store's path comes from it, and it is also
// destroyed after the store.
class AiRegionTest : public ::testing::Test {
protected:
    QTemporaryDir dir_;
    prefs::Preferences preferences_{dir_.filePath(u"prefs.json"_s)};
    std::shared_ptr<ScriptedSignals> signals_ = std::make_shared<ScriptedSignals>();
};

TEST_F(AiRegionTest, BlocksOnlyAChineseAccountInChina) {
    const struct {
        const char* home;
        const char* network;
        const char* zone;  // "!" makes the lookup throw
        bool blocked;
        bool zoneRead;
    } cases[] = {
        {"CN", "CHN", "Europe/Paris", true, true},
        {"CHN", nullptr, "Asia/Urumqi", true, true},
        {"CHN", nullptr, "Asia/Hong_Kong", false, true},
        {"CHN", nullptr, "!", false, true},
        {"CN", nullptr, "PRC", true, true},
        {"cn", "CN", "Asia/Shanghai", false, false},  // codes are exact
        {"US", "CN", "Asia/Shanghai", false, false},  // no zone lookup for another account
        {nullptr, nullptr, "Asia/Shanghai", false, false},
    };
    for (const auto& c : cases) {
        int zoneReads = 0;
        signals_->facts = DeviceFacts{};
        signals_->facts.homeCountry = text(c.home);
        signals_->facts.networkCountry = text(c.network);
        // The cases share one store, so each region starts from the answer of the row before. The
        // second row leaves true behind, and the third must turn it back to false.
        AiRegion region(preferences_, signals_, [&zoneReads, zone = QString::fromUtf8(c.zone)]() {
            ++zoneReads;
            if (zone == u"!"_s) {
                throw std::runtime_error("no zone");
            }
            return std::optional<QString>(zone);
        });
        testing::await(region.check());
        const std::string label =
            std::string(c.home ? c.home : "-") + "/" + (c.network ? c.network : "-") + "/" + c.zone;
        EXPECT_EQ(region.blocked(), c.blocked) << label;
        EXPECT_EQ(zoneReads > 0, c.zoneRead) << label;
        // The stored value is an optional, so a key that was never written fails here even where
        // false is expected.
        EXPECT_EQ(preferences_.getBool(u"ai_region_blocked"_s), c.blocked) << label;
    }
}

TEST_F(AiRegionTest, TheStoredAnswerHoldsUntilACheckAnswersOtherwise) {
    preferences_.setBool(u"ai_region_blocked"_s, true);
    AiRegion region(preferences_, signals_, [] { return std::optional<QString>(); });
    EXPECT_TRUE(region.blocked());
    int changes = 0;
    QObject::connect(&region.regionBlocked(), &BoolNotifier::valueChanged, [&changes] { ++changes; });
    testing::await(region.check());  // the desktop's facts carry no countries
    EXPECT_FALSE(region.blocked());
    // The listener was connected after the constructor loaded true, so the one change counted is
    // the check's move from true to false.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(preferences_.getBool(u"ai_region_blocked"_s), false);
}

TEST_F(AiRegionTest, CallersShareTheCheckInFlight) {
    signals_->gate = std::make_shared<async::Completer<void>>();
    AiRegion region(preferences_, signals_, [] { return std::optional<QString>(); });
    QCoro::Task<void> first = region.check();
    QCoro::Task<void> second = region.check();
    // The first call has read the signals and waits at the gate, and the second joined that run
    // without a read of its own.
    EXPECT_EQ(signals_->reads, 1);
    signals_->gate->complete();
    testing::await(std::move(first));
    testing::await(std::move(second));
    signals_->gate.reset();
    testing::await(region.check());
    // A second read shows that the finished run was forgotten and not handed out again.
    EXPECT_EQ(signals_->reads, 2);
}

// No test here registers a region, so `current()` falls back to its static never-blocking
// instance.
TEST(AiRegionNever, NeverBlocksAndNeedsNoStore) {
    std::unique_ptr<AiRegion> never = AiRegion::never();
    testing::await(never->check());
    EXPECT_FALSE(never->blocked());
    EXPECT_FALSE(AiRegion::current().blocked());
}

}  // namespace
}  // namespace zt
