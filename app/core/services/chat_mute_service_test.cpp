// Mutes over a fake request interface on a fake clock: the local end and the service's, rollback,
// overlapping changes of one chat answered out of order (only the latest change decides), the expiry
// timer (one second after the earliest end, never for a mute without end, also weeks
// ahead), the saved form and the 30 s rule of server merges.

#include "core/services/chat_mute_service.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTemporaryDir>

#include "core/errors/app_exception.h"
#include "core/services/testing/held_gate.h"
#include "core/storage/account_prefs.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::started;

// Each call takes its outcome before it waits at the gate, so outcomes follow the order in which
// requests were made even when the answers are let out in another order.
class FakeMuteApi : public ChatMuteApi {
public:
    QCoro::Task<std::optional<QDateTime>> mute(QString chatId, MuteDuration duration) override {
        calls.append(u"mute "_s + chatId + u" "_s + muteDurationWire(duration));
        const bool fail = outcomes.isEmpty() ? failing : outcomes.takeFirst();
        co_await gate.pass();
        if (fail) {
            throw Exception::http(500, u"PUT mute 500"_s);
        }
        // `until` is read after the gate opens, so a held request answers with the value set by
        // then, not with the one at the time of the call.
        const std::optional<QDateTime> answer = until;  // a copy: GCC 12 moves from a returned member
        co_return answer;
    }
    QCoro::Task<> unmute(QString chatId) override {
        calls.append(u"unmute "_s + chatId);
        const bool fail = outcomes.isEmpty() ? failing : outcomes.takeFirst();
        co_await gate.pass();
        if (fail) {
            throw Exception::http(500, u"DELETE mute 500"_s);
        }
    }

    QStringList calls;
    testing::HeldGate gate;
    bool failing = false;
    QList<bool> outcomes;  // per call in the order made (true: that call fails); then `failing`
    std::optional<QDateTime> until;
};

// Builds an entry as a server list would carry it; without a time it says that the chat is not
// muted.
Chat chatMutedUntil(const QString& id, std::optional<QDateTime> until) {
    Chat c;
    c.id = id;
    c.mutedUntil = until;
    return c;
}

// The signed-in id is stored before `make`, because the service adopts the account in its
// constructor. Preferences and clock outlive `make`, so calling it again acts like an app restart
// on the same saved data.
class ChatMuteTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(u"prefs.json"_s));
        prefs_->setString(QString::fromLatin1(AccountPrefs::kSignedInKey), u"me"_s);
        make();
    }
    // The service owns the fake, so `api_` is only a view that each call replaces. The signal is
    // connected after construction, so restoring is not counted. `changes_` is not set back; tests
    // compare it with an earlier reading.
    void make() {
        auto api = std::make_unique<FakeMuteApi>();
        api_ = api.get();
        mutes_ = std::make_unique<ChatMuteService>(std::move(api), *prefs_, &clock_);
        QObject::connect(mutes_.get(), &ChatMuteService::mutesChanged, [this] { ++changes_; });
    }
    void mute(const QString& id, MuteDuration duration) {
        testing::await(mutes_->mute(id, duration, false, u"hold_menu"_s));
    }
    // Counts from the fake clock at the moment of the call, so the same argument gives a later end
    // once the clock has advanced.
    QDateTime in(qint64 ms) const { return QDateTime::fromMSecsSinceEpoch(clock_.nowMs() + ms); }
    QSet<QString> muted() const { return mutes_->mutedIds(); }

    QTemporaryDir dir_;
    async::FakeClock clock_;
    std::unique_ptr<prefs::Preferences> prefs_;
    // Declared after the clock and the preferences so that it is destroyed before them; the
    // service keeps references to both.
    std::unique_ptr<ChatMuteService> mutes_;
    FakeMuteApi* api_ = nullptr;
    int changes_ = 0;
};

