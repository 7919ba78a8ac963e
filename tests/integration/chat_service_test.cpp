// The chat service against the stand-in: construction without its address, the feature switches on a
// fake clock (the 300 s cache, 404 and 500), the key-by-key chat change body, one failure table over
// operation, status and body (what passes unwrapped, what the guards wrap, the server's texts and the
// fallbacks), channel failure kinds, approvals into another thread, and the participant memory cache
// (people who left stay known, a missing list keeps the cache, profile changes rewrite every list).

#include <QJsonArray>

#include "core/services/chat_service_join_requests_api.h"
#include "features/chat/domain/feature_switches.h"
#include "tests/integration/chat_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Reply;
using fake::Step;

class ChatServiceTest : public testing::ChatServiceFixture {
protected:
    // Counts the feature requests that reached the server so far in the test. The total is never
    // reset, so an unchanged count after another features() call means that the answer came from
    // memory.
    int featureRequests() { return stub_.log().count(u"GET"_s, chatPath(u"/chats/features"_s)); }
    ChatFeatures features() { return testing::await(chats_->getFeatures()); }
    void setSwitches(bool on) {
        for (FeatureSwitch* s :
             {&ThreadsSwitch::on(), &ChannelsSwitch::on(), &SessionsSwitch::on(), &RolesSwitch::on()}) {
            s->setValue(on);
        }
    }
};

TEST_F(ChatServiceTest, ConstructionNeedsTheChatAddress) {
    // The key is present but its value is empty; the constructor has to treat that like an absent
    // key.
    dotenv::env().loadFromString(u"CHAT_API_URL=\n"_s);
    try {
        ChatService broken(*http_, *participants_, prefs_.preferences, &clock_);
        // Reached only if the constructor did not throw, so a silent success fails the test too.
        ADD_FAILURE() << "constructed without CHAT_API_URL";
    } catch (const Exception& e) {
        // Only the start of the message is compared, which leaves the rest of the text free to
        // change.
        EXPECT_TRUE(e.message().startsWith(u"CHAT_API_URL not found in environment variables."_s))
            << e.message().toStdString();
    }
}

