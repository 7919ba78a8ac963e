// The sentences of event lines: a table over kinds seen as the actor ("you"), the target and a third
// person; runs of joins (Ann, Bob, Ann, Cid; four and five people; one person twice); character lists;
// a title with line breaks; the year only for another year; a farkle of 0 points; whom a line's
// details name, and the details sheet (the reader as "You", the characters with their AI mark, a tap
// closing the sheet before it acts).
#include "features/chat/presentation/lines/chat_line_text.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include "core/images/instant_image.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/user_profile_avatar.h"
#include "features/character/presentation/widgets/character_avatar.h"
#include "features/chat/presentation/lines/chat_line_details_sheet.h"
#include "l10n/localizations.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// The actor's id doubles as the carried username. A lower-case "cid" in an expected sentence thus
// shows that the carried name was used, while "Ann" shows that the lookup answered.
Message eventLine(ChatEventKind kind, const QString& actor, const QString& id = u"e"_s) {
    Message m;
    m.messageId = id;
    m.userId = actor;
    m.username = actor;
    m.messageType = MessageType::system;
    m.createdAt = QDateTime(QDate(2024, 6, 1), QTime(10, 0));
    m.chatEvent = ChatEvent{};
    m.chatEvent->kind = kind;
    return m;
}

class ChatLineTextTest : public ::testing::Test {
protected:
    // Only ann and bob can be looked up; other ids return nothing and fall back on the carried
    // name. The character lookup is left unset, and the clock stands at noon on 1 June 2024 so
    // that the year tests don't depend on the day they run.
    ChatLineText text(const std::optional<QString>& me) const {
        return ChatLineText{*l10n_,
                            me,
                            u"en_US"_s,
                            [](const QString& id) -> std::optional<QString> {
                                if (id == u"ann"_s)
                                    return u"Ann"_s;
                                if (id == u"bob"_s)
                                    return u"Bob"_s;
                                return std::nullopt;
                            },
                            {},
                            [] { return QDateTime(QDate(2024, 6, 1), QTime(12, 0)); }};
    }
    std::unique_ptr<AppLocalizations> l10n_ = lookupAppLocalizations(u"en");
};

