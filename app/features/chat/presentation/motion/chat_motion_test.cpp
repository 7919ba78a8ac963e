// ChatMotion on a fake clock: which observed messages enter and how (the first batch and older pages, the
// 30 s rule, scrolled up, `still`, own temporary and confirmed messages, typing take-overs, AI presences),
// how long entrances live, that frames come only while something moves, and the typing presences' life
// (grace, fade, renewal, own typing, AI versus people, typing as a character).

#include "features/chat/presentation/motion/chat_motion.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "features/chat/presentation/motion/flight_registry.h"
#include "libs/async/fake_clock.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

const QDateTime kT0(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);

Message message(const QString& id, const QString& userId, qint64 msFromT0, const QString& content = {}) {
    Message m;
    m.messageId = id;
    m.chatId = u"c1"_s;
    m.userId = userId;
    m.content = content.isEmpty() ? u"text "_s + id : content;
    m.createdAt = kT0.addMSecs(msFromT0);
    return m;
}

Message line(const QString& id, qint64 msFromT0) {
    Message m = message(id, u"system"_s, msFromT0);
    m.messageType = MessageType::system;
    return m;
}

class ChatMotionTest : public ::testing::Test {
protected:
    ChatMotionTest() {
        QObject::connect(&motion_, &ChatMotion::changed, [this] { ++notifications_; });
        QObject::connect(&motion_, &ChatMotion::frame, [this] { ++frames_; });
    }

    // The history on screen when the chat opens: three lines, the newest at T0.
    void open() {
        history_ = {message(u"h1"_s, u"bob"_s, -120'000), message(u"h2"_s, u"me"_s, -60'000),
                    message(u"h3"_s, u"bob"_s, 0)};
        motion_.observe(history_, u"me"_s);
    }

    // The history followed by `arrived`.
    void arrive(const QList<Message>& arrived) {
        history_ += arrived;
        motion_.observe(history_, u"me"_s);
    }

    std::optional<EntranceKind> kindOf(const QString& key) const {
        const auto e = motion_.entranceFor(key);
        return e ? std::optional<EntranceKind>(e->kind) : std::nullopt;
    }

    void typing(const QMap<QString, QString>& users, const QMap<QString, QString>& as = {}) {
        motion_.setPeopleTyping(users, as, u"me"_s);
    }

    async::FakeClock clock_;
    ChatMotion motion_{clock_};
    QList<Message> history_;
    int notifications_ = 0;
    int frames_ = 0;
};

TEST_F(ChatMotionTest, FirstBatchAndOlderPagesNeverEnter) {
    open();
    for (const Message& m : history_) {
        EXPECT_FALSE(motion_.entranceFor(m.messageId)) << m.messageId.toStdString();
    }
    // An older page arrives in front: older than the baseline, nothing enters.
    QList<Message> page = {message(u"o1"_s, u"bob"_s, -900'000), line(u"o2"_s, -800'000)};
    motion_.observe(page + history_, u"me"_s);
    EXPECT_FALSE(motion_.entranceFor(u"o1"_s));
    EXPECT_FALSE(motion_.entranceFor(u"o2"_s));
    EXPECT_FALSE(motion_.isMoving());
    EXPECT_EQ(clock_.armedTimerCount(), 0);
}