TEST_F(ChatServiceTest, FeaturesAreAnsweredFromMemoryStrictlyUnderFiveMinutes) {
    world().features = QJsonObject{{"threads"_L1, true}, {"roles"_L1, true}};
    EXPECT_TRUE(features().threads);
    // 299 900 ms is still under the limit of 300 000, so memory answers. The 100 ms added further
    // down make the age exactly 300 000, which already counts as expired.
    clock_.advance(299'900);
    EXPECT_TRUE(features().threads);
    EXPECT_EQ(featureRequests(), 1);
    clock_.advance(100);  // 300 s after the answer
    // The server's answer changes together with the expiry, so the new request shows in the value
    // as well as in the count.
    world().features = QJsonObject{{"threads"_L1, false}};
    EXPECT_FALSE(features().threads);
    EXPECT_EQ(featureRequests(), 2);
}

TEST_F(ChatServiceTest, FeatureAnswersSetTheSwitchesAndWhatIsRemembered) {
    // A missing "games" means on, a missing "threads" off.
    world().features = QJsonObject{{"channels"_L1, true}, {"roles"_L1, true}, {"rich_push"_L1, true}};
    // The answer also holds "roles", which is not set here; it is checked through RolesSwitch
    // further down.
    ChatFeatures expected;
    expected.threads = false;
    expected.games = true;
    expected.channels = true;
    expected.richPush = true;
    EXPECT_EQ(features(), expected);
    EXPECT_FALSE(ThreadsSwitch::on().value());
    EXPECT_TRUE(ChannelsSwitch::on().value());
    EXPECT_TRUE(RolesSwitch::on().value());
    // The default is the opposite of the expected value, so a preference that was never written
    // fails the check. The channels check after the 404 does the same with a default of true.
    EXPECT_TRUE(prefs_.preferences.getBool(u"chat_switch_rich_push"_s).value_or(false));

    // 404: no switches on this service. Threads, channels, sessions and roles go off, games on, and the
    // answer is not cached (the cache of the 200 above has expired meanwhile).
    clock_.advance(ChatService::kFeaturesFreshMs);
    world().featuresStatus = 404;
    // Apart from games, everything stays at the defaults of ChatFeatures, including rich push,
    // which the 200 before it had turned on and stored.
    ChatFeatures none;
    none.games = true;
    EXPECT_EQ(features(), none);
    EXPECT_FALSE(ChannelsSwitch::on().value());
    EXPECT_FALSE(RolesSwitch::on().value());
    EXPECT_FALSE(prefs_.preferences.getBool(u"chat_switch_channels"_s).value_or(true));
    // The clock has not moved since the 404, so a cached answer would keep the count at 2. The
    // three requests are the 200 and two 404s.
    features();
    EXPECT_EQ(featureRequests(), 3) << "a 404 is asked again";
}

TEST_F(ChatServiceTest, AFailedFeatureAnswerChangesNothing) {
    // Both stored values are the opposite of what a 404 gives (games on, rich push off), so the
    // fallback can't be mistaken for that answer.
    prefs_.preferences.setBool(u"chat_switch_games"_s, false);
    prefs_.preferences.setBool(u"chat_switch_rich_push"_s, true);
    setSwitches(true);
    // Three ways to get no usable answer: an error status, a 200 whose body is not JSON, and a
    // lost connection. All of them must lead to the same fallback.
    for (const Step& step :
         {Step::status(500), Step::respond(Reply::text("<html>", 200, "text/html")), Step::drop()}) {
        // Every request takes the step: the network layer sends an idempotent request again once
        // when the connection drops.
        stub_.scriptAlways(u"GET"_s, chatPath(u"/chats/features"_s), step);
        // Games and rich push come from the stored preferences. The other fields are left at their
        // defaults although the switches are on: a failed answer leaves the switches alone but
        // does not copy them into the result.
        ChatFeatures fallback;
        fallback.games = false;
        fallback.richPush = true;
        EXPECT_EQ(features(), fallback);
        EXPECT_TRUE(ThreadsSwitch::on().value());
        EXPECT_TRUE(RolesSwitch::on().value());
        EXPECT_FALSE(prefs_.preferences.getBool(u"chat_switch_games"_s).value_or(true));
        // A step set with scriptAlways stays in force for later requests, so it has to go before
        // the next one is set.
        stub_.clearScripts();
    }
    // A lower bound, because the dropped request may be sent twice. The clock stands still
    // throughout, so a cached fallback would have kept the count at 1.
    EXPECT_GE(featureRequests(), 3) << "nothing was cached";
    setSwitches(false);
}

TEST_F(ChatServiceTest, ChatChangesAreBuiltKeyByKey) {
    const QString id = newChat();
    const QString path = chatPath(u"/chats/"_s + id);
    ChatUpdate opacity;
    // Opacity has no top-level key of its own; it travels inside "settings", even when no other
    // setting is given.
    opacity.backgroundOpacity = 0.5;
    ChatUpdate settingsAndOpacity;
    // Given settings and opacity must end up in one "settings" object: the nameplate stays and
    // background_opacity is added beside it.
    settingsAndOpacity.settings = QJsonObject{{"nameplate"_L1, u"np1"_s}};
    settingsAndOpacity.backgroundOpacity = 0.25;
    ChatUpdate spaces;
    // Blank text is treated differently by field. A title that trims to nothing is left out of the
    // body, while a blank description is sent as an empty string, which clears it.
    spaces.title = u"   "_s;
    spaces.description = u"  "_s;
    ChatUpdate blankStory;
    blankStory.background = u" \n "_s;
    ChatUpdate trimmed;
    trimmed.title = u"  Inn  "_s;
    // A null QString that was assigned still counts as given and goes out as an empty string. Only
    // a field that was never set is left out.
    trimmed.thumbnail = QString();
    struct Case {
        const char* name;
        ChatUpdate update;
        QJsonObject body;
    } cases[] = {
        {"opacity only", opacity, {{"settings"_L1, QJsonObject{{"background_opacity"_L1, 0.5}}}}},
        {"settings and opacity",
         settingsAndOpacity,
         {{"settings"_L1, QJsonObject{{"nameplate"_L1, u"np1"_s}, {"background_opacity"_L1, 0.25}}}}},
        {"title and description of spaces", spaces, {{"description"_L1, u""_s}}},
        {"blank background clears the story", blankStory, {{"background"_L1, u""_s}}},
        {"trimmed title, empty thumbnail", trimmed, {{"title"_L1, u"Inn"_s}, {"thumbnail"_L1, u""_s}}},
    };
    for (const Case& c : cases) {
        // The cases share one chat and one path, so lastBody must be read right after each update,
        // before the next PUT replaces it as the latest.
        testing::await(chats_->updateChat(id, c.update));
        EXPECT_EQ(lastBody(u"PUT"_s, path), c.body) << c.name;
    }
    // Taken after the table has run, so the comparison below covers only the empty update. That
    // one fails before any request is made, and its message still gets the operation's prefix from
    // the guard.
    const int sent = stub_.log().count(u"PUT"_s, path);
    EXPECT_EQ(testing::failureOf(chats_->updateChat(id, ChatUpdate{})),
              u"Exception|Failed to update chat: Exception: No fields provided to update chat"_s);
    EXPECT_EQ(stub_.log().count(u"PUT"_s, path), sent) << "nothing to send, nothing sent";
}

// Each case scripts one endpoint, runs one operation and compares the failure as "type|message".
// The type part matters as much as the text, since callers can tell SlotLimit, ChatFull or
// ChatGone from a plain Exception only by it.
TEST_F(ChatServiceTest, FailuresByOperationStatusAndBody) {
    const QString id = newChat();
    const QString one = chatPath(u"/chats/"_s + id);
    // A refusal that the service can read: the reason becomes notAllowedAnywhere and the field
    // becomes title in the expected text. The 422 with a plain text body further down has neither,
    // so it ends as an ordinary wrapped Exception.
    const QJsonObject refused{{"reason"_L1, u"content_not_allowed"_s}, {"field"_L1, u"title"_s}};
    struct Case {
        const char* name;
        QString method;
        QString path;
        // What the server does with the request: a status with an optional JSON body, a raw reply
        // for bodies that are not JSON, or a dropped connection.
        Step step;
        // A function rather than a ready task, so the operation is not started until the loop has
        // scripted its reply.
        std::function<QCoro::Task<void>()> call;
        QString expected;
    };
    // The operations return tasks of different result types, and this drops the result so that all
    // of them fit Case::call. The task is taken by value and so lives in the coroutine's own
    // frame; a reference could dangle once the calling lambda has returned. Operations that
    // already return Task<void> are passed on directly.
    auto voidOf = [](auto task) -> QCoro::Task<void> { co_await std::move(task); };
    ChatService& s = *chats_;
    // A doubled text such as "Failed to load chats: Exception: Failed to load chats: 500" is the
    // inner failure put into words by the guard around it; typed failures pass without that
    // prefix. Server texts are trimmed, so "  No slot left " becomes "No slot left". For leaveChat
    // the order is "error", then "message", then the status. A 400 from addAiCharacter becomes
    // AiCharactersFull for the text about the maximum, but stays a plain failure for "Unknown
    // character".
    const std::vector<Case> cases = {
        {"getChats 500 is wrapped twice", u"GET"_s, chatPath(u"/chats"_s), Step::status(500),
         [&] { return voidOf(s.getChats()); },
         u"Exception|Failed to load chats: Exception: Failed to load chats: 500"_s},
        {"createChat 409 unwrapped", u"POST"_s, chatPath(u"/chats"_s),
         Step::status(409, {{"error"_L1, u"  No slot left "_s}}),
         [&] { return voidOf(s.createChat(u"X"_s)); }, u"SlotLimit|No slot left"_s},
        {"createChat 422 refusal passes", u"POST"_s, chatPath(u"/chats"_s), Step::status(422, refused),
         [&] { return voidOf(s.createChat(u"X"_s)); },
         u"Refusal|ContentRefusal(notAllowedAnywhere, none, title)"_s},
        {"createChat 422 without JSON", u"POST"_s, chatPath(u"/chats"_s),
         Step::respond(Reply::text("nope", 422)), [&] { return voidOf(s.createChat(u"X"_s)); },
         u"Exception|Failed to create chat: Exception: Failed to create chat: 422 - nope"_s},
        {"duplicate 402 padded", u"POST"_s, one + u"/duplicate"_s,
         Step::status(402, {{"error"_L1, u"  Buy a slot  "_s}}),
         [&] { return voidOf(s.duplicateChat(id, u"r1"_s, u"Copy"_s)); }, u"SlotLimit|Buy a slot"_s},
        {"duplicate 402 non-JSON", u"POST"_s, one + u"/duplicate"_s, Step::respond(Reply::text("oops", 402)),
         [&] { return voidOf(s.duplicateChat(id, u"r1"_s, u"Copy"_s)); },
         u"SlotLimit|You have no free chat slot."_s},
        {"duplicate 500 unguarded", u"POST"_s, one + u"/duplicate"_s, Step::status(500),
         [&] { return voidOf(s.duplicateChat(id, u"r1"_s, u"Copy"_s)); },
         u"Exception|Failed to duplicate chat: 500"_s},
        {"leaveChat 403 error text", u"DELETE"_s, one + u"/leave"_s,
         Step::status(403, {{"error"_L1, u"Owners stay"_s}, {"message"_L1, u"ignored"_s}}),
         [&] { return s.leaveChat(id); }, u"Exception|Failed to leave chat: Exception: Owners stay"_s},
        {"leaveChat 403 message text", u"DELETE"_s, one + u"/leave"_s,
         Step::status(403, {{"message"_L1, u"Not a member"_s}}), [&] { return s.leaveChat(id); },
         u"Exception|Failed to leave chat: Exception: Not a member"_s},
        {"leaveChat 403 non-JSON", u"DELETE"_s, one + u"/leave"_s, Step::respond(Reply::text("x", 403)),
         [&] { return s.leaveChat(id); },
         u"Exception|Failed to leave chat: Exception: Failed to leave chat: 403"_s},
        {"getMessages 404", u"GET"_s, one + u"/messages"_s, Step::status(404),
         [&] { return voidOf(s.getMessages(id, 50)); }, u"ChatGone|Chat gone: "_s + id},
        {"joinChat 403", u"PUT"_s, one + u"/join"_s, Step::status(403),
         [&] { return voidOf(s.joinChat(id)); }, u"JoinChat|Failed to join chat: 403"_s},
        {"kick 403 unwrapped", u"DELETE"_s, one + u"/participants/u2/kick"_s, Step::status(403),
         [&] { return s.kickParticipant(id, u"u2"_s); }, u"Participant|Participant action refused: 403"_s},
        {"addAiCharacter 400 AI limit", u"POST"_s, one + u"/ai-characters"_s,
         Step::status(400, {{"error"_L1, u"Maximum of 20 AI characters per chat"_s}}),
         [&] { return s.addAiCharacterToChat(id, u"c1"_s); }, u"AiCharactersFull"_s},
        {"addAiCharacter 400 other text", u"POST"_s, one + u"/ai-characters"_s,
         Step::status(400, {{"error"_L1, u"Unknown character"_s}}),
         [&] { return s.addAiCharacterToChat(id, u"c1"_s); },
         u"Exception|Failed to add AI character to chat: Exception: Failed to add AI character to chat: 400"_s},
        {"approve 409 with text", u"PUT"_s, one + u"/join-requests/u2/approve"_s,
         Step::status(409, {{"error"_L1, u" Full up "_s}}),
         [&] { return voidOf(s.approveJoinRequest(id, u"u2"_s)); }, u"ChatFull|Full up"_s},
        {"approve 409 without body", u"PUT"_s, one + u"/join-requests/u2/approve"_s,
         Step::respond(Reply::text("", 409)), [&] { return voidOf(s.approveJoinRequest(id, u"u2"_s)); },
         u"ChatFull|This chat is full (409)"_s},
        {"approve 402 needs a slot", u"PUT"_s, one + u"/join-requests/u2/approve"_s,
         Step::status(402, {{"x"_L1, 1}}),
         [&] { return voidOf(s.approveJoinRequest(id, u"u2"_s, ApproveInto::newThread())); },
         u"SlotLimit|You have no free chat slot."_s},
        {"incoming join requests 404", u"GET"_s, chatPath(u"/join-requests/incoming"_s), Step::status(404),
         [&] { return voidOf(s.getIncomingJoinRequests()); }, u"std|IncomingJoinRequestsUnavailable"_s},
        {"seats 429 ignores the server", u"POST"_s, one + u"/seats"_s,
         Step::status(429, {{"error"_L1, u"slow"_s}}), [&] { return voidOf(s.purchaseSeats(id, 20)); },
         u"Seat|4|You are acting too fast."_s},
        {"seats 500", u"POST"_s, one + u"/seats"_s, Step::status(500),
         [&] { return voidOf(s.purchaseSeats(id, 20)); }, u"Seat|6|Failed to add seats (500)"_s},
        {"seat offer unreachable", u"GET"_s, one + u"/seats"_s, Step::drop(),
         [&] { return voidOf(s.getSeatOffer(id)); }, u"Seat|5|Failed to reach seats"_s},
        {"chat slot 401", u"POST"_s, chatPath(u"/chats/slots"_s), Step::status(401),
         [&] { return voidOf(s.purchaseChatSlot(50, 1)); }, u"Slot|6|Failed to add a chat slot (401)"_s},
        {"attachment 400 without JSON", u"POST"_s, one + u"/attachments/upload-url"_s,
         Step::respond(Reply::text("no", 400)),
         [&] { return voidOf(s.getMessageAttachmentUploadUrl(id, 10, u"a/b"_s)); }, u"std|"_s},
        {"thread 409", u"PUT"_s, one + u"/threads/t1/members/u2"_s, Step::respond(Reply::text("", 409)),
         [&] { return s.addToThread(id, u"t1"_s, u"u2"_s); }, u"ChatFull|This thread is full (409)"_s},
        {"channel 409 price", u"POST"_s, one + u"/channels"_s,
         Step::status(409, {{"error"_L1, u"price_changed"_s}, {"credits"_L1, 15}}),
         [&] { return voidOf(s.createChannel(id, u"n"_s, ChannelAccess::open, 10, false, u"r"_s)); },
         u"Channel|ChannelException(ChannelErrorKind.priceChanged, 409)"_s},
    };
    for (const Case& c : cases) {
        // Every request takes the step: a 401 is sent again with a fresh token, and a dropped idempotent
        // request is sent again by the network layer.
        stub_.scriptAlways(c.method, c.path, c.step);
        EXPECT_EQ(testing::failureOf(c.call()), c.expected) << c.name;
        // Several cases share a method and path, the three createChat ones for example, so each
        // must start without the step of the one before.
        stub_.clearScripts();
    }
}

TEST_F(ChatServiceTest, RequestsAndAnswersKeepTheirShapes) {
    const QString id = newChat();
    const QString one = chatPath(u"/chats/"_s + id);

    // Pages without moments ask for the limit only.
    testing::await(chats_->getMessages(id, 50));
    // The whole query is compared, so a paging key sent without a value would fail here.
    EXPECT_EQ(stub_.log().requests(u"GET"_s, one + u"/messages"_s).back().query.toString(), u"limit=50"_s);

    // Receipts keep the whole numbers and hide every failure.
    world().readReceipts[id] = QJsonObject{{"u1"_L1, 5}, {"u2"_L1, u"late"_s}};
    EXPECT_EQ(testing::await(chats_->getReadReceipts(id)), (QMap<QString, qint64>{{u"u1"_s, 5}}));
    // Scripted steps are used up in order, one per request: first a 200 with an array where an
    // object belongs, then a 500. Both give an empty map instead of a failure.
    stub_.script(
        u"GET"_s, one + u"/read-receipts"_s,
        {Step::respond(Reply::json(QJsonObject{{"readReceipts"_L1, QJsonArray{1}}})), Step::status(500)});
    EXPECT_TRUE(testing::await(chats_->getReadReceipts(id)).isEmpty());
    EXPECT_TRUE(testing::await(chats_->getReadReceipts(id)).isEmpty());

    // Reaction changes: 404 is nothing, 500 a failure.
    stub_.script(u"GET"_s, one + u"/reactions"_s, {Step::status(404), Step::status(500)});
    // The empty optional stands for the 404. The next call takes the second step, the 500, and
    // does throw.
    EXPECT_FALSE(testing::await(chats_->getReactionChanges(id, 0)));
    EXPECT_EQ(testing::failureOf(chats_->getReactionChanges(id, 0)),
              u"Exception|Failed to load reactions: 500"_s);

    // A character change with nothing given sends nothing; an empty prompt is sent.
    testing::await(chats_->addCharactersToChat(id, {u"c1"_s}));
    // Three absent values leave nothing to change, so the call succeeds without a PUT. This
    // differs from updateChat, which fails on an empty change.
    testing::await(chats_->updateCharacter(id, u"c1"_s, std::nullopt, std::nullopt, std::nullopt));
    EXPECT_EQ(stub_.log().count(u"PUT"_s, one + u"/characters/c1"_s), 0);
    // An empty QString is a value and goes out as an empty "ai_prompt", while the nullopt beside
    // it adds no key to the body.
    testing::await(chats_->updateCharacter(id, u"c1"_s, QString(), std::nullopt, true));
    EXPECT_EQ(lastBody(u"PUT"_s, one + u"/characters/c1"_s),
              (QJsonObject{{"is_public"_L1, true}, {"ai_prompt"_L1, u""_s}}));
    // Reads the character back through the service, which shows that the server kept is_public and
    // that the answer is parsed into isPublic.
    const QList<ChatCharacter> characters = testing::await(chats_->getChatCharacters(id));
    ASSERT_EQ(characters.size(), 1);
    EXPECT_TRUE(characters[0].isPublic);

    // Invitation counts default to 0; none created, no event.
    stub_.script(u"POST"_s, one + u"/invitations"_s,
                 {Step::respond(Reply::json(QJsonObject{{"created"_L1, 0}, {"skipped"_L1, 2}}))});
    EXPECT_EQ(testing::await(chats_->createInvitations(id, {u"a"_s, u"b"_s})),
              (InvitationCounts{0, 2, 0, 0}));
    EXPECT_FALSE(events_.join(u'\n').contains(u"invites_sent"_s));
    testing::await(chats_->createInvitations(id, {u"c"_s}));
    EXPECT_TRUE(events_.contains(u"invites_sent {\"count\":1}"_s));

    // Channels: no "mature" key unless mature; a thread name of spaces goes as null.
    testing::await(chats_->createChannel(id, u"Quiet"_s, ChannelAccess::open, 10, false, u"req-1"_s));
    EXPECT_EQ(lastBody(u"POST"_s, one + u"/channels"_s), (QJsonObject{{"name"_L1, u"Quiet"_s},
                                                                      {"access"_L1, u"open"_s},
                                                                      {"request_id"_L1, u"req-1"_s},
                                                                      {"expected_cost"_L1, 10}}));
    stub_.script(u"PUT"_s, one + u"/threads/t1"_s, {Step::respond(Reply::json(QJsonObject()))});
    testing::await(chats_->renameThread(id, u"t1"_s, u"   "_s));
    // isNull() is false for a key that is absent, so this demands a "name" key that is there and
    // holds null.
    EXPECT_TRUE(lastBody(u"PUT"_s, one + u"/threads/t1"_s).value("name"_L1).isNull());

    // Seats: credits per seat rounded up; a pack of no seats is no pack.
    stub_.script(u"GET"_s, one + u"/seats"_s,
                 {Step::respond(Reply::json(
                      QJsonObject{{"max_participants"_L1, 5},
                                  {"next"_L1, QJsonObject{{"seats_added"_L1, 3}, {"credits"_L1, 10}}},
                                  {"costs"_L1, QJsonArray{10, 12}}})),
                  Step::respond(Reply::json(QJsonObject{{"max_participants"_L1, 5},
                                                        {"next"_L1, QJsonObject{{"seats_added"_L1, 0}}},
                                                        {"costs"_L1, QJsonArray{10}}}))});
    const SeatOffer offer = testing::await(chats_->getSeatOffer(id));
    EXPECT_EQ(offer.max, 5);
    ASSERT_TRUE(offer.next);
    EXPECT_EQ(offer.next->seatCredits, 4);
    EXPECT_EQ(offer.costs, (QList<int>{10, 12}));
    const SeatOffer none = testing::await(chats_->getSeatOffer(id));
    EXPECT_FALSE(none.next);
    EXPECT_TRUE(none.costs.isEmpty());
    const SeatPurchaseResult seats = testing::await(chats_->purchaseSeats(id, 20));
    EXPECT_EQ(seats.maxParticipants, 10);
    EXPECT_TRUE(events_.contains(
        u"spend_virtual_currency {\"item_name\":\"seats\",\"value\":20,\"virtual_currency_name\":\"credits\"}"_s))
        << events_.join(u'\n').toStdString();

    // Game history: the first page asks for 20 only; a cursor that is no number is none.
    stub_.script(u"GET"_s, one + u"/games"_s,
                 {Step::respond(Reply::json(QJsonObject{
                     {"games"_L1, QJsonArray{QJsonObject{{"id"_L1, 1}}, 7}}, {"next_before"_L1, u"9"_s}}))});
    const GameHistoryPage page = testing::await(chats_->getGameHistory(id));
    EXPECT_EQ(stub_.log().requests(u"GET"_s, one + u"/games"_s).back().query.toString(), u"limit=20"_s);
    EXPECT_EQ(page.games.size(), 1);
    EXPECT_FALSE(page.nextBefore);
    testing::await(chats_->getGameHistory(id, 42));
    EXPECT_EQ(stub_.log().requests(u"GET"_s, one + u"/games"_s).back().query.toString(),
              u"limit=20&before=42"_s);

    // No background files: no request at all.
    const int asked = stub_.log().count(u"POST"_s, one + u"/images/upload-url"_s);
    EXPECT_TRUE(testing::await(chats_->uploadChatBackgrounds(id, {})).isEmpty());
    EXPECT_EQ(stub_.log().count(u"POST"_s, one + u"/images/upload-url"_s), asked);
}

TEST_F(ChatServiceTest, ChannelFailuresCarryTheirKind) {
    auto of = [](int status, const QByteArray& body) {
        return ChannelException::of(HttpResponse{status, QString::fromUtf8(body), {}});
    };
    // A 409 counts as a changed price only if the body also says the new price. With "credits" 15
    // the kind is priceChanged and newPrice() is 15; without it the same error text is a plain
    // conflict.
    const ChannelException price = of(409, R"({"error":"price_changed","credits":15})");
    EXPECT_EQ(price.kind(), ChannelErrorKind::priceChanged);
    EXPECT_EQ(price.newPrice(), 15);
    EXPECT_EQ(of(409, R"({"error":"price_changed"})").kind(), ChannelErrorKind::conflict);
    // A content refusal has no kind of its own. It is reported as other, and the details are
    // reached through refusal(), which has to be checked before it is read.
    const ChannelException refusal = of(422, R"({"reason":"listing_not_allowed","field":"channel"})");
    EXPECT_EQ(refusal.kind(), ChannelErrorKind::other);
    ASSERT_TRUE(refusal.refusal());
    EXPECT_EQ(refusal.refusal()->field, RefusalField::channel);
    // With an empty JSON object as body the status alone decides the kind, and none of these
    // failures may carry a price.
    const std::pair<int, ChannelErrorKind> kinds[] = {{402, ChannelErrorKind::insufficientCredits},
                                                      {400, ChannelErrorKind::nameRefused},
                                                      {403, ChannelErrorKind::notAllowed},
                                                      {404, ChannelErrorKind::gone},
                                                      {422, ChannelErrorKind::other},
                                                      {500, ChannelErrorKind::other}};
    for (const auto& [status, kind] : kinds) {
        EXPECT_EQ(of(status, "{}").kind(), kind) << status;
        EXPECT_FALSE(of(status, "{}").newPrice()) << status;
    }
}

TEST_F(ChatServiceTest, ApprovalsIntoAThreadNameItAndDropBothCaches) {
    const QString id = newChat();
    // Adds a pending request in which the same user is both the invited and the inviting one. Each
    // approval below needs a fresh one for its user.
    auto ask = [&](const QString& user) {
        world().joinRequests.append(QJsonObject{{"chat_id"_L1, id},
                                                {"invited_user_id"_L1, user},
                                                {"inviter_user_id"_L1, user},
                                                {"chat_title"_L1, u"Tavern"_s},
                                                {"status"_L1, u"pending"_s},
                                                {"created_at"_L1, 1}});
    };
    // Whether the memory copy of the chat's people is there (the stored rows are gone).
    auto remembered = [&](const QString& chatId) {
        db_->execute("DELETE FROM CachedChatParticipant");
        return chats_->getCachedParticipantsSync(chatId).has_value();
    };

    ask(u"u2"_s);
    const std::optional<QString> thread =
        testing::await(chats_->approveJoinRequest(id, u"u2"_s, ApproveInto::newThread()));
    ASSERT_TRUE(thread);
    // A thread has a chat id of its own, which is why it can be used below as the key of a
    // separate participant list.
    EXPECT_NE(*thread, id);
    EXPECT_EQ(lastBody(u"PUT"_s, chatPath(u"/chats/"_s + id + u"/join-requests/u2/approve"_s)),
              (QJsonObject{{"into"_L1, u"new"_s}}));
    EXPECT_TRUE(events_.contains(u"thread_joined {\"new_thread\":\"yes\"}"_s))
        << events_.join(u'\n').toStdString();

    // Into that thread: both chats' people are asked again next time.
    ask(u"u3"_s);
    // Both lists are fetched first; otherwise the checks that they are gone would pass without the
    // approval having done anything.
    testing::await(chats_->getChatParticipantsFull(id, true));
    testing::await(chats_->getChatParticipantsFull(*thread, true));
    // Approving into an existing thread returns the id that was passed in, where newThread()
    // returns the id the server made.
    EXPECT_EQ(testing::await(chats_->approveJoinRequest(id, u"u3"_s, ApproveInto::thread(*thread))), thread);
    EXPECT_FALSE(remembered(id));
    EXPECT_FALSE(remembered(*thread));
    EXPECT_TRUE(events_.contains(u"thread_joined {\"new_thread\":\"no\"}"_s));
    EXPECT_TRUE(events_.contains(u"join_request_approved {}"_s));

    // Into the chat itself: nothing to name.
    ask(u"u4"_s);
    // Without a target the result is empty and the body has no "into" key, which is how the server
    // can tell this from the two thread cases.
    EXPECT_FALSE(testing::await(chats_->approveJoinRequest(id, u"u4"_s)));
    EXPECT_TRUE(lastBody(u"PUT"_s, chatPath(u"/chats/"_s + id + u"/join-requests/u4/approve"_s)).isEmpty());
}

TEST_F(ChatServiceTest, TheJoinRequestsDoorReadsRequestsAndPassesFailures) {
    const QString id = newChat();
    world().joinRequests.append(QJsonObject{{"chat_id"_L1, id},
                                            {"invited_user_id"_L1, u"u2"_s},
                                            {"inviter_user_id"_L1, u"u2"_s},
                                            {"invited_username"_L1, u"Bea"_s},
                                            {"status"_L1, u"pending"_s},
                                            {"created_at"_L1, 1'700'000'000}});
    // A row without the invited user can't be shown or answered. It must be left out without
    // spoiling the rest of the list.
    world().joinRequests.append(QJsonObject{{"chat_id"_L1, id}, {"status"_L1, u"pending"_s}});  // no user
    ChatServiceJoinRequestsApi door(*chats_);
    const QList<JoinRequest> incoming = testing::await(door.incoming());
    ASSERT_EQ(incoming.size(), 1) << "the unreadable row is skipped";
    EXPECT_EQ(incoming[0].invitedUsername, u"Bea"_s);
    EXPECT_TRUE(incoming[0].isPending());
    // The list of one chat and the list over all chats must read the same row into equal values.
    EXPECT_EQ(testing::await(door.forChat(id)), incoming);

    // Turns off the endpoint for the list over all chats. The caller gets a type of its own for
    // this, while declining and listing by chat go on working, as the next lines show.
    world().incomingJoinRequests = false;
    EXPECT_TRUE(testing::failsWith<IncomingJoinRequestsUnavailable>(door.incoming()));
    testing::await(door.decline(id, u"u2"_s));
    EXPECT_TRUE(testing::await(door.forChat(id)).isEmpty());
    // The request was already declined above, so the second attempt fails. The message arrives
    // without a "Failed to ..." prefix.
    EXPECT_EQ(testing::failureOf(door.decline(id, u"u2"_s)), u"Exception|No such join request"_s)
        << "the service's own text";
}

TEST_F(ChatServiceTest, KickAndBlockDropTheCachedPeopleUnblockKeepsThem) {
    const QString id = newChat();
    // Looks at the memory copy alone, as the stored rows are deleted first. Memory itself is left
    // as it was, so the check can be repeated.
    auto remembered = [&] {
        db_->execute("DELETE FROM CachedChatParticipant");
        return chats_->getCachedParticipantsSync(id).has_value();
    };
    testing::await(chats_->getChatParticipantsFull(id, true));
    testing::await(chats_->blockParticipant(id, u"u2"_s));
    EXPECT_EQ(lastBody(u"PUT"_s, chatPath(u"/chats/"_s + id + u"/participants/u2/block"_s)), QJsonObject());
    EXPECT_EQ(world().blocked[id], QStringList{u"u2"_s});
    EXPECT_FALSE(remembered());
    // Blocking has emptied the cache, so it must be filled again before unblocking can show that
    // it keeps the list.
    testing::await(chats_->getChatParticipantsFull(id, true));
    testing::await(chats_->unblockParticipant(id, u"u2"_s));
    EXPECT_TRUE(remembered());
    // The list kept after unblocking is still in memory here, so its absence afterwards is the
    // work of the kick.
    testing::await(chats_->kickParticipant(id, u"u3"_s));
    EXPECT_FALSE(remembered());
}

TEST_F(ChatServiceTest, PeopleWhoLeftStayKnownForAttribution) {
    const QString id = newChat();
    QJsonObject& row = world().chats[id];
    // toArray() returns a copy, so changes to it reach the server's chat only when it is inserted
    // into the row again.
    QJsonArray people = row.value("participants"_L1).toArray();
    people.append(QJsonObject{{"user_id"_L1, u"u2"_s}, {"username"_L1, u"Bea"_s}});
    people.append(QJsonObject{{"username"_L1, u"no id"_s}});
    row.insert("participants"_L1, people);
    EXPECT_EQ(testing::await(chats_->getChatParticipantsFull(id, true)).size(), 2)
        << "the row without id is skipped";

    // Index 1 is Bea, after the owner at 0. The row without an id is still in the array, so only
    // people[0] is put back and the server now knows the owner alone.
    people.removeAt(1);
    row.insert("participants"_L1, QJsonArray{people[0]});
    const QList<ChatParticipant> now = testing::await(chats_->getChatParticipantsFull(id, true));
    ASSERT_EQ(now.size(), 1);
    EXPECT_EQ(now[0].userId, u"owner"_s);
    // The fetch returns who is in the chat now, one person; the cache holds everyone seen so far,
    // two. Bea is kept at the end with her name and isActive false, so that her older messages can
    // still be attributed.
    const std::optional<QList<ChatParticipant>> everyone = chats_->getCachedParticipantsSync(id);
    ASSERT_TRUE(everyone);
    ASSERT_EQ(everyone->size(), 2);
    EXPECT_EQ(everyone->last().userId, u"u2"_s);
    EXPECT_FALSE(everyone->last().isActive);
    EXPECT_EQ(everyone->last().username, u"Bea"_s);

    // An answer without "participants" changes no cache.
    stub_.script(u"GET"_s, chatPath(u"/chats/"_s + id),
                 {Step::respond(Reply::json(QJsonObject{{"chat_id"_L1, id}}))});
    // A missing list is not the same as an empty one: the caller gets nobody, but the cache must
    // not mark everyone as gone.
    EXPECT_TRUE(testing::await(chats_->getChatParticipantsFull(id, true)).isEmpty());
    EXPECT_EQ(chats_->getCachedParticipantsSync(id), everyone);
    // Without force the memory copy answers, without a request.
    const int reads = stub_.log().count(u"GET"_s, chatPath(u"/chats/"_s + id));
    // The unforced call returns the cached list with the people who left, so it has two entries
    // where the forced one had one. Callers that need only current people must look at isActive.
    EXPECT_EQ(testing::await(chats_->getChatParticipantsFull(id)), *everyone);
    EXPECT_EQ(stub_.log().count(u"GET"_s, chatPath(u"/chats/"_s + id)), reads);
}

TEST_F(ChatServiceTest, ProfileChangesRewriteEveryCachedList) {
    const QString first = newChat(u"One"_s);
    const QString second = newChat(u"Two"_s);
    for (const QString& id : {first, second}) {
        QJsonObject& row = world().chats[id];
        QJsonArray people = row.value("participants"_L1).toArray();
        // The role is set so that the test can see it survive: a rewrite that built the person
        // anew from the name alone would lose it.
        people.append(
            QJsonObject{{"user_id"_L1, u"u2"_s}, {"username"_L1, u"Bea"_s}, {"role"_L1, u"spectator"_s}});
        row.insert("participants"_L1, people);
        testing::await(chats_->getChatParticipantsFull(id, true));
    }
    int names = 0;
    // Counts the signals to show that one update gives one signal, although the user is in two
    // cached lists.
    QObject::connect(chats_.get(), &ChatService::usernameUpdates, [&](const UsernameUpdateEvent& e) {
        EXPECT_EQ(e.userId, u"u2"_s);
        ++names;
    });
    // The new name comes first, then the old one, then the user id. The count is checked right
    // after the call, so the signal must be sent before it returns.
    chats_->handleUsernameUpdate(u"Beatrix"_s, u"Bea"_s, u"u2"_s);
    EXPECT_EQ(names, 1);
    for (const QString& id : {first, second}) {
        const QList<ChatParticipant> people = *chats_->getCachedParticipantsSync(id);
        EXPECT_EQ(people[0].username, u"owner"_s);
        EXPECT_EQ(people[1].username, u"Beatrix"_s);
        EXPECT_EQ(people[1].role, u"spectator"_s);
    }
    // The last argument is the name. An empty one means that no name came with the picture, so
    // Beatrix must stay.
    chats_->handleProfilePictureUpdate(u"https://pic/2"_s, u"u2"_s, QString());
    const ChatParticipant bea = chats_->getCachedParticipantsSync(first)->at(1);
    EXPECT_EQ(bea.username, u"Beatrix"_s) << "an empty name keeps the name";
    EXPECT_EQ(bea.profilePicture, u"https://pic/2"_s);
    // With memory empty, the list read below has to come from the database, which shows that the
    // picture change was written there too and not only to the lists in memory.
    chats_->clearMemoryCaches();
    testing::settleFor();
    EXPECT_EQ(chats_->getCachedParticipantsSync(first)->at(1).profilePicture, u"https://pic/2"_s)
        << "the stored rows were rewritten too";
}

}  // namespace
}  // namespace zt
