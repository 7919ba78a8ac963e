// The chat list's state holder over the real chat repository and chat cache against the stand-in: a
// cached list shown at once and replaced by the service's; a lost connection with nothing cached
// giving an empty list; a main chat deleted with its channels and put back on the service's refusal
// (without doubling one that came back meanwhile); a channel's reference put back in position order; a
// sign-out during a load publishing nothing of it; a message counted once by its id; updates keeping
// the shown last-message time; and a settings page's chat carrying only what the page changed (a
// service answer without the places and channel references wipes nothing, a page closed without a
// change touches nothing).

#include "features/chat/presentation/bloc/chats_bloc.h"

#include <QJsonArray>

#include "core/services/cache/chat_local_cleanup_service.h"
#include "core/services/chat_mute_service.h"
#include "core/services/chat_places_service.h"
#include "core/services/chat_unread_service.h"
#include "features/chat/data/datasources/sqlite_chat_cache_data_source.h"
#include "features/chat/data/repositories/chat_repository.h"
#include "testing/fake_service/chat_places_state.h"
#include "tests/integration/chat_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Step;

// Records what was purged; purging itself is the cleanup service's own business.
class RecordingCleanup final : public ChatLocalCleanupService {
public:
    QCoro::Task<void> purgeChat(QString chatId) override {
        purged.append(chatId);
        co_return;
    }
    QCoro::Task<void> purgeChats(QStringList chatIds) override {
        purged.append(chatIds);
        co_return;
    }
    QCoro::Task<void> purgeOrphanedRows(QSet<QString> live, LiveChatCoverage) override {
        liveSets.append(live);
        co_return;
    }
    QStringList purged;
    QList<QSet<QString>> liveSets;
};

class ChatsBlocTest : public testing::ChatServiceFixture {
protected:
    void SetUp() override {
        ChatServiceFixture::SetUp();
        world().slots.insert("limit"_L1, 10);
        repository_ = std::make_unique<ChatRepository>(*chats_);
        cache_ = std::make_unique<SqliteChatCacheDataSource>(db_, clock_);
        mutes_ = std::make_unique<ChatMuteService>(
            std::make_unique<HttpChatMuteApi>(*http_, chats_->baseUrl()), prefs_.preferences, &clock_);
        places_ = std::make_unique<ChatPlacesService>(
            std::make_unique<HttpChatPlacesApi>(*http_, chats_->baseUrl()), prefs_.preferences, &clock_);
        unread_ = std::make_unique<ChatUnreadService>(prefs_.preferences, &clock_);
    }
    void TearDown() override {
        bloc_.reset();
        ChatServiceFixture::TearDown();
    }

    ChatsBloc& makeBloc() {
        bloc_ = std::make_unique<ChatsBloc>(*cache_, cleanup_, *mutes_, *places_, *repository_, *unread_,
                                            *chats_);
        return *bloc_;
    }
    bool settle(const std::function<bool(const ChatsState&)>& done) {
        return testing::spinUntil([&] { return done(bloc_->state()); });
    }
    QStringList ids() const {
        QStringList out;
        for (const Chat& chat : bloc_->state().chats) {
            out.append(chat.id);
        }
        return out;
    }
    static QStringList refIds(const Chat& chat) {
        QStringList out;
        for (const ChannelRef& ref : chat.channels) {
            out.append(ref.id);
        }
        return out;
    }
    const Chat& listed(const QString& id) const {
        for (const Chat& chat : bloc_->state().chats) {
            if (chat.id == id) {
                return chat;
            }
        }
        static const Chat none;
        return none;
    }

    // A main chat with two channels (positions 0 and 1) as the stand-in lists them.
    void makeChannels(const QString& main, const QString& first, const QString& second) {
        QJsonArray refs{QJsonObject{{"id"_L1, first}, {"name"_L1, u"general"_s}, {"position"_L1, 0}},
                        QJsonObject{{"id"_L1, second}, {"name"_L1, u"lore"_s}, {"position"_L1, 1}}};
        world().chats[main].insert("channels"_L1, refs);
        world().chats[first].insert("channel"_L1,
                                    QJsonObject{{"parent_id"_L1, main}, {"name"_L1, u"general"_s}});
        world().chats[second].insert("channel"_L1,
                                     QJsonObject{{"parent_id"_L1, main}, {"name"_L1, u"lore"_s}});
    }
    void loadAll() {
        bloc_->add(ChatLoadRequested{});
        ASSERT_TRUE(
            settle([](const ChatsState& s) { return s.status == ChatsStatus::success && !s.isSyncing; }));
    }

