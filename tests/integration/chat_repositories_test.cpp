// The chat and messages repositories over the chat service against the stand-in: chats created,
// listed, changed, joined and left; the member check of getChatAsMember; typed refusals passing the
// repository's wrapping; a page written to the cache with its moments cut to whole seconds; the upload
// of chat pictures to pre-signed addresses (without the identity token) followed by one chat change;
// the reaction replay's start, page limit, progress check and mark; and the two realtime views.

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include "core/models/websocket_response.h"
#include "core/services/connectivity_service.h"
#include "core/services/testing/fake_reachability_source.h"
#include "core/services/websocket_service.h"
#include "features/chat/data/datasources/sqlite_message_cache_data_source.h"
#include "features/chat/data/repositories/chat_repository.h"
#include "features/chat/data/repositories/messages_repository_impl.h"
#include "testing/fake_service/messages_state.h"
#include "testing/fake_service/upload_store.h"
#include "tests/integration/chat_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Reply;
using fake::Step;

class ChatRepositoriesTest : public testing::ChatServiceFixture {
protected:
    void SetUp() override {
        // Has to come first: the lines below build on members inherited from this fixture.
        ChatServiceFixture::SetUp();
        repository_ = std::make_unique<ChatRepository>(*chats_);
        testing::await(connectivity_.initialize());
        socket_ = std::make_unique<WebSocketService>(tokens_, connectivity_, nullptr, nullptr);
        cache_ = std::make_unique<SqliteMessageCacheDataSource>(db_, prefs_.preferences);
        // Takes the service, socket and cache as existing objects, so it is built after them.
        messages_ = std::make_unique<MessagesRepositoryImpl>(*chats_, *socket_, *cache_);
    }

    // Waits for the task and hands back its result, so tests read as plain sequential code. Tasks
    // without a result need the overload below.
    template <typename T>
    T run(QCoro::Task<T>&& task) {
        return testing::await(std::move(task));
    }
    void run(QCoro::Task<void>&& task) { testing::await(std::move(task)); }

    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        QFile f(path);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a function that returns a string. The file is closed when f goes out of scope,
        // so its bytes are written by the time the caller has the path.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // Answers the reaction route of the chat with `answer(since)`, counting the requests.
    void answerReactions(const QString& chatId, std::function<QJsonObject(qint64 since)> answer) {
        // The handler keeps its own copy of the answer, as it runs long after this call has
        // returned.
        stub_.route(u"GET"_s, chatPath(u"/chats/"_s + chatId + u"/reactions"_s),
                    [answer](const fake::Request& r) {
                        return Reply::json(answer(r.queryValue(u"since"_s).toLongLong()));
                    });
    }
    // Reads the whole log, so requests of earlier syncs in the same test are included; tests look
    // at the last entry or use a fresh chat. A "since" that is empty or not a number would show up
    // as 0.
    QList<qint64> reactionSinces(const QString& chatId) {
        QList<qint64> sinces;
        for (const fake::Request& r :
             stub_.log().requests(u"GET"_s, chatPath(u"/chats/"_s + chatId + u"/reactions"_s))) {
            sinces.append(r.queryValue(u"since"_s).toLongLong());
        }
        return sinces;
    }

    // Emits the socket's signal directly, so a frame is parsed and handed to the listeners without
    // a connection.
    void emitFrame(const QJsonObject& frame) {
        Q_EMIT socket_->responses(WebSocketResponse::fromJson(frame));
    }

    // Members are destroyed in reverse order, so messages_ goes before the cache and the socket it
    // was built on, and the socket before connectivity_. Keep that order when adding one.
    QTemporaryDir dir_;
    ConnectivityService connectivity_{std::make_unique<testing::FakeReachabilitySource>()};
    std::unique_ptr<WebSocketService> socket_;
    std::unique_ptr<ChatRepository> repository_;
    std::unique_ptr<SqliteMessageCacheDataSource> cache_;
    std::unique_ptr<MessagesRepositoryImpl> messages_;
};

