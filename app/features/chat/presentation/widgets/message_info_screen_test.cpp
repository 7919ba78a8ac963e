// Who has read a line: the merge of receipts, the readers answer and live events, their order, the
// people still waiting, and live events that never replace a time.

#include "features/chat/presentation/widgets/message_info_screen.h"

#include <gtest/gtest.h>

#include <QLabel>

#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/widgets/controls_test_support.h"
#include "core/widgets/dressed_views.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// A whole second: the value ends in three zeros, so cutting a time within that second down to the
// second gives kSent again.
constexpr qint64 kSent = 1'700'000'000'000;

// The user's own line, sent by "me" in chat "c1", that both the merge and the screen are asked
// about.
Message line() {
    Message m;
    m.messageId = u"m1"_s;
    m.chatId = u"c1"_s;
    m.userId = u"me"_s;
    // Blank but not empty, because the screen test further down looks for the preview that such a
    // line gets.
    m.content = u"   "_s;
    m.createdAt = QDateTime::fromMSecsSinceEpoch(kSent + 700);  // the second of kSent
    return m;
}

// Takes the joining time in milliseconds but stores seconds: kSent + 60'000 becomes 1'700'000'060,
// one minute after the line. The default 0 means present long before it.
ChatParticipant person(const QString& id, const QString& name, qint64 joinedMs = 0) {
    ChatParticipant p;
    p.userId = id;
    p.username = name;
    p.isActive = true;
    p.joinedAt = joinedMs / 1000;
    return p;
}

// Keeps the order of the rows, so comparing the result checks the sorting as well as who is
// listed.
QStringList ids(const QList<MessageInfoPerson>& people) {
    QStringList out;
    for (const MessageInfoPerson& p : people)
        out.append(p.userId);
    return out;
}