    RecordingCleanup cleanup_;
    std::unique_ptr<ChatRepository> repository_;
    std::unique_ptr<SqliteChatCacheDataSource> cache_;
    std::unique_ptr<ChatMuteService> mutes_;
    std::unique_ptr<ChatPlacesService> places_;
    std::unique_ptr<ChatUnreadService> unread_;
    std::unique_ptr<ChatsBloc> bloc_;
};

TEST_F(ChatsBlocTest, ACachedListShowsAtOnceAndTheServiceListReplacesIt) {
    const QString live = newChat(u"Live"_s);
    Chat stale;
    stale.id = u"stale"_s;
    stale.title = u"Gone meanwhile"_s;
    testing::await(cache_->cacheChats(QList<Chat>{stale}));

    makeBloc();
    EXPECT_EQ(bloc_->state().status, ChatsStatus::success);
    EXPECT_TRUE(bloc_->state().isFromCache);
    EXPECT_EQ(ids(), QStringList{u"stale"_s});

    loadAll();
    EXPECT_FALSE(bloc_->state().isFromCache);
    EXPECT_EQ(ids(), QStringList{live});
    EXPECT_TRUE(cleanup_.purged.contains(u"stale"_s))
        << "a cached chat the service no longer lists is purged";
    ASSERT_EQ(cleanup_.liveSets.size(), 1);
    EXPECT_EQ(cleanup_.liveSets[0], QSet<QString>{live});
}

TEST_F(ChatsBlocTest, AFailedFirstLoadWithNothingCached) {
    struct Case {
        const char* name;
        Step step;
        ChatsStatus status;
        bool hasError;
    };
    const Case cases[] = {
        {"lost connection: an empty list", Step::drop(), ChatsStatus::success, false},
        {"service failure: the failure", Step::status(500), ChatsStatus::failure, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stub_.clearScripts();
        stub_.script(u"GET"_s, chatPath(u"/chats"_s), {c.step});
        makeBloc();
        bloc_->add(ChatLoadRequested{});
        ASSERT_TRUE(settle([](const ChatsState& s) {
            return s.status != ChatsStatus::loading && s.status != ChatsStatus::initial;
        }));
        EXPECT_EQ(bloc_->state().status, c.status);
        EXPECT_TRUE(bloc_->state().chats.isEmpty());
        EXPECT_EQ(bloc_->state().error.has_value(), c.hasError);
    }
}

TEST_F(ChatsBlocTest, AMainChatGoesWithItsChannelsAndComesBackWhenTheServiceRefuses) {
    const QString main = newChat(u"Main"_s);
    const QString general = newChat(u"General"_s);
    const QString lore = newChat(u"Lore"_s);
    const QString other = newChat(u"Other"_s);
    makeChannels(main, general, lore);
    makeBloc();
    loadAll();
    const QStringList before = ids();
    ASSERT_EQ(before.size(), 4);

    stub_.script(u"DELETE"_s, chatPath(u"/chats/"_s + main), {Step::status(500).heldBy(u"delete"_s)});
    std::optional<std::exception_ptr> done;
    bloc_->add(ChatDeleteRequested{main, [&](std::exception_ptr failure) { done = failure; }});
    ASSERT_TRUE(testing::spinUntil([&] { return stub_.heldCount(u"delete"_s) == 1; }));
    EXPECT_EQ(ids(), QStringList{other}) << "the channels go with their main chat";
    EXPECT_TRUE(cleanup_.purged.contains(general) && cleanup_.purged.contains(lore));

    // A late server list leaves the deleted ones out; one channel comes back through another door
    // while the next list is still on its way.
    bloc_->add(ChatRefreshRequested{});
    ASSERT_TRUE(settle([](const ChatsState& s) { return !s.isSyncing; }));
    EXPECT_EQ(ids(), QStringList{other});
    stub_.scriptAlways(u"GET"_s, chatPath(u"/chats"_s), Step::hang(u"list"_s));
    bloc_->add(ChatAdded{listed(other).copyWith({.id = general})});
    ASSERT_TRUE(settle([&](const ChatsState& s) { return s.hasChat(general); }));

    // Refused: every removed chat is back at its place, the returned one only once.
    std::optional<QString> shownError;
    bloc_->listen(bloc_.get(), [&](const ChatsState& s) {
        if (s.error) {
            shownError = s.error;
        }
    });
    stub_.release(u"delete"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return done.has_value(); }));
    EXPECT_TRUE(*done) << "the completion hears the failure";
    EXPECT_EQ(bloc_->state().status, ChatsStatus::failure);
    EXPECT_TRUE(shownError) << "the failure is shown once; the reload that follows clears it";
    const QStringList after = ids();
    EXPECT_EQ(after.size(), 4) << after.join(u',').toStdString();
    EXPECT_EQ(after.count(general), 1);
    EXPECT_TRUE(after.contains(main) && after.contains(lore));
}