TEST_F(ChatRepositoriesTest, ChatsAreCreatedListedChangedJoinedAndLeft) {
    const Chat made =
        run(repository_->createChat(u"Tavern"_s, QString(), QString(),
                                    QJsonObject{{"discoverable"_L1, true}, {"genre"_L1, u"fantasy"_s}}));
    EXPECT_EQ(made.title, u"Tavern"_s);
    EXPECT_EQ(made.createdBy, u"owner"_s);
    // The whole body is compared, so any extra field fails the test, even one sent as an empty
    // string.
    EXPECT_EQ(
        lastBody(u"POST"_s, chatPath(u"/chats"_s)),
        (QJsonObject{{"title"_L1, u"Tavern"_s},
                     {"settings"_L1, QJsonObject{{"discoverable"_L1, true}, {"genre"_L1, u"fantasy"_s}}}}))
        << "empty description and background are not sent";
    // In the event the boolean setting appears as "yes", while the text setting is passed on as it
    // is.
    EXPECT_TRUE(events_.contains(u"chat_created {\"discoverable\":\"yes\",\"genre\":\"fantasy\"}"_s));

    // Only two fields are set. The spaces around the description are there to be trimmed: the chat
    // comes back with "By the road".
    ChatUpdate change;
    change.description = u"  By the road  "_s;
    change.backgroundOpacity = 0.4;
    const Chat changed = run(repository_->updateChat(made.id, change));
    EXPECT_EQ(changed.description, u"By the road"_s);
    EXPECT_DOUBLE_EQ(changed.backgroundOpacity, 0.4);

    // From here on the requests are made as bea, a stranger to the chat. The same calls are then
    // repeated after joining and after leaving, so their order matters.
    tokens_.token = u"bea"_s;
    EXPECT_TRUE(run(repository_->getChats()).isEmpty());
    // Not being a member gives an empty result and not an exception.
    EXPECT_FALSE(run(repository_->getChatAsMember(made.id, u"bea"_s)));
    const Chat joined = run(repository_->joinChat(made.id));
    EXPECT_EQ(joined.id, made.id);
    const QList<Chat> listed = run(repository_->getChats());
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].id, made.id);
    EXPECT_TRUE(run(repository_->getChatAsMember(made.id, u"bea"_s)));
    // The owner and bea.
    EXPECT_EQ(run(repository_->getChatParticipantsFull(made.id)).size(), 2);
    run(repository_->leaveChat(made.id));
    EXPECT_TRUE(run(repository_->getChats()).isEmpty());
    // The failure reads as type, bar, message. The innermost text, "Failed to delete chat: 403",
    // has been wrapped twice on its way up, each time with "Failed to delete chat: Exception: " in
    // front.
    EXPECT_EQ(
        testing::failureOf(repository_->deleteChat(made.id)),
        u"Exception|Failed to delete chat: Exception: Failed to delete chat: Exception: Failed to delete chat: 403"_s);
}

TEST_F(ChatRepositoriesTest, TypedRefusalsPassTheRepositoryUnchanged) {
    const QString id = newChat();
    // The 409 becomes its own type and carries the service's "Full", with no prefix added by the
    // repository.
    stub_.script(u"POST"_s, chatPath(u"/chats"_s), {Step::status(409, {{"error"_L1, u"Full"_s}})});
    EXPECT_EQ(testing::failureOf(repository_->createChat(u"X"_s)), u"SlotLimit|Full"_s);
    stub_.script(u"PUT"_s, chatPath(u"/chats/"_s + id + u"/join"_s), {Step::status(403)});
    EXPECT_EQ(testing::failureOf(repository_->joinChat(id)), u"JoinChat|Failed to join chat: 403"_s);
    // The drop stands for every request to this route, so a repeated attempt would fail the same
    // way.
    stub_.scriptAlways(u"POST"_s, chatPath(u"/chats/"_s + id + u"/duplicate"_s), Step::drop());
    const QString dropped = testing::failureOf(repository_->duplicateChat(id, u"r"_s, u"Copy"_s));
    // The transport's wording is not pinned down. It is enough that the word "duplicate", which a
    // wrapping message would bring in, is absent.
    EXPECT_TRUE(dropped.startsWith(u"Exception|"_s) && !dropped.contains(u"duplicate"_s))
        << dropped.toStdString() << " (a transport failure reaches the caller as it is)";
    // Removes the standing drop before the next answer is scripted.
    stub_.clearScripts();
    stub_.script(u"GET"_s, chatPath(u"/chats"_s), {Step::status(500)});
    // The contrast to the refusals above: a plain 500 has no type of its own, so it does collect
    // the prefixes.
    EXPECT_EQ(
        testing::failureOf(repository_->getChats()),
        u"Exception|Failed to get chats: Exception: Failed to load chats: Exception: Failed to load chats: 500"_s);
}