TEST_F(ChatLineTextTest, SentencesByKindAndReader) {
    // The target carries "bobby" while the lookup knows "Bob". The expected sentences say Bob,
    // which pins that the lookup wins over the name stored in the event.
    Message removed = eventLine(ChatEventKind::memberRemoved, u"ann"_s);
    removed.chatEvent->targetId = u"bob"_s;
    removed.chatEvent->targetName = u"bobby"_s;
    // No target name is set here, so the role sentence has to find Bob by id alone.
    Message role = eventLine(ChatEventKind::roleGiven, u"ann"_s);
    role.chatEvent->targetId = u"bob"_s;
    role.chatEvent->role = ChatEventRole{u"r"_s, u"Scribe"_s, std::nullopt};
    Message title = eventLine(ChatEventKind::titleChanged, u"ann"_s);
    // The break and the indentation after it must shrink to one space in the expected title.
    title.chatEvent->title = u"Night\n    watch"_s;
    Message picture = eventLine(ChatEventKind::pictureChanged, u"ann"_s);
    picture.chatEvent->on = false;
    Message farkle = eventLine(ChatEventKind::game, u"ann"_s);
    // Zero points select the sentence without a number, "Ann farkled".
    farkle.chatEvent->game = GameLine{GameLineEvent::farkled, 0, std::nullopt, std::nullopt};
    Message banked = eventLine(ChatEventKind::game, u"ann"_s);
    // Both numbers have four digits, so the expected text also checks the grouping of the en_US
    // locale.
    banked.chatEvent->game = GameLine{GameLineEvent::banked, 1250, 4500, std::nullopt};
    Message deleted = eventLine(ChatEventKind::messageDeleted, u"system"_s);
    // The table holds pointers, so the messages above must be declared before it and live as long
    // as the loop.
    struct Case {
        const Message* m;
        std::optional<QString> me;
        QString sentence;
    };
    // The same removal is read by its actor, its target and a bystander, which covers the three
    // values of the reader's role: "you", "target" and "other".
    const Case cases[] = {
        {&removed, u"ann"_s, u"You removed Bob"_s},
        {&removed, u"bob"_s, u"Ann removed you"_s},
        {&removed, u"cid"_s, u"Ann removed Bob"_s},
        {&role, u"bob"_s, u"Ann gave you the Scribe role"_s},
        {&role, u"cid"_s, u"Ann gave Bob the Scribe role"_s},
        {&title, u"cid"_s, u"Ann changed the title to “Night watch”"_s},
        {&title, u"ann"_s, u"You changed the title to “Night watch”"_s},
        {&picture, u"cid"_s, u"Ann removed the chat thumbnail"_s},
        {&farkle, u"cid"_s, u"Ann farkled"_s},
        {&banked, u"ann"_s, u"You banked 1,250 · 4,500 total"_s},
        {&deleted, u"cid"_s, u"Message deleted by a moderator"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(c.me).of(*c.m).value_or(u"<none>"_s), c.sentence) << c.sentence.toStdString();
    Message plain = eventLine(ChatEventKind::memberJoined, u"ann"_s);
    // The event is still attached and only the type changes, so this shows that an event by itself
    // is not enough for a sentence.
    plain.messageType = MessageType::ic;
    EXPECT_FALSE(text(u"cid"_s).of(plain));
}

TEST_F(ChatLineTextTest, RunsNameEachPersonOnce) {
    auto run = [](const QStringList& who) {
        QList<Message> out;
        for (const QString& w : who)
            out.append(eventLine(ChatEventKind::memberJoined, w));
        return out;
    };
    const ChatLineText t = text(u"me"_s);
    // Four messages but three people: Ann's second line adds nothing, and the three-name form is
    // used.
    EXPECT_EQ(t.ofRun(run({u"ann"_s, u"bob"_s, u"ann"_s, u"cid"_s})), u"Ann, Bob and cid joined"_s);
    // Four people is the smallest group that gets shortened, two by name and two counted.
    EXPECT_EQ(t.ofRun(run({u"ann"_s, u"bob"_s, u"cid"_s, u"dee"_s})), u"Ann, Bob and 2 others joined"_s);
    EXPECT_EQ(t.ofRun(run({u"ann"_s, u"bob"_s, u"cid"_s, u"dee"_s, u"eve"_s})),
              u"Ann, Bob and 3 others joined"_s);
    // Two messages from one person do not make a group, so the sentence is that of the last
    // message alone.
    QList<Message> left = {eventLine(ChatEventKind::memberLeft, u"ann"_s),
                           eventLine(ChatEventKind::memberLeft, u"ann"_s)};
    EXPECT_EQ(t.ofRun(left), u"Ann left"_s);
    // The empty run has no last message to read, so it must give nothing rather than reach for
    // one.
    EXPECT_FALSE(t.ofRun({}));
}

TEST_F(ChatLineTextTest, CharactersAddedAndSessionTimes) {
    Message one = eventLine(ChatEventKind::charactersAdded, u"ann"_s);
    one.chatEvent->characters = {ChatEventCharacter{u"c1"_s, u"Vex"_s, true}};
    EXPECT_EQ(text(u"cid"_s).of(one), u"Ann added the AI character Vex"_s);
    // Only the flag changes between the two checks, so the different wording can come from nothing
    // else.
    one.chatEvent->characters[0].ai = false;
    EXPECT_EQ(text(u"cid"_s).of(one), u"Ann added Vex"_s);
    Message five = eventLine(ChatEventKind::charactersAdded, u"ann"_s);
    for (const char* n : {"A", "B", "C", "D", "E"})
        five.chatEvent->characters.append(
            ChatEventCharacter{QString::fromLatin1(n), QString::fromLatin1(n), false});
    five.chatEvent->characters[4].name.reset();  // a character without a name reads "Character"
    // A and B are named; C, D and the nameless fifth make up the 3.
    EXPECT_EQ(text(u"cid"_s).of(five), u"Ann added A, B and 3 more"_s);

    const ChatLineText t = text(u"cid"_s);
    // Same year as the fixed clock, so the phrase begins with weekday, month and day, and 2024
    // must not appear anywhere in it.
    const QString thisYear = t.when(QDateTime(QDate(2024, 12, 21), QTime(15, 4)));
    // Barely seven months after the fixed clock, yet in another year: the calendar year decides,
    // not the distance in time.
    const QString nextYear = t.when(QDateTime(QDate(2025, 1, 3), QTime(15, 4)));
    EXPECT_TRUE(thisYear.startsWith(u"Sat, Dec 21 "_s)) << thisYear.toStdString();
    EXPECT_FALSE(thisYear.contains(u"2024"_s));
    EXPECT_TRUE(nextYear.contains(u"2025"_s)) << nextYear.toStdString();
    // Another language orders the pieces its own way.
    ChatLineText de = t;
    // Only the locale name changes while the texts stay English. That is enough, because `when`
    // formats by locale name and takes nothing from the localized texts.
    de.localeName = u"de"_s;
    const QString german = de.when(QDateTime(QDate(2024, 12, 21), QTime(15, 4)));
    EXPECT_TRUE(german.startsWith(u"Sa., 21. Dez."_s)) << german.toStdString();
    EXPECT_TRUE(german.endsWith(u"15:04"_s)) << german.toStdString();
}

// For a role change the actor comes first and the target second; the checks by index rely on that
// order.
TEST(ChatLineDetailsTest, WhomALineNames) {
    Message role = eventLine(ChatEventKind::roleTaken, u"ann"_s);
    role.chatEvent->targetId = u"bob"_s;
    role.chatEvent->targetName = u"Bob"_s;
    const ChatLineDetails details = ChatLineDetails::of(role, std::nullopt);
    ASSERT_EQ(details.people.size(), 2);
    EXPECT_EQ(details.people[0].userId, u"ann"_s);
    EXPECT_EQ(details.people[1].userId, u"bob"_s);
    // An actor is set, yet a moderation line must not reveal one.
    EXPECT_TRUE(ChatLineDetails::of(eventLine(ChatEventKind::moderationNsfw, u"ann"_s), std::nullopt)
                    .people.isEmpty());
    // Ann is the author of the first and the last message, so two people are expected from three
    // messages.
    QList<Message> run = {eventLine(ChatEventKind::memberJoined, u"ann"_s),
                          eventLine(ChatEventKind::memberJoined, u"bob"_s),
                          eventLine(ChatEventKind::memberJoined, u"ann"_s)};
    const ChatLineDetails ofRun = ChatLineDetails::of(run.last(), run);
    ASSERT_EQ(ofRun.people.size(), 2);
    // Times are kept only for runs, where each person has a line of their own; a single line
    // leaves them unset.
    EXPECT_TRUE(ofRun.people[0].at.has_value());
}

// Opened the way a tap on a line opens it: as a bottom sheet over the chat, its texts read there.
TEST(ChatLineDetailsTest, ATappedLineOpensItsSheetOverTheChat) {
    Navigator navigator;
    // The navigator is the parent and owns the scope, which is why the result of `new` isn't kept.
    // The scope has to be there before widgets below it ask for their texts.
    new LocalizationScope(u"en", &navigator);
    navigator.resize(700, 800);
    navigator.show();
    // Filled by the route's builder, and needed afterwards as the context from which the sheet is
    // opened.
    QWidget* page = nullptr;
    navigator.push(std::make_unique<ShownAtOncePageRoute>(RouteSettings{u"chat"_s, {}}, [&page] {
        page = new QWidget;
        return page;
    }));
    QApplication::processEvents();
    // The sources are empty, so the sheet must also build with none of its callbacks set.
    showChatLineDetails(page, u"me"_s, eventLine(ChatEventKind::memberJoined, u"ann"_s), std::nullopt, {});
    // The chat page and the sheet on top of it: the sheet is a route of its own, not a child drawn
    // inside the page.
    EXPECT_EQ(navigator.depth(), 2);
    QWidget* sheet = nullptr;
    // The sheet is searched among all widgets and waited for, so the test doesn't depend on where
    // it is attached or on its content being there at once.
    ASSERT_TRUE(testing::spinUntil([&] {
        for (QWidget* w : QApplication::allWidgets())
            if (w->objectName() == u"chat-line-details"_s)
                sheet = w;
        return sheet != nullptr;
    }));
    EXPECT_NE(sheet->findChild<QLabel*>(u"chat-line-details-sentence"_s), nullptr);
}

TEST(ChatLineDetailsTest, TheSheetNamesTheReaderAsYouAndClosesBeforeItActs) {
    QWidget host;
    new LocalizationScope(u"en", &host);
    Message role = eventLine(ChatEventKind::roleGiven, u"ann"_s);
    role.chatEvent->targetId = u"me"_s;
    role.chatEvent->targetName = u"Me"_s;
    // The event gives no name for this character, so the tile's title has to come from the
    // `characterName` source.
    role.chatEvent->characters = {ChatEventCharacter{u"c-oracle"_s, std::nullopt, true}};
    // One shared log for closing and opening, so that the order of the calls can be compared and
    // not just whether they happened.
    QStringList told;
    ChatLineDetailsSources sources;
    sources.participant = [](const QString& id) -> std::optional<ChatParticipant> {
        // "me" is unknown as a participant, so the "You" on that tile can't come from this lookup.
        if (id != u"ann"_s)
            return std::nullopt;
        ChatParticipant p;
        p.userId = id;
        p.username = u"Annabel"_s;
        p.profilePicture = u"https://cdn.example.com/ann.png"_s;
        return p;
    };
    sources.characterName = [](const QString&) -> std::optional<QString> { return u"The Oracle"_s; };
    sources.openPerson = [&](const QString& id, const QString& name, const std::optional<QString>& picture) {
        told << u"person "_s + id + u" "_s + name + u" "_s + picture.value_or(QString());
    };
    sources.openCharacter = [&](const QString& id) { told << u"character "_s + id; };
    // The close callback only writes to the log. The sheet therefore stays alive, and a second
    // tile can be clicked after the first.
    QWidget* sheet = buildChatLineDetails(
        u"me"_s, role, std::nullopt, sources, [&](QWidget*) { told << u"closed"_s; }, &host);
    auto* sentence = sheet->findChild<QLabel*>(u"chat-line-details-sentence"_s);
    ASSERT_TRUE(sentence);
    // The message carries "ann" and the participant is "Annabel", so the sentence must go through
    // the participant source as well.
    EXPECT_TRUE(sentence->text().contains(u"Annabel"_s)) << sentence->text().toStdString();
    ASSERT_TRUE(sheet->findChild<QLabel*>(u"chat-line-details-when"_s));
    auto* ann = sheet->findChild<QPushButton*>(u"chat-line-person-ann"_s);
    auto* me = sheet->findChild<QPushButton*>(u"chat-line-person-me"_s);
    auto* oracle = sheet->findChild<QPushButton*>(u"chat-line-character-c-oracle"_s);
    ASSERT_TRUE(ann && me && oracle);
    // Each tile: the avatar, the title, the subtitle when there is one, the chevron.
    const auto titleOf = [](QWidget* tile) {
        auto* title = tile->findChild<ClampedText*>(u"chat-line-tile-title"_s);
        return title ? title->text() : QString();
    };
    const auto subtitleOf = [](QWidget* tile) {
        auto* below = tile->findChild<QLabel*>(u"chat-line-tile-subtitle"_s);
        return below ? below->text() : QString();
    };
    EXPECT_EQ(titleOf(ann), u"Annabel"_s);
    EXPECT_EQ(titleOf(me), u"You"_s);
    EXPECT_EQ(titleOf(oracle), u"The Oracle"_s);
    EXPECT_EQ(subtitleOf(oracle), u"AI Character"_s);
    // A single line gives its people no time, so a person's tile has nothing to show below the
    // name.
    EXPECT_TRUE(subtitleOf(ann).isEmpty());
    ASSERT_NE(ann->findChild<UserProfileAvatar*>(), nullptr);
    EXPECT_EQ(ann->findChild<UserProfileAvatar*>()->picture(), u"https://cdn.example.com/ann.png"_s);
    EXPECT_NE(oracle->findChild<MediaAvatar*>(), nullptr);
    EXPECT_NE(ann->findChild<QLabel*>(u"chat-line-tile-chevron"_s), nullptr);
    ann->click();
    oracle->click();
    // Each tap logs "closed" first and its action second. The person's entry carries the
    // participant's name and picture, not those of the message.
    EXPECT_EQ(told, (QStringList{u"closed"_s, u"person ann Annabel https://cdn.example.com/ann.png"_s,
                                 u"closed"_s, u"character c-oracle"_s}));

    // A deleted-message line names nobody: no people header.
    QWidget* quiet = buildChatLineDetails(u"me"_s, eventLine(ChatEventKind::messageDeleted, u"ann"_s),
                                          std::nullopt, sources, {}, &host);
    // The message does have an actor, ann, but deletion lines list no people, so the header must
    // be left out with them.
    EXPECT_EQ(quiet->findChild<QLabel*>(u"chat-line-details-people"_s), nullptr);
}

}  // namespace
}  // namespace zt