TEST_F(ChatMotionTest, ConfirmedMessagesEnterOnlyWithinThirtySecondsOfTheNewest) {
    open();
    arrive({message(u"n1"_s, u"bob"_s, 60'000)});  // the newest is now T0 + 60 s
    EXPECT_EQ(kindOf(u"n1"_s), EntranceKind::received);
    struct Case {
        const char* id;
        qint64 msFromT0;
        bool enters;
    } cases[] = {
        {"at30s", 30'000, true},       // exactly 30 s older than the newest
        {"at30001ms", 29'999, false},  // 30.001 s older
        {"line30s", 30'000, true},     // lines follow the same rule
        {"line30001ms", 29'999, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const QString id = QString::fromLatin1(c.id);
        arrive({id.startsWith(u"line"_s) ? line(id, c.msFromT0) : message(id, u"alice"_s, c.msFromT0)});
        EXPECT_EQ(motion_.entranceFor(id).has_value(), c.enters);
    }
    EXPECT_EQ(kindOf(u"line30s"_s), EntranceKind::line);
}

TEST_F(ChatMotionTest, ScrolledUpNothingEntersButTheTypistsRowGoes) {
    open();
    typing({{u"bob"_s, u"Bob"_s}});
    ASSERT_EQ(motion_.typing().size(), 1);
    motion_.setAtBottom(false);
    const int before = notifications_;
    arrive({message(u"n1"_s, u"bob"_s, 1000), message(u"n2"_s, u"me"_s, 2000), line(u"n3"_s, 3000)});
    EXPECT_FALSE(motion_.entranceFor(u"n1"_s));
    EXPECT_FALSE(motion_.entranceFor(u"n2"_s));
    EXPECT_FALSE(motion_.entranceFor(u"n3"_s));
    EXPECT_TRUE(motion_.typing().isEmpty());  // taken away at once, without a fade
    EXPECT_GT(notifications_, before);
}

TEST_F(ChatMotionTest, StillMakesNoEntranceAndStillTakesTheTypingRow) {
    open();
    typing({{u"bob"_s, u"Bob"_s}});
    motion_.setStill(true);
    arrive({message(u"n1"_s, u"bob"_s, 1000), message(u"temp_1"_s, u"me"_s, 2000), line(u"n3"_s, 3000)});
    EXPECT_FALSE(motion_.entranceFor(u"n1"_s));
    EXPECT_FALSE(motion_.entranceFor(u"temp_1"_s));
    EXPECT_FALSE(motion_.entranceFor(u"n3"_s));
    EXPECT_TRUE(motion_.typing().isEmpty());
}

TEST_F(ChatMotionTest, AnOldMessageLeavesItsAuthorsTypingRowInPlace) {
    open();
    arrive({message(u"n1"_s, u"alice"_s, 90'000)});
    typing({{u"bob"_s, u"Bob"_s}});
    arrive({message(u"late"_s, u"bob"_s, 10'000)});  // 80 s older than the newest
    EXPECT_FALSE(motion_.entranceFor(u"late"_s));
    EXPECT_EQ(motion_.typing().size(), 1);
}

TEST_F(ChatMotionTest, OwnTemporaryMessageFliesAndItsConfirmationTakesOverTheKey) {
    open();
    Message temp = message(u"temp_a"_s, u"me"_s, 5000, u"hello"_s);
    temp.status = MessageStatus::sending;
    arrive({temp});
    const auto sent = motion_.entranceFor(u"temp_a"_s);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->kind, EntranceKind::sent);
    EXPECT_TRUE(sent->flies);
    EXPECT_TRUE(sent->curve == ChatSprings::sent());

    // The confirmation replaces the temporary message: same content, same key, no entrance of its own.
    history_.removeLast();
    const Message confirmed = message(u"s1"_s, u"me"_s, 5200, u"hello"_s);
    arrive({confirmed});
    EXPECT_EQ(motion_.keyFor(confirmed), u"temp_a"_s);
    EXPECT_FALSE(motion_.entranceFor(u"s1"_s));
    EXPECT_TRUE(motion_.entranceFor(u"temp_a"_s));
    // Seen again later, it stays mapped and never enters.
    motion_.observe(history_, u"me"_s);
    EXPECT_EQ(motion_.keyFor(confirmed), u"temp_a"_s);
    EXPECT_FALSE(motion_.entranceFor(u"s1"_s));
}

TEST_F(ChatMotionTest, TheOnlyVanishedTemporaryMessageMatchesWhateverItsContent) {
    open();
    arrive(
        {message(u"temp_a"_s, u"me"_s, 5000, u"first"_s), message(u"temp_b"_s, u"me"_s, 5100, u"second"_s)});
    history_.removeLast();
    history_.removeLast();
    // Both vanish: the one with the same content is taken; the other, altered by the service, is the only
    // one left.
    const Message second = message(u"s2"_s, u"me"_s, 5300, u"second"_s);
    const Message first = message(u"s1"_s, u"me"_s, 5200, u"first, trimmed"_s);
    arrive({second, first});
    EXPECT_EQ(motion_.keyFor(second), u"temp_b"_s);
    EXPECT_EQ(motion_.keyFor(first), u"temp_a"_s);

    // Two vanished and none matching: no guess, the confirmed message enters on its own.
    arrive({message(u"temp_c"_s, u"me"_s, 6000, u"x"_s), message(u"temp_d"_s, u"me"_s, 6100, u"y"_s)});
    history_.removeLast();
    history_.removeLast();
    const Message other = message(u"s3"_s, u"me"_s, 6200, u"z"_s);
    arrive({other});
    EXPECT_EQ(motion_.keyFor(other), u"s3"_s);
    EXPECT_EQ(kindOf(u"s3"_s), EntranceKind::sent);
}

TEST_F(ChatMotionTest, OwnRollsAndFlipsEnterWithoutFlying) {
    open();
    Message roll = message(u"temp_r"_s, u"me"_s, 5000);
    roll.diceRoll = DiceRoll{};
    Message flip = message(u"temp_f"_s, u"me"_s, 5100);
    flip.coinFlip = CoinFlip{};
    arrive({roll, flip});
    ASSERT_TRUE(motion_.entranceFor(u"temp_r"_s));
    EXPECT_FALSE(motion_.entranceFor(u"temp_r"_s)->flies);
    ASSERT_TRUE(motion_.entranceFor(u"temp_f"_s));
    EXPECT_FALSE(motion_.entranceFor(u"temp_f"_s)->flies);
}

TEST_F(ChatMotionTest, ATypistsMessageGrowsOutOfTheirRow) {
    open();
    typing({{u"bob"_s, u"Bob"_s}}, {{u"bob"_s, u"knight"_s}});
    motion_.reportTypingHeight(u"user:bob"_s, 94);
    motion_.noteTypingLook(u"user:bob"_s, 0.75, 0.8);
    Message m = message(u"n1"_s, u"bob"_s, 1000);
    m.characterId = u"knight"_s;
    arrive({m});
    const auto e = motion_.entranceFor(u"n1"_s);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kind, EntranceKind::fromTyping);
    EXPECT_TRUE(e->curve == ChatSprings::fromTyping());
    EXPECT_EQ(e->fromHeight, 94.0);
    EXPECT_EQ(e->icMix, 0.75);
    EXPECT_EQ(e->asCharacter, 0.8);
    EXPECT_TRUE(motion_.typing().isEmpty());

    // Without a character the stepped-back value does not carry over.
    typing({{u"bob"_s, u"Bob"_s}});
    motion_.noteTypingLook(u"user:bob"_s, 0.5, 0.5);
    arrive({message(u"n2"_s, u"bob"_s, 2000)});
    EXPECT_EQ(motion_.entranceFor(u"n2"_s)->asCharacter, 0.0);
}

TEST_F(ChatMotionTest, AiMessagesTakeTheirCharactersPresenceElseTheFirstAiPresence) {
    open();
    motion_.setAiTyping(u"sage"_s, true);
    motion_.setAiTyping(u"oracle"_s, true);
    Message fromOracle = message(u"a1"_s, u"ai"_s, 1000);
    fromOracle.characterId = u"oracle"_s;
    arrive({fromOracle});
    EXPECT_EQ(kindOf(u"a1"_s), EntranceKind::fromTyping);
    ASSERT_EQ(motion_.typing().size(), 1);
    EXPECT_EQ(motion_.typing().first().key, u"ai:sage"_s);

    Message unknown = message(u"a2"_s, u"ai"_s, 2000);
    unknown.characterId = u"stranger"_s;
    arrive({unknown});
    EXPECT_EQ(kindOf(u"a2"_s), EntranceKind::fromTyping);
    EXPECT_TRUE(motion_.typing().isEmpty());

    // An AI presence starts in character.
    motion_.setAiTyping(u"sage"_s, true);
    EXPECT_EQ(motion_.typing().first().icMix, 1.0);
}

TEST_F(ChatMotionTest, AnEntranceLivesUntilItSettlesOrOneAndAHalfSecondsUnbuilt) {
    open();
    arrive({message(u"n1"_s, u"bob"_s, 1000), message(u"n2"_s, u"bob"_s, 1100)});
    EXPECT_EQ(motion_.entranceFor(u"n1"_s)->progressAt(motion_.now()), 0.0);  // unarmed

    clock_.advance(100);
    motion_.arm(u"n2"_s);  // its row shows it from now on
    const Entrance armed = *motion_.entranceFor(u"n2"_s);
    EXPECT_TRUE(armed.armed);
    EXPECT_EQ(armed.startedAt, MotionTime{100'000});
    motion_.arm(u"n2"_s);  // a second arming changes nothing
    EXPECT_EQ(motion_.entranceFor(u"n2"_s)->startedAt, MotionTime{100'000});

    clock_.advance(1399);
    EXPECT_TRUE(motion_.entranceFor(u"n1"_s));
    clock_.advance(1);  // 1.5 s after it was made, its row never built
    EXPECT_FALSE(motion_.entranceFor(u"n1"_s));
    motion_.arm(u"n1"_s);  // too late: it is gone
    EXPECT_FALSE(motion_.entranceFor(u"n1"_s));

    // n2 armed at 0.1 s settles 553.832 ms later.
    EXPECT_FALSE(motion_.entranceFor(u"n2"_s));
    EXPECT_EQ(armed.progressAt(MotionTime{100'000} + ChatSprings::received().settle()), 1.0);
    EXPECT_EQ(armed.valueAt(MotionTime{100'000} + ChatSprings::received().settle()), 1.0);
    EXPECT_TRUE(armed.isDoneAt(MotionTime{100'000} + ChatSprings::received().settle()));
    EXPECT_FALSE(armed.isDoneAt(MotionTime{99'999} + ChatSprings::received().settle()));

    motion_.settle(u"n2"_s);
    EXPECT_FALSE(motion_.isMoving());
}

TEST_F(ChatMotionTest, FramesComeOnlyWhileSomethingMoves) {
    open();
    clock_.advance(1000);
    EXPECT_EQ(frames_, 0);
    arrive({message(u"n1"_s, u"bob"_s, 1000)});
    motion_.arm(u"n1"_s);
    clock_.advance(2000);
    const int during = frames_;
    EXPECT_GE(during, 553 / 16);
    EXPECT_LE(during, 553 / 16 + 2);
    EXPECT_EQ(clock_.armedTimerCount(), 0);  // stopped once settled
    clock_.advance(5000);
    EXPECT_EQ(frames_, during);

    // A typing row ticks (its dots move) until it is gone.
    typing({{u"bob"_s, u"Bob"_s}});
    clock_.advance(100);
    EXPECT_GT(frames_, during);
    typing({});
    clock_.advance(1600 + 240 + 32);
    EXPECT_TRUE(motion_.typing().isEmpty());
    EXPECT_EQ(clock_.armedTimerCount(), 0);
}

// ---- typing presences ----

TEST_F(ChatMotionTest, OwnTypingIsNeverShown) {
    typing({{u"me"_s, u"Me"_s}});
    EXPECT_TRUE(motion_.typing().isEmpty());
    EXPECT_EQ(notifications_, 0);
    typing({{u"me"_s, u"Me"_s}, {u"bob"_s, u"Bob"_s}});
    ASSERT_EQ(motion_.typing().size(), 1);
    EXPECT_EQ(motion_.typing().first().key, u"user:bob"_s);
    EXPECT_EQ(motion_.typing().first().displayName, u"Bob"_s);
}

TEST_F(ChatMotionTest, ResumingWithinTheGraceKeepsThePresence) {
    typing({{u"bob"_s, u"Bob"_s}});
    clock_.advance(50);
    motion_.armTyping(u"user:bob"_s);
    const TypingPresence first = *motion_.presence(u"user:bob"_s);
    typing({});
    EXPECT_TRUE(motion_.presence(u"user:bob"_s)->stoppingSince);
    clock_.advance(1599);
    const int before = notifications_;
    typing({{u"bob"_s, u"Bob"_s}});  // back within 1.6 s
    EXPECT_EQ(notifications_, before + 1);
    TypingPresence again = *motion_.presence(u"user:bob"_s);
    EXPECT_FALSE(again.stoppingSince);
    EXPECT_EQ(again.startedAt, first.startedAt);
    EXPECT_EQ(again.stepBackTrack, first.stepBackTrack);
    clock_.advance(10'000);  // the cancelled stop never fires
    EXPECT_TRUE(motion_.presence(u"user:bob"_s));
    EXPECT_FALSE(motion_.presence(u"user:bob"_s)->leftAt);
}

TEST_F(ChatMotionTest, AfterTheGraceTheRowFadesAndGoesAndANewSignalMakesANewPresence) {
    typing({{u"bob"_s, u"Bob"_s}});
    typing({});
    clock_.advance(1599);
    EXPECT_FALSE(motion_.presence(u"user:bob"_s)->leftAt);
    const int before = notifications_;
    clock_.advance(1);
    ASSERT_TRUE(motion_.presence(u"user:bob"_s)->leftAt);
    EXPECT_EQ(*motion_.presence(u"user:bob"_s)->leftAt, MotionTime{1'600'000});
    EXPECT_EQ(notifications_, before + 1);

    clock_.advance(100);  // typing again while the row fades: a fresh presence that enters anew
    typing({{u"bob"_s, u"Bob"_s}});
    const TypingPresence fresh = *motion_.presence(u"user:bob"_s);
    EXPECT_FALSE(fresh.leftAt);
    EXPECT_EQ(fresh.startedAt, MotionTime{1'700'000});
    EXPECT_FALSE(fresh.armed);
    clock_.advance(1000);  // the old fade's removal does not take the new presence
    EXPECT_TRUE(motion_.presence(u"user:bob"_s));

    typing({});
    clock_.advance(1600 + 239);
    EXPECT_TRUE(motion_.presence(u"user:bob"_s));
    clock_.advance(1);
    EXPECT_FALSE(motion_.presence(u"user:bob"_s));
}

TEST_F(ChatMotionTest, AiPresencesIgnorePeopleUpdates) {
    motion_.setAiTyping(u"sage"_s, true);
    typing({{u"bob"_s, u"Bob"_s}});
    typing({});
    clock_.advance(5000);
    ASSERT_EQ(motion_.typing().size(), 1);
    EXPECT_EQ(motion_.typing().first().key, u"ai:sage"_s);
    EXPECT_FALSE(motion_.typing().first().stoppingSince);
    EXPECT_TRUE(motion_.typing().first().characterId == u"sage"_s);
    EXPECT_FALSE(motion_.typing().first().userId);

    motion_.setAiTyping(u"sage"_s, false);
    motion_.setAiTyping(u"ghost"_s, false);  // no presence: nothing happens
    clock_.advance(1600 + 240);
    EXPECT_TRUE(motion_.typing().isEmpty());
}

TEST_F(ChatMotionTest, TypingIsSortedByStartAndEmptyNamesKeepTheOldOne) {
    typing({{u"zed"_s, u"Zed"_s}});
    clock_.advance(10);
    typing({{u"zed"_s, u"Zed"_s}, {u"amy"_s, u"Amy"_s}});
    clock_.advance(10);
    motion_.armTyping(u"user:zed"_s);  // its row shows later: it moves behind amy
    QStringList keys;
    for (const TypingPresence& p : motion_.typing()) {
        keys << p.key;
    }
    EXPECT_EQ(keys, (QStringList{u"user:amy"_s, u"user:zed"_s}));
    typing({{u"zed"_s, QString()}, {u"amy"_s, u"Amy"_s}});
    EXPECT_EQ(motion_.presence(u"user:zed"_s)->displayName, u"Zed"_s);
}

TEST_F(ChatMotionTest, TypingAsACharacter) {
    // From the first signal: the character shows at once.
    typing({{u"bob"_s, u"Bob"_s}}, {{u"bob"_s, u"knight"_s}});
    TypingPresence p = *motion_.presence(u"user:bob"_s);
    EXPECT_EQ(p.typingAs, u"knight"_s);
    EXPECT_EQ(p.shownCharacterId, u"knight"_s);
    EXPECT_EQ(p.stepBackTrack, MotionTrack::still(1));
    EXPECT_EQ(p.popTrack, MotionTrack::still(1));

    // Back to plain typing: the character tucks now, the person returns 40 ms later; shown stays set.
    clock_.advance(1000);
    typing({{u"bob"_s, u"Bob"_s}});
    p = *motion_.presence(u"user:bob"_s);
    EXPECT_FALSE(p.typingAs);
    EXPECT_EQ(p.shownCharacterId, u"knight"_s);
    EXPECT_TRUE(p.popTrack.curve == ChatSprings::tuck());
    EXPECT_EQ(p.popTrack.startedAt, MotionTime{1'000'000});
    EXPECT_TRUE(p.stepBackTrack.curve == ChatSprings::stepBack());
    EXPECT_EQ(p.stepBackTrack.startedAt, MotionTime{1'040'000});
    EXPECT_EQ(p.stepBackTrack.to, 0.0);

    // Into a character: step back now, the pop 40 ms later.
    clock_.advance(1000);
    typing({{u"bob"_s, u"Bob"_s}}, {{u"bob"_s, u"knight"_s}});
    p = *motion_.presence(u"user:bob"_s);
    EXPECT_EQ(p.stepBackTrack.startedAt, MotionTime{2'000'000});
    EXPECT_EQ(p.popTrack.startedAt, MotionTime{2'040'000});
    EXPECT_TRUE(p.popTrack.curve == ChatSprings::characterPop());
    EXPECT_TRUE(p.isTypingAsMovingAt(motion_.now()));

    // Another character: the pop restarts from 0.4 at once.
    clock_.advance(100);
    const int before = notifications_;
    typing({{u"bob"_s, u"Bob"_s}}, {{u"bob"_s, u"queen"_s}});
    EXPECT_EQ(notifications_, before + 1);
    p = *motion_.presence(u"user:bob"_s);
    EXPECT_EQ(p.shownCharacterId, u"queen"_s);
    EXPECT_EQ(p.popTrack.from, 0.4);
    EXPECT_EQ(p.popTrack.to, 1.0);
    EXPECT_EQ(p.popTrack.startedAt, MotionTime{2'100'000});

    // The same state again changes nothing and does not notify.
    typing({{u"bob"_s, u"Bob"_s}}, {{u"bob"_s, u"queen"_s}});
    EXPECT_EQ(notifications_, before + 1);
}

TEST_F(ChatMotionTest, WithMotionOffTypingAsIsInstant) {
    typing({{u"bob"_s, u"Bob"_s}});
    motion_.setStill(true);
    typing({{u"bob"_s, u"Bob"_s}}, {{u"bob"_s, u"knight"_s}});
    TypingPresence p = *motion_.presence(u"user:bob"_s);
    EXPECT_EQ(p.stepBackTrack, MotionTrack::still(1));
    EXPECT_EQ(p.popTrack, MotionTrack::still(1));
    EXPECT_EQ(p.shownCharacterId, u"knight"_s);
    typing({{u"bob"_s, u"Bob"_s}});
    p = *motion_.presence(u"user:bob"_s);
    EXPECT_EQ(p.stepBackTrack, MotionTrack::still(0));
    EXPECT_EQ(p.popTrack, MotionTrack::still(0));
    EXPECT_EQ(p.shownCharacterId, u"knight"_s);
}

TEST_F(ChatMotionTest, DisposeCancelsEveryTimerAndClearsWhoIsTyping) {
    typing({{u"bob"_s, u"Bob"_s}, {u"cy"_s, u"Cy"_s}});
    typing({{u"cy"_s, u"Cy"_s}});
    EXPECT_GT(clock_.armedTimerCount(), 0);
    QSignalSpy changes(&motion_, &ChatMotion::changed);
    motion_.dispose();
    EXPECT_EQ(clock_.armedTimerCount(), 0);
    EXPECT_FALSE(motion_.presence(u"user:bob"_s));
    EXPECT_FALSE(motion_.presence(u"user:cy"_s));
    EXPECT_TRUE(motion_.typing().isEmpty());
    clock_.advance(5000);
    typing({{u"dan"_s, u"Dan"_s}});
    EXPECT_TRUE(motion_.typing().isEmpty());
    EXPECT_EQ(changes.count(), 0);  // nothing fires after dispose
}

}  // namespace
}  // namespace zt
