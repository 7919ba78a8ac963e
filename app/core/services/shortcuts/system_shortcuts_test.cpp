// System shortcuts on a fake clock: the snapshot (60 of 75 chats, newest first, a chat listed once,
// direct chats by the other member's name, blank titles and nameless members left out, own
// non-AI characters of a chat, the shortened texts, the key order of its JSON), the 2 s debounce and
// the unchanged snapshot sent once, the channel answers ("open", "send", anything else), the
// request read from its arguments, the sender's outcomes and `wordsIn`.

#include "core/services/shortcuts/system_shortcuts.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/errors/auth_exceptions.h"
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "l10n/app_localizations.h"
#include "libs/async/fake_clock.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;

// The minutes count from a fixed moment, so a larger number means a newer chat: 5 gives
// 1,700,000,300 seconds. The kind keeps its default, which build() handles as a group chat.
Chat group(const QString& id, const QString& title, qint64 minutes) {
    Chat chat;
    chat.id = id;
    chat.title = title;
    chat.lastMessageAt = QDateTime::fromSecsSinceEpoch(1'700'000'000 + minutes * 60);
    return chat;
}

// Not AI unless asked for, so by default only the owner and the id decide whether build() keeps
// the character.
ChatCharacter castMember(const QString& characterId, const QString& ownerId, bool ai = false) {
    ChatCharacter character;
    character.characterId = characterId;
    character.ownerId = ownerId;
    character.isAi = ai;
    return character;
}

// The title stays empty on purpose: build() must take the name from the members. "me" is the
// fixture's user, which makes "u2" the other one.
Chat direct(const QString& id, const QString& otherName, qint64 minutes) {
    Chat chat = group(id, QString(), minutes);
    chat.kind = ChatKind::direct;
    DirectInfo info;
    info.members = {ChatMember{u"me"_s, u"Me"_s, {}}, ChatMember{u"u2"_s, otherName, {}}};
    chat.direct = info;
    return chat;
}

// The platform side of "zantu/shortcuts": records what the app sends.
class ShortcutsPlatform {
public:
    // Records each method name and answers with success, so the app has no error to log. An
    // "update" must carry a text, as its argument is dereferenced unchecked.
    ShortcutsPlatform() {
        channel_.setMethodCallHandler([this](const engine::MethodCall& call, engine::MethodResult result) {
            calls.append(call.method);
            if (call.method == u"update"_s) {
                updates.append(*call.arguments.getIf<QString>());
            }
            result.success();
        });
    }
    engine::BinaryMessenger* messenger() { return &link_.app(); }
    // Plays the platform side calling the app, and waits for the answer. With no handler installed
    // on the app's end, the response is not a success.
    engine::MethodResponse call(const QString& method, const EncodableValue& arguments) {
        return testing::await(channel_.invoke(method, arguments));
    }
    QStringList calls;
    QStringList updates;

private:
    // Declared before the channel, whose initializer already takes the link's platform end.
    engine::MessengerLink link_;
    engine::MethodChannel channel_{&link_.platform(), SystemShortcutsService::kChannel};
};

// What the sender handed to the post function, kept so that a test can tell a local refusal from
// one by the service.
struct Posted {
    QString url;
    QJsonObject body;
};

// Feeds the coordinator from plain members. The input functions read them at the time of the call,
// so a test can change the user, the chats or the answer after make(). Coordinators are locals of
// the test bodies and are destroyed before the clock, the link and the lists they refer to.
class SystemShortcutsTest : public ::testing::Test {
protected:
    SystemShortcutsCoordinator::Inputs inputs() {
        SystemShortcutsCoordinator::Inputs in;
        in.userId = [this] { return user_; };
        in.groupChats = [this] { return groups_; };
        in.directChats = [this] { return directs_; };
        in.characters = [this] { return characters_; };
        in.chatCharacters = [this](QString chatId) -> QCoro::Task<QList<ChatCharacter>> {
            co_return cast_.value(chatId);
        };
        in.words = [] { return wordsIn(u"en"_s); };
        // Any QObject signal serves as the source of changes. The connection is returned so that
        // the coordinator can cut it in stop().
        in.changes = [this](std::function<void()> onChange) {
            return QList<QMetaObject::Connection>{
                QObject::connect(&changes_, &QObject::objectNameChanged, [onChange] { onChange(); })};
        };
        in.post = [this](QString url, QJsonObject body) -> QCoro::Task<HttpResponse> {
            // Recorded before the sign-in check, so an attempt that ends in the exception is
            // counted as well.
            posted_.push_back({url, body});
            if (signedOut_) {
                throw SignedOutException(u"signed out"_s);
            }
            co_return answer_;
        };
        // Copied here, unlike the members above: changing address_ later has no effect on inputs
        // already made.
        in.messagesAddress = address_;
        return in;
    }
    std::unique_ptr<SystemShortcutsCoordinator> make(bool enabled) {
        // The fake clock makes the debounce run only when a test advances it.
        return std::make_unique<SystemShortcutsCoordinator>(inputs(), enabled, platform_.messenger(),
                                                            &clock_);
    }
    // Dereferences the result, so a user must be set; without one build() gives nothing.
    ShortcutsSnapshot snapshot(SystemShortcutsCoordinator& coordinator) {
        return *testing::await(coordinator.build());
    }
    // Qt emits the signal only when the name really differs, so each call in a test needs a new
    // name.
    void change(const QString& name) { changes_.setObjectName(name); }

    async::FakeClock clock_;
    ShortcutsPlatform platform_;
    QObject changes_;
    std::optional<QString> user_ = u"me"_s;
    QList<Chat> groups_;
    QList<Chat> directs_;
    QList<ShortcutCharacter> characters_;
    QHash<QString, QList<ChatCharacter>> cast_;
    QString address_ = u"https://messages.test/"_s;
    // An accepted send unless a test replaces it.
    HttpResponse answer_{201, u"{}"_s, {}};
    bool signedOut_ = false;
    std::vector<Posted> posted_;
};

// Chat i is active at minute i, so the newest sixty run from 74 down to 15. The direct "g74" has
// the same minute as the group of that id; the group comes first in the stable order and the
// direct one is skipped as seen.
TEST_F(SystemShortcutsTest, SeventyFiveChatsGiveTheNewestSixtyEachOnce) {
    for (int i = 0; i < 75; ++i) {
        groups_.append(group(u"g%1"_s.arg(i), u"Chat %1"_s.arg(i), i));
    }
    directs_.append(direct(u"g74"_s, u"Ann"_s, 74));  // also a group chat: listed once
    auto coordinator = make(false);
    const ShortcutsSnapshot shot = snapshot(*coordinator);
    ASSERT_EQ(shot.chats.size(), 60);
    EXPECT_EQ(shot.chats.first().id, u"g74"_s);
    EXPECT_EQ(shot.chats.last().id, u"g15"_s);
    EXPECT_EQ(std::count_if(shot.chats.begin(), shot.chats.end(),
                            [](const ShortcutChat& c) { return c.id == u"g74"_s; }),
              1);
}

// By minutes the order is d2, d1, g1, g2, g3. With the nameless d2 and the blank g2 left out, d1,
// g1 and g3 remain at the indexes checked below.
TEST_F(SystemShortcutsTest, WhatAChatAndACharacterCarry) {
    // Three cases for the description: white space to tidy, none at all, and 200 letters, which
    // are cut to 139 and the ellipsis.
    characters_ = {{u"c1"_s, u"Elara"_s, u"  A  scholar\nwho reads  "_s},
                   {u"c2"_s, u"Corin"_s, std::nullopt},
                   {u"c3"_s, u"Bram"_s, QString(200, u'x')}};
    Chat tagged = group(u"g1"_s, u"  The Inn  "_s, 5);
    tagged.tagline = u"A storm\nand a stranger"_s;
    tagged.description = u"ignored while there is a tagline"_s;
    groups_ = {tagged, group(u"g2"_s, u"   "_s, 4), group(u"g3"_s, u"Plain"_s, 3)};
    directs_ = {direct(u"d1"_s, u"Mira"_s, 6), direct(u"d2"_s, QString(), 7)};
    // One entry for each reason to be left out, after one that stays: c2 is AI, c3 belongs to
    // someone else, and "zz" is not in the user's list.
    cast_[u"g1"_s] = {castMember(u"c1"_s, u"me"_s), castMember(u"c2"_s, u"me"_s, true),
                      castMember(u"c3"_s, u"u2"_s), castMember(u"zz"_s, u"me"_s)};
    auto coordinator = make(false);
    const ShortcutsSnapshot shot = snapshot(*coordinator);
    ASSERT_EQ(shot.chats.size(), 3);  // the blank title and the nameless member are left out
    EXPECT_EQ(shot.chats[0], (ShortcutChat{u"d1"_s, u"Mira"_s, true, std::nullopt, {}}));
    EXPECT_EQ(shot.chats[1].title, u"The Inn"_s);
    EXPECT_EQ(shot.chats[1].subtitle, u"A storm and a stranger"_s);
    ASSERT_EQ(shot.chats[1].characters.size(), 1);  // own, not AI, known to the user
    EXPECT_EQ(shot.chats[1].characters[0].description, u"A scholar who reads"_s);
    EXPECT_EQ(shot.characters[2].description, QString(139, u'x') + u"…"_s);

    const QJsonObject json = QJsonDocument::fromJson(shot.toJsonText()).object();
    // The order of keys is checked on the raw text, since a parsed QJsonObject no longer shows it.
    const QString text = QString::fromUtf8(shot.toJsonText());
    EXPECT_TRUE(text.startsWith(
        u"{\"user_id\":\"me\",\"can_send\":true,\"language\":\"en\",\"labels\":{\"chats\":\"Chats\","
        u"\"messages\":\"Messages\",\"new_message\":\"New Message\"},\"chats\":["_s))
        << text.toStdString();
    // The closing brace right after "direct" proves that neither a subtitle nor a character list
    // follows.
    EXPECT_TRUE(text.contains(u"{\"id\":\"d1\",\"title\":\"Mira\",\"direct\":true}"_s));
    EXPECT_TRUE(text.contains(
        u"\"id\":\"g3\",\"title\":\"Plain\",\"direct\":false}"_s));       // no subtitle, no characters
    EXPECT_TRUE(text.contains(u"{\"id\":\"c2\",\"name\":\"Corin\"}"_s));  // no description
    EXPECT_EQ(json.value("characters"_L1).toArray().size(), 3);
}

TEST_F(SystemShortcutsTest, ShortTexts) {
    // One flag is a single perceived character but two code points and four UTF-16 units. 140
    // flags are 560 units long and must still pass uncut, which a limit on QString's size would
    // not allow.
    const QString flag = u"🇸🇪"_s;
    EXPECT_FALSE(shortcutText(std::nullopt));
    EXPECT_FALSE(shortcutText(u" \n\t "_s));
    EXPECT_EQ(shortcutText(flag.repeated(140)), flag.repeated(140));
    EXPECT_EQ(shortcutText(flag.repeated(141)), flag.repeated(139) + u"…"_s);
}

// The second change comes at 1,500 ms and moves the deadline to 3,500 ms. At 3,499 ms nothing may
// have been sent; one more millisecond sends the single update, which also covers the publish
// scheduled by start().
TEST_F(SystemShortcutsTest, ChangesPublishOnceTwoSecondsAfterTheLast) {
    groups_ = {group(u"g1"_s, u"One"_s, 1)};
    auto coordinator = make(true);
    coordinator->start();
    // Channel calls finish through the event loop, so the test waits for the recorded call instead
    // of reading it straight after start().
    ASSERT_TRUE(testing::spinUntil([this] { return platform_.calls.contains(u"ready"_s); }));
    change(u"a"_s);
    clock_.advance(1'500);
    change(u"b"_s);
    clock_.advance(1'999);
    QCoreApplication::processEvents();
    EXPECT_TRUE(platform_.updates.isEmpty());
    clock_.advance(1);
    ASSERT_TRUE(testing::spinUntil([this] { return platform_.updates.size() == 1; }));
    change(u"c"_s);  // nothing the snapshot shows changed
    clock_.advance(2'000);
    // There is no event to wait for when nothing should happen, so the loop is run twice to give
    // an unwanted update the chance to arrive.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(platform_.updates.size(), 1);

    coordinator->signedOut();
    ASSERT_TRUE(testing::spinUntil([this] { return platform_.calls.contains(u"clear"_s); }));
    // Signing out drops the coordinator's own copy too, not only the one on the platform side.
    EXPECT_FALSE(coordinator->lastSnapshot());
}

// Switched off, the coordinator still builds and keeps its snapshot; only the channel stays
// silent. Waiting for lastSnapshot() proves that the debounce really ran, so the empty call list
// isn't just a publish that hasn't happened yet.
TEST_F(SystemShortcutsTest, SwitchedOffSendsNothing) {
    groups_ = {group(u"g1"_s, u"One"_s, 1)};
    auto coordinator = make(false);
    coordinator->start();
    clock_.advance(2'000);
    ASSERT_TRUE(testing::spinUntil([&] { return coordinator->lastSnapshot().has_value(); }));
    coordinator->signedOut();
    QCoreApplication::processEvents();
    EXPECT_TRUE(platform_.calls.isEmpty());
    const engine::MethodResponse answer = platform_.call(u"open"_s, EncodableValue(EncodableMap{}));
    EXPECT_FALSE(answer.isSuccess());  // no handler installed
}

// Calls each method from the platform side against a started coordinator. The clock is never
// advanced, so no snapshot is published in between.
TEST_F(SystemShortcutsTest, TheChannelsAnswers) {
    auto coordinator = make(true);
    QList<QUrl> opened;
    coordinator->service().setOpener([&](const QUrl& url) { opened.append(url); });
    coordinator->start();
    // Shortens the building of argument maps and expected answers, which are compared as whole
    // values.
    auto mapWith = [](std::initializer_list<std::pair<const char*, EncodableValue>> entries) {
        EncodableMap map;
        for (const auto& [key, value] : entries) {
            map.emplace(EncodableValue(key), value);
        }
        return EncodableValue(map);
    };
    EXPECT_EQ(platform_.call(u"open"_s, mapWith({{"url", EncodableValue(u"https://web.test/x"_s)}})).value,
              EncodableValue(false));
    EXPECT_EQ(
        platform_.call(u"open"_s, mapWith({{"url", EncodableValue(u"zantu://open.app/chats"_s)}})).value,
        EncodableValue(true));
    // Holds only the second link, so the refused web address never reached the opener.
    EXPECT_EQ(opened, QList<QUrl>{QUrl(u"zantu://open.app/chats"_s)});
    // A missing text and a blank one lead to the same answer: not ok and without a message,
    // because the request can't be read and the sender is never asked.
    const EncodableValue notSent =
        mapWith({{"ok", EncodableValue(false)}, {"message", EncodableValue(QString())}});
    EXPECT_EQ(platform_.call(u"send"_s, mapWith({{"chat_id", EncodableValue(u"g1"_s)}})).value, notSent);
    EXPECT_EQ(platform_
                  .call(u"send"_s,
                        mapWith({{"chat_id", EncodableValue(u"g1"_s)}, {"text", EncodableValue(u"   "_s)}}))
                  .value,
              notSent);
    // An unknown method is an error on the channel, unlike a refused send, which is a successful
    // call with ok false.
    const engine::MethodResponse other = platform_.call(u"dance"_s, EncodableValue());
    EXPECT_TRUE(other.isError());
    EXPECT_EQ(other.error.message, u"No handler for dance"_s);
}

// Mixes good and unusable values in one map: an unusable optional value is dropped by itself,
// while a missing required one refuses the whole request.
TEST(ShortcutSendRequestTest, FromArgs) {
    EncodableMap args{{EncodableValue("chat_id"), EncodableValue(u" g1 "_s)},
                      {EncodableValue("text"), EncodableValue(u"hello"_s)},
                      {EncodableValue("character_id"), EncodableValue(u"  "_s)},
                      {EncodableValue("title"), EncodableValue(u" The Inn "_s)},
                      {EncodableValue("direct"), EncodableValue(u"yes"_s)},
                      {EncodableValue("chat_characters"),
                       EncodableValue(EncodableList{EncodableValue(u"c1"_s), EncodableValue(int64_t(7))})},
                      {EncodableValue("language"), EncodableValue(u"de-DE"_s)}};
    const std::optional<ShortcutSendRequest> request = ShortcutSendRequest::fromArgs(args);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->chatId, u"g1"_s);
    // The blank id counts as not given, so the message would go out without a character.
    EXPECT_FALSE(request->characterId);
    EXPECT_EQ(request->title, u"The Inn"_s);
    EXPECT_FALSE(request->direct);  // not a boolean
    // The number 7 in the list is taken as the text "7" and not skipped.
    EXPECT_EQ(request->chatCharacters, (QStringList{u"c1"_s, u"7"_s}));
    EXPECT_EQ(request->language, u"de-DE"_s);
    args.erase(EncodableValue("text"));
    EXPECT_FALSE(ShortcutSendRequest::fromArgs(args));
}

TEST_F(SystemShortcutsTest, SendingAndItsResults) {
    // `posts` separates the refusals the sender makes by itself from those the service answers,
    // which can carry the same message.
    struct Case {
        const char* name;
        ShortcutSendRequest request;
        HttpResponse answer;
        QString message;
        bool ok;
        bool posts;
    };
    // The values follow the order of the struct's fields: chat, text, character, title, direct,
    // character name, the chat's characters, language.
    ShortcutSendRequest asElara{u"g1"_s,      u"hi"_s,    u"c1"_s,      u"The Inn"_s,
                                std::nullopt, u"Elara"_s, std::nullopt, {}};
    ShortcutSendRequest plain{u"g1"_s,      u"hi"_s,      std::nullopt, u"The Inn"_s,
                              std::nullopt, std::nullopt, std::nullopt, {}};
    ShortcutSendRequest notInChat = asElara;
    // A list that has entries but not "c1" is enough for the sender to refuse without a request.
    notInChat.chatCharacters = QStringList{u"c9"_s};
    ShortcutSendRequest knownNone = asElara;
    // An empty list refuses nothing, as the "goes out" case below shows; the decision is then left
    // to the service.
    knownNone.chatCharacters = QStringList{};
    ShortcutSendRequest directWithCharacter = asElara;
    directWithCharacter.direct = true;
    const Case cases[] = {
        {"as a character", asElara, {201, u"{}"_s, {}}, u"Sent to The Inn as Elara."_s, true, true},
        {"out of character", plain, {200, u"{}"_s, {}}, u"Sent to The Inn."_s, true, true},
        {"character not in the chat",
         notInChat,
         {201, u"{}"_s, {}},
         u"Elara isn't in The Inn."_s,
         false,
         false},
        {"no characters known goes out",
         knownNone,
         {201, u"{}"_s, {}},
         u"Sent to The Inn as Elara."_s,
         true,
         true},
        {"too long",
         plain,
         {409, u"{\"code\": \"too_long\"}"_s, {}},
         u"That message is too long to send."_s,
         false,
         true},
        {"not friends",
         plain,
         {403, u"{\"code\": \"not_friends\"}"_s, {}},
         u"You can't message them right now."_s,
         false,
         true},
        {"not a member",
         plain,
         {403, u"{\"code\": \"not_member\"}"_s, {}},
         u"You can't message them right now."_s,
         false,
         true},
        {"not allowed",
         plain,
         {422, u"{\"code\": \"content_not_allowed\"}"_s, {}},
         u"That message wasn't sent. It has something Zantux doesn't allow."_s,
         false,
         true},
        {"refused character",
         asElara,
         {409, u"{\"code\": \"character_not_in_chat\"}"_s, {}},
         u"Elara isn't in The Inn."_s,
         false,
         true},
        {"server error, not JSON",
         plain,
         {500, u"<html>"_s, {}},
         u"Couldn't send it. Open Zantux and try again."_s,
         false,
         true},
    };
    const std::unique_ptr<AppLocalizations> words = wordsIn(u"en"_s);
    ShortcutSender sender(inputs().post, address_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's list grows with each post, so it is emptied to let the count below speak
        // for this case alone.
        posted_.clear();
        // The post function reads this member when called, so the one sender above gets a
        // different answer in each case.
        answer_ = c.answer;
        const ShortcutSendResult result = testing::await(sender.send(c.request, *words));
        EXPECT_EQ(result, (ShortcutSendResult{c.ok, c.message}));
        ASSERT_EQ(posted_.size(), c.posts ? 1u : 0u);
        if (c.posts) {
            EXPECT_EQ(posted_[0].url, u"https://messages.test/messages"_s);  // one trailing "/" dropped
            EXPECT_EQ(posted_[0].body.value("content"_L1).toString(), u"hi"_s);
            // Only its presence is checked, since the expected value isn't fixed by the test.
            EXPECT_FALSE(posted_[0].body.value("temp_message_id"_L1).toString().isEmpty());
        }
    }
    posted_.clear();
    answer_ = {201, u"{}"_s, {}};
    // A direct chat drops the character: although the request names "c1", the body goes out as
    // "ooc" and without a character id.
    testing::await(sender.send(directWithCharacter, *words));
    ASSERT_EQ(posted_.size(), 1u);
    EXPECT_EQ(posted_[0].body.value("message_type"_L1).toString(), u"ooc"_s);
    EXPECT_FALSE(posted_[0].body.contains("character_id"_L1));
    // Makes the post function throw, and the sender has to turn the exception into a text instead
    // of passing it on.
    signedOut_ = true;
    EXPECT_EQ(testing::await(sender.send(plain, *words)).message, u"Sign in to Zantux first."_s);
    // An address of blanks alone makes canSend() false, and the result is the same general text as
    // for a server error.
    EXPECT_EQ(testing::await(ShortcutSender(inputs().post, u"  "_s).send(plain, *words)).message,
              u"Couldn't send it. Open Zantux and try again."_s);
}

// start() is never called, so there is no kept snapshot and send() has to build one itself. It
// works with the service switched off, because sending doesn't need the channel.
TEST_F(SystemShortcutsTest, TheRunningAppCompletesARequestFromItsSnapshot) {
    characters_ = {{u"c1"_s, u"Elara"_s, std::nullopt}, {u"c2"_s, u"Corin"_s, std::nullopt}};
    groups_ = {group(u"g1"_s, u"The Inn"_s, 1)};
    cast_[u"g1"_s] = {castMember(u"c2"_s, u"me"_s)};
    auto coordinator = make(false);
    // Elara is the user's, but only Corin is among the chat's characters: refused without a request.
    ShortcutSendRequest request{u"g1"_s,      u"hi"_s,      u"c1"_s,      std::nullopt,
                                std::nullopt, std::nullopt, std::nullopt, {}};
    EXPECT_EQ(testing::await(coordinator->send(request)).message, u"Elara isn't in The Inn."_s);
    EXPECT_TRUE(posted_.empty());
    // The same request now stops at the first check, before the chat or the character is looked
    // at.
    user_.reset();
    EXPECT_EQ(testing::await(coordinator->send(request)).message, u"Sign in to Zantux first."_s);
}

// Both separators are cut, a language outside the ten falls back to English, and so does an absent
// tag.
TEST(WordsInTest, LanguageTags) {
    EXPECT_EQ(wordsIn(u"pt-BR"_s)->localeName(), u"pt"_s);
    EXPECT_EQ(wordsIn(u"zh_Hant"_s)->localeName(), u"zh"_s);
    EXPECT_EQ(wordsIn(u"sv"_s)->localeName(), u"en"_s);
    EXPECT_EQ(wordsIn(std::nullopt)->localeName(), u"en"_s);
}

}  // namespace
}  // namespace zt