TEST_F(ChatRepositoriesTest, MembershipDecidesWhoGetsTheChat) {
    const QString id = newChat();
    // Copies the stored chat, swaps its participants and scripts the copy as an answer to the chat
    // request. The stored chat stays as it was, so each case starts from the same row.
    auto answerWith = [&](const QJsonArray& people) {
        QJsonObject row = world().chats[id];
        row.insert("participants"_L1, people);
        stub_.script(u"GET"_s, chatPath(u"/chats/"_s + id), {Step::respond(Reply::json(row))});
    };
    answerWith({});
    EXPECT_TRUE(run(repository_->getChatAsMember(id, u"owner"_s)))
        << "the owner, with no participants listed";
    answerWith({QJsonObject{{"user_id"_L1, u"u2"_s}, {"is_active"_L1, false}}});
    EXPECT_FALSE(run(repository_->getChatAsMember(id, u"u2"_s))) << "a participant who left";
    answerWith({QJsonObject{{"user_id"_L1, u"u2"_s}}});
    EXPECT_TRUE(run(repository_->getChatAsMember(id, u"u2"_s))) << "no flag counts as active";
}

TEST_F(ChatRepositoriesTest, UploadedPicturesJoinTheExistingOnesInOneChange) {
    const QString id = newChat();
    // The gap in the middle stands for a slot without a picture. It is skipped, so three entries
    // ask for two upload addresses.
    const QList<std::optional<PickedFile>> backgrounds{PickedFile(file(u"a.jpg"_s, "AAAA")), std::nullopt,
                                                       PickedFile(file(u"b.jpg"_s, "BBBB"))};
    run(repository_->uploadChatImages(id, QJsonObject{{"nameplate"_L1, u"np"_s}}, backgrounds,
                                      {u"https://cdn/A"_s, u"https://cdn/B"_s}));
    EXPECT_EQ(lastBody(u"POST"_s, chatPath(u"/chats/"_s + id + u"/images/upload-url"_s)),
              (QJsonObject{{"include_thumbnail"_L1, false}, {"background_count"_L1, 2}}));
    const QJsonObject change = lastBody(u"PUT"_s, chatPath(u"/chats/"_s + id));
    const QJsonArray images = change.value("background_images"_L1).toArray();
    // Two pictures the chat already had plus two uploaded ones. The existing ones keep their
    // places at the front and the new ones follow.
    ASSERT_EQ(images.size(), 4);
    EXPECT_EQ(images[0].toString(), u"https://cdn/A"_s);
    EXPECT_EQ(images[1].toString(), u"https://cdn/B"_s);
    EXPECT_EQ(change.value("settings"_L1).toObject().value("nameplate"_L1).toString(), u"np"_s);
    EXPECT_FALSE(change.contains("thumbnail"_L1));
    const auto& stored = stub_.state<fake::UploadStore>().objects;
    ASSERT_EQ(stored.size(), 2);
    // Bodies are gathered first and looked up by content, so the test does not depend on the order
    // in which the store lists them.
    QList<QByteArray> bodies;
    for (const auto& object : stored) {
        bodies.append(object.body);
        EXPECT_TRUE(object.authorization.isEmpty()) << "a pre-signed upload carries no identity token";
        EXPECT_EQ(object.contentType, u"image/jpeg"_s);
    }
    EXPECT_TRUE(bodies.contains("AAAA") && bodies.contains("BBBB"));
    // Indexes 2 and 3 are the uploads. Their exact addresses are made up by the service, so only
    // the storage path is checked.
    for (int i = 2; i < 4; ++i) {
        EXPECT_TRUE(images[i].toString().contains(u"/storage/"_s)) << images[i].toString().toStdString();
    }

    // Nothing to upload: only the address request, no change.
    const int changes = stub_.log().count(u"PUT"_s, chatPath(u"/chats/"_s + id));
    run(repository_->uploadChatImages(id, QJsonObject{{"nameplate"_L1, u"other"_s}}));
    EXPECT_EQ(stub_.log().count(u"PUT"_s, chatPath(u"/chats/"_s + id)), changes);
}