TEST_F(ChatMuteTest, EightHoursShowsAtOnceAndTheServiceEndReplacesIt) {
    api_->gate.hold = true;
    // One hour, not the eight that were asked for, so the check after the release passes only if
    // the service's end replaced the local one.
    api_->until = QDateTime::fromSecsSinceEpoch(clock_.nowMs() / 1000 + 3600);
    auto pending = started(mutes_->mute(u"c1"_s, MuteDuration::eightHours, true, u"settings"_s));
    // The request is still held here, so this can only be the local end: 8 x 3,600,000 ms from
    // now.
    EXPECT_EQ(mutes_->mutedUntil(u"c1"_s), in(28'800'000));
    EXPECT_EQ(api_->calls, QStringList{u"mute c1 8h"_s});
    api_->gate.releaseAll();
    ASSERT_TRUE(pending->done);
    EXPECT_EQ(mutes_->mutedUntil(u"c1"_s), api_->until);

    // Without "muted_until" the local end is computed again when the answer arrives.
    api_->until.reset();
    api_->gate.hold = true;
    pending = started(mutes_->mute(u"c2"_s, MuteDuration::week, false, u"settings"_s));
    // The answer comes 5 s after the change. `in` below counts from the advanced clock, so a week
    // kept from the start of the change would be 5 s too early.
    clock_.advance(5'000);
    api_->gate.releaseAll();
    EXPECT_EQ(mutes_->mutedUntil(u"c2"_s), in(604'800'000));
}

TEST_F(ChatMuteTest, AFailedMuteOrUnmuteRestoresTheEndAndBothAlwaysSend) {
    mute(u"c1"_s, MuteDuration::week);
    const std::optional<QDateTime> end = mutes_->mutedUntil(u"c1"_s);
    api_->failing = true;
    EXPECT_TRUE(testing::failsWith<Exception>(mutes_->unmute(u"c1"_s, false, u"hold_menu"_s)));
    // The unmute had removed the end at once; the refusal must bring back exactly the week that
    // was set before.
    EXPECT_EQ(mutes_->mutedUntil(u"c1"_s), end);
    EXPECT_TRUE(testing::failsWith<Exception>(mutes_->mute(u"c2"_s, MuteDuration::always, false, u"x"_s)));
    // This chat had no end before the failed mute, so rolling back means having none again.
    EXPECT_FALSE(mutes_->isMuted(u"c2"_s));

    api_->failing = false;
    api_->calls.clear();
    // The chat was never muted, yet the request must go out, because the device's state may differ
    // from the service's.
    testing::await(mutes_->unmute(u"c9"_s, false, u"hold_menu"_s));
    EXPECT_EQ(api_->calls, QStringList{u"unmute c9"_s});
}

TEST_F(ChatMuteTest, OverlappingChangesAnsweredOutOfOrderKeepTheLatestChange) {
    // c1 is muted for a week; then a mute for 8 hours (first) and an unmute (second) overlap.
    enum class End { none, week, eightHours };
    struct Case {
        const char* name;
        bool firstFails;
        bool secondFails;
        bool firstAnswersLast;
        End end;
    };
    // In the third case the 8 hour mute is confirmed first, so the refused unmute falls back to 8
    // hours and not to the week from before both changes. When both fail nothing new was
    // confirmed, and the week returns.
    const Case cases[] = {
        {"the earlier fails after the later succeeded", true, false, true, End::none},
        {"the earlier succeeds after the later succeeded", false, false, true, End::none},
        {"the later fails after the earlier succeeded", false, true, false, End::eightHours},
        {"both fail, the earlier last", true, true, true, End::week},
        {"both fail, the later last", true, true, false, End::week},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        // `make` restores what the previous case saved; this mute gives every case the same start.
        // It must finish before `outcomes` is filled, or it would use up the first entry.
        mute(u"c1"_s, MuteDuration::week);
        const std::optional<QDateTime> week = mutes_->mutedUntil(u"c1"_s);
        api_->gate.hold = true;
        api_->outcomes = {c.firstFails, c.secondFails};
        auto first = started(mutes_->mute(u"c1"_s, MuteDuration::eightHours, false, u"hold_menu"_s));
        // The clock stands still and the service names no end, so a confirmed mute arrives at this
        // same local end.
        const std::optional<QDateTime> eightHours = mutes_->mutedUntil(u"c1"_s);
        auto second = started(mutes_->unmute(u"c1"_s, false, u"hold_menu"_s));
        // Letting the newest waiter go first answers the unmute before the mute; `releaseAll` then
        // finishes the mute.
        if (c.firstAnswersLast) {
            api_->gate.releaseNewest();
        }
        api_->gate.releaseAll();
        ASSERT_TRUE(first->done && second->done);
        const std::optional<QDateTime> expected = c.end == End::week         ? week
                                                  : c.end == End::eightHours ? eightHours
                                                                             : std::nullopt;
        EXPECT_EQ(mutes_->mutedUntil(u"c1"_s), expected);
        // The 30 s guard keeps what the changes left against an older server list.
        mutes_->applyServer({chatMutedUntil(u"c1"_s, expected ? std::nullopt : week)});
        // The list said the opposite of the expected result, no end where a mute stands and the
        // week where none does, so a merge that took it would show here.
        EXPECT_EQ(mutes_->mutedUntil(u"c1"_s), expected);
        api_->gate.hold = false;
    }
}

TEST_F(ChatMuteTest, MutesEndOneSecondAfterTheirEndAndForeverNeverArms) {
    api_->until = in(3'600'000);
    mute(u"soon"_s, MuteDuration::eightHours);
    api_->until.reset();
    mute(u"forever"_s, MuteDuration::always);
    EXPECT_TRUE(ChatMuteService::isAlways(*mutes_->mutedUntil(u"forever"_s)));
    EXPECT_EQ(muted(), (QSet<QString>{u"soon"_s, u"forever"_s}));

    clock_.advance(3'600'000);
    EXPECT_FALSE(mutes_->isMuted(u"soon"_s));  // an end equal to now is over
    EXPECT_TRUE(muted().contains(u"soon"_s));  // the set changes with the next publish
    const int before = changes_;
    // The end passed 999 ms ago; the timer is due at 1,000 ms, so the set must not have changed
    // yet.
    clock_.advance(999);
    EXPECT_TRUE(muted().contains(u"soon"_s));
    clock_.advance(1);
    EXPECT_EQ(muted(), QSet<QString>{u"forever"_s});
    EXPECT_EQ(changes_, before + 1);

    // Nothing else is armed: a year later the permanent mute still stands and nothing fired.
    clock_.advance(365LL * 24 * 3'600'000);
    EXPECT_EQ(changes_, before + 1);
    EXPECT_TRUE(mutes_->isMuted(u"forever"_s));
}

TEST_F(ChatMuteTest, AMuteSixtyDaysAheadStillExpires) {
    // 5,184,000,000 ms is more than a 32-bit int holds (2,147,483,647), so the wait does not fit
    // one int interval. The LL suffix makes the multiplication 64-bit.
    const qint64 sixtyDays = 60LL * 24 * 3'600'000;
    api_->until = in(sixtyDays);
    mute(u"c1"_s, MuteDuration::week);
    clock_.advance(sixtyDays);
    EXPECT_TRUE(muted().contains(u"c1"_s));
    clock_.advance(1'000);
    EXPECT_TRUE(muted().isEmpty());
}

TEST_F(ChatMuteTest, OnlyFutureEndsAreSavedAndABrokenSaveRestoresNothing) {
    api_->until = in(10'000);
    mute(u"short"_s, MuteDuration::eightHours);
    api_->until.reset();
    mute(u"long"_s, MuteDuration::week);
    clock_.advance(20'000);
    // "short" ended 10 s ago; this change writes the saved form again and must leave it out.
    mute(u"third"_s, MuteDuration::always);
    const QJsonObject saved =
        QJsonDocument::fromJson(prefs_->getString(ChatMuteService::storageKey(u"me"_s))->toUtf8()).object();
    // `keys` returns the names in sorted order, so the list can be compared directly.
    EXPECT_EQ(saved.keys(), (QStringList{u"long"_s, u"third"_s}));
    EXPECT_EQ(saved.value("third"_L1).toInteger(), ChatMuteService::kAlwaysUntilMs / 1000);

    make();
    EXPECT_EQ(muted(), (QSet<QString>{u"long"_s, u"third"_s}));

    // The text breaks off after a complete entry whose end is far ahead, so a reader that kept the
    // readable part would wrongly show "long" as muted.
    prefs_->setString(ChatMuteService::storageKey(u"me"_s), u"{\"long\": 99999999999,"_s);
    make();
    EXPECT_TRUE(muted().isEmpty());
}

TEST_F(ChatMuteTest, ServerListsWinOnlyOnceTheLocalChangeIsThirtySecondsOld) {
    mute(u"c1"_s, MuteDuration::week);
    testing::await(mutes_->unmute(u"c1"_s, false, u"hold_menu"_s));
    const QList<Chat> stillMuted{chatMutedUntil(u"c1"_s, in(86'400'000))};
    // One millisecond short of 30 s after the unmute, the local change still wins; at exactly
    // 30,000 ms the list does.
    clock_.advance(29'999);
    mutes_->applyServer(stillMuted);
    EXPECT_FALSE(mutes_->isMuted(u"c1"_s));
    clock_.advance(1);
    mutes_->applyServer(stillMuted);
    EXPECT_TRUE(mutes_->isMuted(u"c1"_s));

    mutes_->applyServer({chatMutedUntil(u"c2"_s, in(1'000))});
    EXPECT_TRUE(mutes_->isMuted(u"c1"_s));  // chats missing from the list are left alone
    // Taken at once, although the list above had just muted the chat: a merge does not count as a
    // change made on this device.
    mutes_->applyServer({chatMutedUntil(u"c1"_s, std::nullopt)});
    EXPECT_FALSE(mutes_->isMuted(u"c1"_s));
}

TEST_F(ChatMuteTest, ResetEmptiesTheSetAndStopsTheTimer) {
    api_->until = in(5'000);
    mute(u"c1"_s, MuteDuration::eightHours);
    mutes_->reset();
    EXPECT_TRUE(muted().isEmpty());
    // Read after `reset`, which itself empties the set and signals. The old timer would have been
    // due at 6,000 ms, within the 10,000 ms that follow.
    const int before = changes_;
    clock_.advance(10'000);
    EXPECT_EQ(changes_, before);
    mutes_->signedIn(u"me"_s);
    EXPECT_TRUE(muted().isEmpty());  // the saved end passed meanwhile
}

}  // namespace
}  // namespace zt