TEST_F(ChatsBlocTest, ADeletedChannelsReferenceComesBackInPositionOrder) {
    const QString main = newChat(u"Main"_s);
    const QString general = newChat(u"General"_s);
    const QString lore = newChat(u"Lore"_s);
    makeChannels(main, general, lore);
    makeBloc();
    loadAll();

    stub_.script(u"DELETE"_s, chatPath(u"/chats/"_s + general), {Step::status(500).heldBy(u"delete"_s)});
    std::optional<std::exception_ptr> done;
    bloc_->add(ChatDeleteRequested{general, [&](std::exception_ptr failure) { done = failure; }});
    ASSERT_TRUE(testing::spinUntil([&] { return stub_.heldCount(u"delete"_s) == 1; }));
    EXPECT_EQ(refIds(listed(main)), QStringList{lore}) << "the parent loses the reference at once";
    const std::optional<Chat> cachedParent = testing::await(cache_->getCachedChat(main));
    ASSERT_TRUE(cachedParent);
    EXPECT_EQ(refIds(*cachedParent), QStringList{lore}) << "and the cache keeps the parent as shown";

    stub_.scriptAlways(u"GET"_s, chatPath(u"/chats"_s), Step::hang(u"list"_s));
    stub_.release(u"delete"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return done.has_value(); }));
    ASSERT_TRUE(*done);
    EXPECT_EQ(refIds(listed(main)), (QStringList{general, lore}));
    EXPECT_TRUE(bloc_->state().hasChat(general));
}

TEST_F(ChatsBlocTest, ASignOutDuringALoadPublishesNothingOfIt) {
    newChat(u"Main"_s);
    makeBloc();
    stub_.scriptAlways(u"GET"_s, chatPath(u"/chats"_s), Step::hang(u"list"_s));
    bloc_->add(ChatLoadRequested{});
    ASSERT_TRUE(testing::spinUntil([&] { return stub_.heldCount(u"list"_s) == 1; }));
    bloc_->add(ChatResetRequested{});
    ASSERT_TRUE(settle([](const ChatsState& s) { return s == ChatsState{}; }));
    QList<ChatsState> seen;
    bloc_->listen(bloc_.get(), [&](const ChatsState& s) { seen.append(s); });
    stub_.release(u"list"_s);
    testing::spinUntil([] { return false; }, 200);
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_TRUE(bloc_->state().chats.isEmpty());
}

TEST_F(ChatsBlocTest, AMessageIsCountedOnceAndUpdatesKeepTheShownTime) {
    const QString id = newChat(u"Main"_s);
    makeBloc();
    loadAll();
    const QDateTime at = QDateTime::fromSecsSinceEpoch(1'800'000'000);
    const qint64 start = listed(id).messageCount;

    bloc_->add(ChatMessageCountIncremented{id, at, u"m1"_s});               // the open chat's holder
    bloc_->add(ChatMessageCountIncremented{id, at, u"m1"_s});               // the root heard it too
    bloc_->add(ChatMessageCountIncremented{id, at.addSecs(-60), u"m2"_s});  // an older one
    EXPECT_EQ(listed(id).messageCount, start) << "a turn's counts go into the list after it, together";
    ASSERT_TRUE(testing::spinUntil([&] { return listed(id).messageCount != start; }));
    EXPECT_EQ(listed(id).messageCount, start + 2);
    EXPECT_EQ(listed(id).lastMessageAt, at) << "an older message keeps the later time";
    // The counted activity reaches the cache, only that chat's row and after the turn: the chat leads
    // the kept list and its row holds the count.
    ASSERT_TRUE(testing::spinUntil([&] {
        const QList<Chat> kept = cache_->memoryChats();
        return !kept.isEmpty() && kept.first().id == id && kept.first().messageCount == start + 2;
    }));
    const std::optional<Chat> row = testing::await(cache_->getCachedChat(id));
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->messageCount, start + 2);
    EXPECT_EQ(row->lastMessageAt, at);

    Chat changed = listed(id);
    changed.title = u"Renamed"_s;
    changed.lastMessageAt.reset();
    bloc_->add(ChatUpdated{changed});
    EXPECT_EQ(listed(id).title, u"Renamed"_s);
    EXPECT_EQ(listed(id).lastMessageAt, at);
}