TEST_F(ChatRepositoriesTest, APageReachesTheCacheWithWholeSeconds) {
    const QString id = newChat();
    auto& rows = stub_.state<fake::MessagesState>().chats[id];
    for (int i = 1; i <= 3; ++i) {
        rows.append(QJsonObject{{"message_id"_L1, u"m%1"_s.arg(i)},
                                {"chat_id"_L1, id},
                                {"user_id"_L1, u"owner"_s},
                                {"content"_L1, u"line %1"_s.arg(i)},
                                {"message_type"_L1, u"ic"_s},
                                {"created_at"_L1, 1'700'000'000 + i}});
    }
    // Its moment is a word and cannot be read as a time, so the page holds three messages out of
    // four rows.
    rows.append(QJsonObject{{"message_id"_L1, u"bad"_s}, {"chat_id"_L1, id}, {"created_at"_L1, u"never"_s}});
    // Ends in 999 ms to tell cutting from rounding: the request must say 1700000100, where
    // rounding would give 1700000101.
    const QDateTime before = QDateTime::fromMSecsSinceEpoch(1'700'000'100'999);
    const QList<Message> page = run(messages_->getMessages(id, 50, std::nullopt, before));
    EXPECT_EQ(page.size(), 3) << "an unreadable row takes down only itself";
    const std::vector<fake::Request> sent =
        stub_.log().requests(u"GET"_s, chatPath(u"/chats/"_s + id + u"/messages"_s));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].queryValue(u"before"_s), u"1700000100"_s);
    EXPECT_TRUE(sent[0].queryValue(u"after"_s).isEmpty());
    // Nothing here writes to the cache by hand: fetching the page stored its three readable
    // messages.
    EXPECT_EQ(run(messages_->getCachedMessages(id)).size(), 3);
    // An empty list of ids means no messages, not all of them.
    EXPECT_TRUE(run(messages_->getCachedByIds(id, {})).isEmpty());

    // Both marks are set so that clearing can be seen to drop them along with the messages. A mark
    // left behind would vouch for history the emptied cache no longer holds.
    run(messages_->setFetchedBeginning(id));
    run(messages_->setSyncedUpTo(id, before));
    run(messages_->clearChatCache(id));
    EXPECT_FALSE(run(messages_->hasFetchedBeginning(id)));
    EXPECT_FALSE(run(messages_->syncedUpTo(id)));
    EXPECT_TRUE(run(messages_->getCachedMessages(id)).isEmpty());
}

TEST_F(ChatRepositoriesTest, ReactionReplayStartsAMinuteBeforeTheMark) {
    const QString id = newChat();
    answerReactions(id, [](qint64 since) {
        return QJsonObject{{"changes"_L1, QJsonArray()}, {"until"_L1, since + 5}};
    });
    // The start is the mark less 60'000 ms, but not below zero: 100'000 gives 40'000, 60'000 gives
    // exactly 0, and 59'999 would give -1 and is held at 0. The case without a mark has to come
    // first, since all cases share one chat and nothing here removes a mark once it is set.
    const struct {
        std::optional<qint64> mark;
        qint64 since;
    } cases[] = {{std::nullopt, 0}, {60'000, 0}, {59'999, 0}, {100'000, 40'000}};
    for (const auto& c : cases) {
        if (c.mark) {
            run(cache_->setReactionsSyncedTo(id, *c.mark));
        }
        run(messages_->syncReactions(id));
        EXPECT_EQ(reactionSinces(id).last(), c.since) << c.mark.value_or(-1);
    }
}

TEST_F(ChatRepositoriesTest, ReactionReplayPagesStopAndKeepTheMark) {
    const QString id = newChat();
    // "more" on every page: five requests, each from the last page's end.
    answerReactions(id, [](qint64 since) {
        // Each page ends 1000 after its start, so the requests begin at 0, 1000, 2000, 3000 and
        // 4000. The fifth page ends at 5000, which becomes the mark although the service still
        // promises more.
        return QJsonObject{{"changes"_L1, QJsonArray()}, {"until"_L1, since + 1000}, {"more"_L1, true}};
    });
    run(messages_->syncReactions(id));
    EXPECT_EQ(reactionSinces(id), (QList<qint64>{0, 1000, 2000, 3000, 4000}));
    EXPECT_EQ(run(cache_->reactionsSyncedTo(id)), 5000);

    // An "until" that does not move: one page.
    const QString still = newChat(u"Still"_s);
    answerReactions(still, [](qint64 since) {
        return QJsonObject{{"changes"_L1, QJsonArray()}, {"until"_L1, since}, {"more"_L1, true}};
    });
    run(messages_->syncReactions(still));
    // The service says there is more, but asking again from the same point would go on without
    // end, so the replay stops when "until" has not advanced.
    EXPECT_EQ(reactionSinces(still).size(), 1);

    // An older "until" leaves the mark.
    run(cache_->setReactionsSyncedTo(id, 900'000));
    // Takes over from the earlier answer for this chat. It has no "changes" at all, which is read
    // as none, and its 100 lies far below the mark of 900'000; moving the mark back would replay
    // old changes again.
    answerReactions(id, [](qint64) { return QJsonObject{{"until"_L1, 100}}; });
    run(messages_->syncReactions(id));
    EXPECT_EQ(run(cache_->reactionsSyncedTo(id)), 900'000);
}

TEST_F(ChatRepositoriesTest, ReactionChangesAreReadAndCached) {
    const QString id = newChat();
    MessageModel m;
    m.messageId = u"m1"_s;
    m.chatId = id;
    m.userId = u"owner"_s;
    m.createdAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    // The cached message needs an attachment of its own, so that the end of the test can show that
    // a change without attachments does not wipe it.
    m.attachments = {Attachment{}};
    m.attachments[0].id = u"a1"_s;
    m.attachments[0].url = u"https://cdn/a1"_s;
    m.attachments[0].fileName = u"a1.jpg"_s;
    run(cache_->addMessageToCache(m));
    answerReactions(id, [](qint64) {
        // Three entries of which one is usable: the second names no message and the third is not
        // an object. Both are passed over without losing the first.
        return QJsonObject{
            {"changes"_L1,
             QJsonArray{QJsonObject{{"message_id"_L1, u"m1"_s},
                                    {"all_reactions"_L1, QJsonObject{{"👍"_L1, QJsonArray{u"u2"_s}}}},
                                    {"safety_warning"_L1, QJsonObject{{"kind"_L1, u"scam"_s}}}},
                        QJsonObject{{"reactions"_L1, QJsonObject()}}, u"not a change"_s}},
            {"until"_L1, 10}};
    });
    const QList<ReactionChange> changes = run(messages_->syncReactions(id));
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].safetyWarning, SafetyWarning::money) << "any kind but selling is money";
    // Unset, which is different from an empty list: unset leaves the cached attachments alone.
    EXPECT_FALSE(changes[0].attachments);
    const QList<Message> cached = run(messages_->getCachedByIds(id, {u"m1"_s}));
    ASSERT_EQ(cached.size(), 1);
    // The caller and the cache must end up with the same reactions from one sync.
    EXPECT_EQ(cached[0].reactions, changes[0].reactions);
    EXPECT_EQ(cached[0].safetyWarning, SafetyWarning::money);
    EXPECT_EQ(cached[0].attachments.size(), 1) << "no \"attachments\": the cached ones stay";
}

TEST_F(ChatRepositoriesTest, RealtimeViewsSplitAcknowledgementsAndNewMessages) {
    // Both views are held and connected before the first frame, since a signal emitted earlier
    // would not reach them.
    const std::unique_ptr<MessageStream> news = messages_->messageStream();
    const std::unique_ptr<MessageStatusStream> statuses = messages_->messageStatusStream();
    QList<Message> heard;
    QList<MessageStatusUpdate> updates;
    QObject::connect(news.get(), &MessageStream::message, [&](const Message& m) { heard.append(m); });
    QObject::connect(statuses.get(), &MessageStatusStream::update,
                     [&](const MessageStatusUpdate& u) { updates.append(u); });
    auto payload = [](const QString& id) {
        return QJsonObject{{"message_id"_L1, id},        {"chat_id"_L1, u"c1"_s},
                           {"user_id"_L1, u"u2"_s},      {"content"_L1, u"hi"_s},
                           {"message_type"_L1, u"ic"_s}, {"created_at"_L1, 1'700'000'000}};
    };

    emitFrame({{"action"_L1, u"messageAck"_s},
               {"message_id"_L1, u"m1"_s},
               {"chat_id"_L1, u"c1"_s},
               {"temp_message_id"_L1, u"temp_1"_s}});
    // Checked without waiting, so the update has to be delivered while the frame is being emitted.
    ASSERT_EQ(updates.size(), 1);
    EXPECT_EQ(updates[0], (MessageStatusUpdate{u"m1"_s, u"c1"_s, MessageStatus::sent, u"temp_1"_s}));
    EXPECT_TRUE(heard.isEmpty());

    // The temporary id sits on the frame, beside the message. Such a frame feeds both views: a
    // status for the line that was sent under temp_2, and the message itself.
    emitFrame({{"action"_L1, u"newMessage"_s},
               {"message"_L1, payload(u"m2"_s)},
               {"temp_message_id"_L1, u"temp_2"_s}});
    ASSERT_EQ(updates.size(), 2);
    EXPECT_EQ(updates[1].tempMessageId, u"temp_2"_s);
    ASSERT_EQ(heard.size(), 1);

    emitFrame({{"action"_L1, u"newMessage"_s}, {"message"_L1, payload(u"m3"_s)}});
    EXPECT_EQ(updates.size(), 2) << "no temporary id: no status";
    ASSERT_EQ(heard.size(), 2);
    EXPECT_EQ(heard[1].messageId, u"m3"_s);
    // Messages that are heard also go to the cache, but not necessarily before the emit returns,
    // hence the wait. The two are m2 and m3; the acknowledgement of m1 carried no message to
    // store.
    ASSERT_TRUE(testing::spinUntil([&] { return run(messages_->getCachedMessages(u"c1"_s)).size() == 2; }));
}

}  // namespace
}  // namespace zt