// Expected order: "b" (+200) and "c" (+300) by time, then the two without a time by name, Dan
// ("d") before Zed ("a"). Sorting by id would put "a" before "d", so the names decide here.
TEST(MessageInfoLists, ReadersWithTimesFirstThenByNameAndTheWaitingByName) {
    const QMap<QString, ChatParticipant> people = {
        {u"me"_s, person(u"me"_s, u"Me"_s)}, {u"ai"_s, person(u"ai"_s, u"AI"_s)},
        {u"a"_s, person(u"a"_s, u"Zed"_s)},  {u"b"_s, person(u"b"_s, u"Amy"_s)},
        {u"c"_s, person(u"c"_s, u"Cat"_s)},  {u"d"_s, person(u"d"_s, u"Dan"_s)},
        {u"e"_s, person(u"e"_s, u"Eve"_s)},  {u"late"_s, person(u"late"_s, u"Late"_s, kSent + 60'000)},
    };
    // Receipts: "a" covers the line; "e" read only up to before it; mine and the AI's never count.
    const QMap<QString, qint64> receipts = {
        {u"a"_s, kSent + 5}, {u"e"_s, kSent - 1}, {u"me"_s, kSent + 9}, {u"ai"_s, kSent + 9}};
    // "d" is present with no time, which makes them a reader at an unknown time; a missing key, as
    // for "e", says nothing about having read.
    const QMap<QString, std::optional<qint64>> readAt = {
        {u"c"_s, kSent + 300}, {u"b"_s, kSent + 200}, {u"d"_s, std::nullopt}};
    const MessageInfoLists loading = MessageInfoLists::of(line(), people, receipts, readAt, u"me"_s, true);
    EXPECT_EQ(ids(loading.readers), (QStringList{u"b"_s, u"c"_s, u"d"_s, u"a"_s}));
    EXPECT_EQ(ids(loading.waiting), QStringList{u"e"_s}) << "who joined later waits for nothing";
    EXPECT_TRUE(loading.readers[3].pending) << "known from the receipts only, while loading";
    EXPECT_FALSE(loading.readers[0].pending);
    // The same input with loading over: "a" stays a reader in the same place, and just the pending
    // flag goes.
    const MessageInfoLists loaded = MessageInfoLists::of(line(), people, receipts, readAt, u"me"_s, false);
    EXPECT_FALSE(loaded.readers[3].pending);
    EXPECT_FALSE(loaded.readers[3].readAt) << "shown as \"Read\"";
    EXPECT_EQ(MessageInfoLists::sentAtMs(line()), kSent);
}

TEST(MessageInfoScreen, LiveEventsAddReadersButNeverReplaceATime) {
    testing::ControlsWindow window;
    MessageInfoSources sources;
    sources.me = u"me"_s;
    auto* screen = new MessageInfoScreen(line(), u"c1"_s, sources, window.home());
    window.add(screen);
    // Waits until loading is over, so the events below meet a settled page; the sources hold no
    // service, so the readers asserted later come from these events.
    ASSERT_TRUE(testing::spinUntil([&] { return !screen->loading(); }));

    // `timestamp` says how far the reader has read, `readAt` when. The mark kSent covers a line
    // created at kSent + 700, since the line's time is cut to its second.
    ReadUpToResponse first;
    first.chatId = u"c1"_s;
    first.userId = u"a"_s;
    first.timestamp = kSent;
    first.readAt = kSent + 10;
    screen->onReadUpTo(first);
    ReadUpToResponse again = first;
    again.readAt = kSent + 99;
    screen->onReadUpTo(again);
    EXPECT_EQ(screen->readAt().value(u"a"_s), std::optional<qint64>(kSent + 10));

    // Each of these two events breaks one condition: the first belongs to another chat, the second
    // stops 1 ms before the line's second. Neither may add a reader.
    ReadUpToResponse otherChat = first;
    otherChat.chatId = u"c2"_s;
    otherChat.userId = u"b"_s;
    ReadUpToResponse before = first;
    before.userId = u"c"_s;
    before.timestamp = kSent - 1;
    screen->onReadUpTo(otherChat);
    screen->onReadUpTo(before);
    EXPECT_FALSE(screen->readAt().contains(u"b"_s));
    EXPECT_FALSE(screen->readAt().contains(u"c"_s));

    ReadUpToResponse untimed = first;
    untimed.userId = u"d"_s;
    untimed.readAt.reset();
    screen->onReadUpTo(untimed);
    ASSERT_TRUE(screen->readAt().value(u"d"_s).has_value()) << "the moment it arrived";
    // "a" comes first because its fixed time lies in the past, while "d" got the moment its event
    // arrived.
    EXPECT_EQ(ids(screen->lists().readers), (QStringList{u"a"_s, u"d"_s}));
    // Each reader's row wears their nameplate and dressed avatar (rows built before are gone first).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Collects the avatars in the order of the widget tree, so the comparison below also checks
    // that the rows were built in the readers' order.
    QStringList dressed;
    for (const auto* avatar : screen->findChildren<DressedUserAvatar*>())
        dressed.append(avatar->userId());
    EXPECT_EQ(dressed, (QStringList{u"a"_s, u"d"_s}));
    EXPECT_NE(screen->findChild<UserNameplate*>(u"message-info-read-a"_s), nullptr);
    // The preview of a line of spaces says "Photo".
    bool photo = false;
    for (QLabel* label : screen->findChildren<QLabel*>())
        photo = photo || label->text() == u"Photo"_s;
    EXPECT_TRUE(photo);
}

// With no messages bloc in the sources there are no participants to list, so both lists stay empty
// and the page shows its single notice.
TEST(MessageInfoScreen, NobodyElseInTheChat) {
    testing::ControlsWindow window;
    MessageInfoSources sources;
    sources.me = u"me"_s;
    auto* screen = new MessageInfoScreen(line(), u"c1"_s, sources, window.home());
    window.add(screen);
    ASSERT_TRUE(
        testing::spinUntil([&] { return screen->findChild<QLabel*>(u"message-info-nobody"_s) != nullptr; }));
    EXPECT_EQ(screen->findChild<QLabel*>(u"message-info-nobody"_s)->text(),
              u"No one else is in this chat yet."_s);
    // Its dressed rows step on the screen's own cosmetic clock.
    EXPECT_NE(CosmeticClockScope::of(screen->findChild<QLabel*>(u"message-info-nobody"_s)), nullptr);
}

}  // namespace
}  // namespace zt