// What shows the list tells an unchanged chat by its object: a count, an update or a fresh service
// list that leaves a chat as it was keeps that chat's very object in the new state.
TEST_F(ChatsBlocTest, ANewStateKeepsTheObjectsOfTheChatsItDidNotChange) {
    const QString counted = newChat(u"Counted"_s);
    const QString quiet = newChat(u"Quiet"_s);
    makeBloc();
    loadAll();
    const auto objectOf = [&](const QString& id) {
        const ChatList& chats = bloc_->state().chats;
        for (qsizetype i = 0; i < chats.size(); ++i) {
            if (chats[i].id == id) {
                return chats.sharedAt(i);
            }
        }
        return SharedChat();
    };
    const SharedChat quietBefore = objectOf(quiet);
    const SharedChat countedBefore = objectOf(counted);
    ASSERT_EQ(quietBefore->id, quiet);

    const qint64 start = listed(counted).messageCount;
    bloc_->add(ChatMessageCountIncremented{counted, QDateTime::fromSecsSinceEpoch(1'800'000'000), u"m1"_s});
    ASSERT_TRUE(testing::spinUntil([&] { return listed(counted).messageCount == start + 1; }));
    EXPECT_TRUE(objectOf(quiet).isSameObject(quietBefore));
    EXPECT_FALSE(objectOf(counted).isSameObject(countedBefore));
    EXPECT_EQ(countedBefore->messageCount, start) << "the earlier state's chat is left as it was";

    const SharedChat countedNow = objectOf(counted);
    bloc_->add(ChatRefreshRequested{});
    ASSERT_TRUE(settle([](const ChatsState& s) { return !s.isSyncing; }));
    EXPECT_TRUE(objectOf(quiet).isSameObject(quietBefore)) << "the service holds it just the same";
    EXPECT_EQ(objectOf(counted).get(), listed(counted));
}

TEST_F(ChatsBlocTest, ASettingsPagesChatCarriesOnlyWhatThePageChanged) {
    const QString main = newChat(u"Main"_s);
    makeChannels(main, newChat(u"General"_s), newChat(u"Lore"_s));
    world().chats[main].remove("channels"_L1);  // the lists name them from the channels' parent link
    stub_.state<fake::ChatPlacesState>().mutedUntilSecs[main] = 1'900'000'000;
    stub_.state<fake::ChatPlacesState>().pinnedAtMs[main] = 1'700'000'000'000;
    makeBloc();
    loadAll();
    const Chat opened = listed(main);  // what the page was opened with
    ASSERT_TRUE(opened.mutedUntil);
    ASSERT_TRUE(opened.pinnedAt);
    ASSERT_EQ(opened.channels.size(), 2);

    // The list moves on while the page is open.
    const QDateTime at = QDateTime::fromSecsSinceEpoch(1'800'000'000);
    bloc_->add(ChatMessageCountIncremented{main, at, u"m1"_s});
    const ChatsState moved = bloc_->state();

    bloc_->add(ChatUpdated{opened, opened});
    EXPECT_EQ(bloc_->state(), moved) << "a page closed without a change leaves the list as it is";

    // The service answers a rename with the chat's own record: no places, no channel references.
    ChatUpdate rename;
    rename.title = u"Renamed"_s;
    const Chat answer = testing::await(repository_->updateChat(main, rename));
    ASSERT_FALSE(answer.mutedUntil);
    ASSERT_TRUE(answer.channels.isEmpty());
    bloc_->add(ChatUpdated{answer, opened});

    const Chat& shown = listed(main);
    EXPECT_EQ(shown.title, u"Renamed"_s);
    EXPECT_EQ(shown.mutedUntil, opened.mutedUntil);
    EXPECT_EQ(shown.pinnedAt, opened.pinnedAt);
    EXPECT_EQ(refIds(shown), refIds(opened));
    EXPECT_EQ(shown.messageCount, opened.messageCount + 1) << "the page's count is as old as the page";
    EXPECT_EQ(shown.lastMessageAt, at);
    ASSERT_TRUE(testing::spinUntil([&] {
        const QList<Chat> cached = cache_->memoryChats();
        return std::any_of(cached.cbegin(), cached.cend(),
                           [&](const Chat& c) { return c.id == main && c.title == u"Renamed"_s; });
    }));
    for (const Chat& cached : cache_->memoryChats()) {
        if (cached.id == main) {
            EXPECT_EQ(cached.mutedUntil, opened.mutedUntil) << "nor is it lost from the cache";
            EXPECT_EQ(refIds(cached), refIds(opened));
        }
    }
}

}  // namespace
}  // namespace zt
