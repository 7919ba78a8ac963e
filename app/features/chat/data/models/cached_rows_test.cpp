/*
 * Sends messages, chats, read receipts, participants and chat characters through their cached row
 * forms and back, and expects the same value to return. Other tests damage or leave out columns
 * and expect a default, or the loss of that one part, instead of a failed read. fullMessage and
 * richChat build the well-filled values that several round trips start from. The tests at the end
 * compare ZoneOffsets with Qt's own zone conversion, because cached instants are stored as
 * milliseconds and get their wall time back through it.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>

#include "features/chat/data/models/cached_chat.h"
#include "features/chat/data/models/cached_chat_character.h"
#include "features/chat/data/models/cached_chat_participant.h"
#include "features/chat/data/models/cached_message.h"
#include "features/chat/data/models/cached_time.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

// The chat event is set by hand after parsing and replaces whatever the file gave. The open check
// is an EXPECT because gtest's ASSERT macros return without a value and do not compile in a
// function that returns one.
MessageModel fullMessage() {
    QFile f(zt::testing::testDataDir() + QStringLiteral("/../models/testdata/message_full.json"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    MessageModel m = MessageModel::fromJson(QJsonDocument::fromJson(f.readAll()).object());
    ChatEvent event;
    event.kind = ChatEventKind::titleChanged;
    event.title = QStringLiteral("New title");
    m.chatEvent = event;
    return m;
}

TEST(CachedMessageRow, AFullMessageComesBackEqual) {
    MessageModel m = fullMessage();
    // These guards keep the comparison honest: a part missing from the test file would be equal on
    // both sides without its column ever being used.
    ASSERT_FALSE(m.attachments.isEmpty());
    ASSERT_TRUE(m.diceRoll && m.game && m.coinFlip && m.safetyWarning && m.chatEvent);
    m.deleted = true;
    // A failed status differs from sent, which is what an unreadable status reads as, so a status
    // lost on the way would show up.
    m.status = MessageStatus::failed;
    const MessageModel back = CachedMessage::fromMessageModel(m).toMessageModel();
    EXPECT_EQ(back, m);
    EXPECT_EQ(back.diceRoll->theme, m.diceRoll->theme);  // kept, though no part of equality
    EXPECT_EQ(back.game->game, m.game->game);
}

TEST(CachedMessageRow, AMessageWithoutPartsStoresNoPartColumns) {
    MessageModel m;
    m.messageId = "m";
    m.chatId = "c";
    // Five milliseconds would become 0 if the row kept whole seconds, so the final comparison also
    // checks the precision.
    m.createdAt = QDateTime::fromMSecsSinceEpoch(5);
    const CachedMessage row = CachedMessage::fromMessageModel(m);
    // An empty list has to be stored as a null column, not as the text of an empty JSON list.
    EXPECT_EQ(row.attachmentsJson, std::nullopt);
    EXPECT_EQ(row.mentionsJson, std::nullopt);
    EXPECT_EQ(row.reactionsJson, std::nullopt);
    EXPECT_EQ(row.diceRollJson, std::nullopt);
    EXPECT_EQ(row.toMessageModel(), m);
}

TEST(CachedMessageRow, EachBrokenColumnLosesOnlyItsOwnPart) {
    const MessageModel m = fullMessage();
    const CachedMessage good = CachedMessage::fromMessageModel(m);
    struct Case {
        const char* name;
        // A pointer to member lets each table entry name the column it damages; row.*(c.column)
        // below applies it to a fresh row.
        std::optional<QByteArray> CachedMessage::*column;
        QByteArray text;
        std::function<void(MessageModel&)> lose;
    };
    // The texts cover three kinds of damage: JSON that does not parse, JSON of the wrong shape and
    // empty text. In the bare element case a well-formed attachment is followed by 3, and the
    // whole list is expected to go, not just the second element.
    const QList<Case> cases = {
        {"attachments not JSON", &CachedMessage::attachmentsJson, "[{",
         [](MessageModel& x) { x.attachments = {}; }},
        {"attachments an object", &CachedMessage::attachmentsJson, "{}",
         [](MessageModel& x) { x.attachments = {}; }},
        {"attachments with a bare element", &CachedMessage::attachmentsJson,
         R"([{"id":"a","url":"u","file_type":"image","file_name":"n"}, 3])",
         [](MessageModel& x) { x.attachments = {}; }},
        {"attachments empty text", &CachedMessage::attachmentsJson, "",
         [](MessageModel& x) { x.attachments = {}; }},
        {"dice roll an array", &CachedMessage::diceRollJson, "[1]",
         [](MessageModel& x) { x.diceRoll.reset(); }},
        {"reactions broken", &CachedMessage::reactionsJson, "{]", [](MessageModel& x) { x.reactions = {}; }},
        {"mentions broken", &CachedMessage::mentionsJson, "nope", [](MessageModel& x) { x.mentions = {}; }},
        {"chat event broken", &CachedMessage::chatEventJson, "{",
         [](MessageModel& x) { x.chatEvent.reset(); }},
        {"game broken", &CachedMessage::gameJson, "[", [](MessageModel& x) { x.game.reset(); }},
        {"coin flip broken", &CachedMessage::coinFlipJson, "", [](MessageModel& x) { x.coinFlip.reset(); }},
        {"safety warning broken", &CachedMessage::safetyWarningJson, "x",
         [](MessageModel& x) { x.safetyWarning.reset(); }},
    };
    for (const Case& c : cases) {
        // Starting again from the good row keeps one case's damage out of the next. The expected
        // message is the full one with a single part cleared, so harm to a neighbouring part fails
        // too.
        CachedMessage row = good;
        row.*(c.column) = c.text;
        MessageModel expected = m;
        c.lose(expected);
        EXPECT_EQ(row.toMessageModel(), expected) << c.name;
    }
}

TEST(CachedMessageRow, UnknownNamesReadAsDefaults) {
    CachedMessage row;
    row.messageType = "whisper";
    row.status = "queued";
    const MessageModel m = row.toMessageModel();
    EXPECT_EQ(m.messageType, MessageType::ic);
    EXPECT_EQ(m.status, MessageStatus::sent);
    // A row that was never given a time reads as 1970 itself, so the model still holds a valid
    // date-time.
    EXPECT_EQ(m.createdAt, QDateTime::fromMSecsSinceEpoch(0));
}

TEST(CachedReadReceiptRow, MapsBothWays) {
    EXPECT_TRUE(CachedReadReceipt::fromMap("c", {}).isEmpty());
    const auto rows = CachedReadReceipt::fromMap("c", {{"u1", 10}, {"u2", 20}});
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (CachedReadReceipt{0, "c", "u1", 10}));
    // With two rows for the same user the later row wins, even when its time is earlier: 10
    // followed by 5 gives 5, not the maximum.
    EXPECT_EQ(CachedReadReceipt::toMap({{1, "c", "u1", 10}, {2, "c", "u1", 5}}), (ReadReceiptMap{{"u1", 5}}));
}

// Values are chosen to differ from what a chat reads as by default, such as 12 seats instead of 5
// and isPublic false instead of true. A field added to the cached row is covered by the round
// trips once it is set here in the same way.
Chat richChat() {
    Chat c;
    c.id = "c1";
    c.title = "Tavern";
    c.description = "A place";
    c.createdBy = "owner";
    c.ownerName = "Owner";
    c.createdAt = QDateTime::fromMSecsSinceEpoch(1'600'000'000'000);
    c.updatedAt = QDateTime::fromMSecsSinceEpoch(1'600'000'100'000);
    c.messageCount = 42;
    c.lastMessage = "hi";
    c.lastMessageAt = QDateTime::fromMSecsSinceEpoch(1'600'000'200'000);
    c.thumbnail = "https://cdn/t.png";
    c.backgroundImages = {"https://cdn/b1.png", "https://cdn/b2.png"};
    c.selectedBackgroundIndex = 1;
    c.allowAiCharacters = true;
    c.autoAiResponses = true;
    c.isPublic = false;
    c.discoverable = true;
    c.maxParticipants = 12;
    c.language = "de";
    c.genre = "fantasy";
    c.mature = true;
    c.tagline = "Come in";
    c.narratorForEveryone = false;
    c.nameplate = "plate";
    c.boostExpiresAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    c.boostCount = 3;
    c.unread = true;
    c.mutedUntil = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000);
    // The odd 123 milliseconds would vanish if the pin time were stored in whole seconds.
    c.pinnedAt = QDateTime::fromMSecsSinceEpoch(1'650'000'000'123);
    c.archivedAt = QDateTime::fromMSecsSinceEpoch(1'660'000'000'000);
    StartedFrom from;
    from.chatId = "origin";
    from.title = "Origin";
    from.playerId = "p";
    from.members = {ChatMember{"p", "Player", std::nullopt}};
    c.startedFrom = from;
    ChannelRef ref;
    ref.id = "ch";
    ref.name = "side";
    c.channels = {ref};
    return c;
}

TEST(CachedChatRow, AGroupChatComesBackWithEverythingTheListShows) {
    const Chat c = richChat();
    // Assigning to a Chat keeps the base part of the ChatModel, which adds no fields of its own,
    // so nothing is lost before the comparison.
    Chat back = CachedChat::fromChat(c, 99).toChatModel();
    EXPECT_EQ(back, c);
}

TEST(CachedChatRow, ADirectConversationKeepsItsPeopleAndMarks) {
    Chat c = richChat();
    c.kind = ChatKind::direct;
    DirectInfo d;
    // One member has no picture and the other has one, so both states must survive the JSON
    // column.
    d.members = {ChatMember{"me", "Me", std::nullopt}, ChatMember{"you", "You", "https://cdn/you.png"}};
    d.unread = true;
    d.canMessage = false;
    d.hidden = true;
    DirectLastMessage last;
    last.messageId = "m9";
    last.userId = "you";
    last.preview = "see you";
    last.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    last.attachment = "image";
    last.characterId = "ch";
    last.characterName = "Knight";
    d.lastMessage = last;
    c.direct = d;
    const CachedChat row = CachedChat::fromChat(c, 1);
    EXPECT_EQ(row.kind, "direct");
    EXPECT_EQ(row.toChatModel(), c);
}

TEST(CachedChatRow, MissingTextsAndBrokenJsonReadAsEmpty) {
    CachedChat row;
    row.startedFromJson = "{";
    row.channelsJson = "[";
    row.kind = "direct";
    row.directJson = "nope";
    // Even a row of kind direct ends up without direct facts when their text cannot be parsed.
    // Code that uses c.direct must therefore test it and not rely on the kind.
    const ChatModel c = row.toChatModel();
    EXPECT_EQ(c.id, "");
    EXPECT_EQ(c.title, "");
    EXPECT_EQ(c.createdBy, "");
    EXPECT_EQ(c.ownerName, "Unknown");  // the username rule's fallback for a missing name
    EXPECT_EQ(c.startedFrom, std::nullopt);
    EXPECT_TRUE(c.channels.isEmpty());
    EXPECT_EQ(c.direct, std::nullopt);
    EXPECT_EQ(c.backgroundOpacity, 1.0);
}

TEST(CachedParticipantRow, TheNameIsSanitisedOnTheWayOutOnly) {
    ChatParticipant p;
    p.userId = "u";
    p.username = "  Mira  ";
    p.role = "owner";
    p.joinedAt = 1'700'000'000;
    const CachedChatParticipant row = CachedChatParticipant::fromChatParticipant("c", p);
    // The row keeps the raw name with its spaces, and cleaning happens on reading, so a change to
    // the username rule also reaches rows already stored.
    EXPECT_EQ(row.username, "  Mira  ");
    EXPECT_EQ(row.toChatParticipant().username, "Mira");
    EXPECT_EQ(row.toChatParticipant().joinedAt, 1'700'000'000);
}

TEST(CachedChatCharacterRow, KeepsWholeMillisecondsAndThePromptAsGiven) {
    ChatCharacter c;
    c.characterId = "ch";
    c.ownerId = "o";
    // One millisecond after 1970 would read back as 0 from a whole-second form such as the one
    // ChatCharacterModel::toJson writes.
    c.addedAt = QDateTime::fromMSecsSinceEpoch(1);
    // An empty prompt and no prompt are different states, and the test sends both through the row
    // to see that neither turns into the other.
    c.aiPrompt = QString("");
    const ChatCharacter back = CachedChatCharacter::fromEntity("chat", c).toEntity();
    EXPECT_EQ(back, c);
    EXPECT_EQ(back.aiPrompt, QString(""));
    c.aiPrompt.reset();
    EXPECT_EQ(CachedChatCharacter::fromEntity("chat", c).toEntity().aiPrompt, std::nullopt);
}

}  // namespace
}  // namespace zt

namespace zt {
namespace {

TEST(CachedTime, ShowsTheZonesWallTimeAcrossDaylightSavingChanges) {
    // Lord Howe shifts by half an hour instead of a full one, and UTC has no transitions, which
    // leaves the remembered span open at both ends.
    for (const char* id : {"Europe/Berlin", "America/New_York", "Australia/Lord_Howe", "UTC"}) {
        const QTimeZone zone(id);
        ASSERT_TRUE(zone.isValid()) << id;
        ZoneOffsets offsets(zone);
        // Every 37 minutes over two years, in order and then backwards, so spans are left both ways.
        QList<qint64> instants;
        for (qint64 ms = 1'672'531'200'000; ms < 1'735'689'600'000; ms += 37 * 60'000) {
            instants << ms;
        }
        // The index starts from the size before anything is appended and then falls, so appended
        // entries are not visited again. A step of 97 entries is 97 * 37 = 3589 minutes, about two
        // and a half days backwards.
        for (qsizetype i = instants.size() - 1; i >= 0; i -= 97) {
            instants << instants[i];
        }
        for (qint64 ms : instants) {
            const QDateTime expected = QDateTime::fromMSecsSinceEpoch(ms, zone);
            const QDateTime got = offsets.at(ms);
            ASSERT_EQ(got, expected) << id << " " << ms;
            // Comparing two QDateTime values compares their instants, so a wrong offset would pass
            // the check above. Date and time are compared separately to catch it.
            ASSERT_EQ(got.date(), expected.date()) << id << " " << ms;
            ASSERT_EQ(got.time(), expected.time()) << id << " " << ms;
        }
    }
    EXPECT_EQ(cachedInstantOrNone(wire::kMaxEpochMs + 1), std::nullopt);
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(1'700'000'123'456);
    // This runs in the machine's own zone. The answer may come from the remembered span or, near a
    // transition, from Qt, and both must give the same number.
    EXPECT_EQ(cachedEpochMs(local), 1'700'000'123'456);
    EXPECT_EQ(cachedInstant(1234), QDateTime::fromMSecsSinceEpoch(1234));
}

TEST(CachedTime, WallTimesTurnBackIntoTheirInstantOrDeferToQtNearTransitions) {
    const QTimeZone berlin("Europe/Berlin");
    ZoneOffsets offsets(berlin);
    // Gives the wall time as milliseconds counted as if it were UTC. The first instant,
    // 1'672'531'200'000, is 01:00 in Berlin and becomes 1'672'534'800'000, one hour more.
    const auto wallOf = [&](qint64 ms) {
        const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms, berlin);
        return (t.date().toJulianDay() - 2440588) * 86'400'000LL + t.time().msecsSinceStartOfDay();
    };
    // Refusing to answer is allowed but a wrong answer is not, so the count stops an
    // implementation that always refuses from passing. A year in 53-minute steps has 9917
    // instants; two days on either side of two changes cost about 217, which leaves roughly 9700.
    int answered = 0;
    for (qint64 ms = 1'672'531'200'000; ms < 1'704'067'200'000; ms += 53 * 60'000) {
        if (const auto back = offsets.instantOfWallTime(wallOf(ms))) {
            ASSERT_EQ(*back, ms);
            ++answered;
        }
    }
    EXPECT_GT(answered, 9000);  // all but the days around the two changes
    // 2023-10-29 02:30 happened twice in Berlin: never guessed.
    const qint64 ambiguous = (QDate(2023, 10, 29).toJulianDay() - 2440588) * 86'400'000LL + 9'000'000;
    // 9'000'000 ms is 02:30. Read with either offset it is 00:30 or 01:30 UTC, half an hour from
    // the change at 01:00 UTC and far inside the two-day margin.
    EXPECT_EQ(offsets.instantOfWallTime(ambiguous), std::nullopt);
    // 2023-03-26 02:30 never happened: never guessed either.
    const qint64 skipped = (QDate(2023, 3, 26).toJulianDay() - 2440588) * 86'400'000LL + 9'000'000;
    EXPECT_EQ(offsets.instantOfWallTime(skipped), std::nullopt);
}

}  // namespace
}  // namespace zt
