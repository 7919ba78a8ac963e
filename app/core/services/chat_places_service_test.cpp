// Pins and archive over a fake request interface on a fake clock: the pin limit per kind, the
// optimistic changes and their rollback, the 30 s rule of server merges, the saved form and the
// pinned-first order.

#include "core/services/chat_places_service.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTemporaryDir>

#include "core/services/testing/held_gate.h"
#include "core/storage/account_prefs.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::started;

// Every request notes itself in `calls` before it waits at the gate, so a test can see a request
// whose answer is still held. The failure flag and the answer times are read only after the gate,
// so what a test sets while a request is held still counts for it.
class FakePlacesApi : public ChatPlacesApi {
public:
    QCoro::Task<std::optional<QDateTime>> pin(QString chatId) override {
        calls.append(u"pin "_s + chatId);
        co_await gate.pass();
        throwIfFailing();
        const std::optional<QDateTime> answer = pinnedAt;  // a copy: GCC 12 moves from a returned member
        co_return answer;
    }
    QCoro::Task<> unpin(QString chatId) override {
        calls.append(u"unpin "_s + chatId);
        co_await gate.pass();
        throwIfFailing();
    }
    QCoro::Task<std::optional<QDateTime>> archive(QString chatId) override {
        calls.append(u"archive "_s + chatId);
        co_await gate.pass();
        throwIfFailing();
        const std::optional<QDateTime> answer = archivedAt;  // a copy: GCC 12 moves from a returned member
        co_return answer;
    }
    QCoro::Task<> unarchive(QString chatId) override {
        calls.append(u"unarchive "_s + chatId);
        co_await gate.pass();
        throwIfFailing();
    }

    // Shared by all four requests, so the text says "PUT pin" for each of them; the tests here
    // check only the exception's type or that there was an error.
    void throwIfFailing() const {
        if (failing) {
            throw Exception::http(500, u"PUT pin 500"_s);
        }
    }

    QStringList calls;
    // With `hold` set, requests stop here until `releaseAll`, which gives a test the moment
    // between the local change and the answer.
    testing::HeldGate gate;
    bool failing = false;
    // Empty stands for an answer without a time, in which case the service keeps the time it took
    // from the clock.
    std::optional<QDateTime> pinnedAt;
    std::optional<QDateTime> archivedAt;
};

// The pin and archive times stay unset, so in a list given to `applyServer` such a chat reads as
// neither pinned nor archived.
Chat chat(const QString& id, ChatKind kind = ChatKind::group) {
    Chat c;
    c.id = id;
    c.kind = kind;
    return c;
}

class ChatPlacesTest : public ::testing::Test {
protected:
    // The signed-in id has to be in the preferences before `make`, because the service adopts the
    // account while it is being constructed.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(u"prefs.json"_s));
        prefs_->setString(QString::fromLatin1(AccountPrefs::kSignedInKey), u"me"_s);
        make();
    }
    // Called a second time it acts like a restart: a new service reads what the previous one saved
    // in the same preferences. The fake is new as well, so `calls`, `failing` and the gate start
    // afresh and `api_` points to the new one.
    void make() {
        auto api = std::make_unique<FakePlacesApi>();
        api_ = api.get();
        places_ = std::make_unique<ChatPlacesService>(std::move(api), *prefs_, &clock_);
    }
    void run(QCoro::Task<>&& task) { testing::await(std::move(task)); }
    bool pinned(const QString& id) const { return places_->pins().contains(id); }
    bool archived(const QString& id) const { return places_->archivedIds().contains(id); }

    // The order matters at destruction: `places_` goes before the preferences and the clock it
    // holds references to, and the directory with the preferences file goes last.
    QTemporaryDir dir_;
    async::FakeClock clock_;
    std::unique_ptr<prefs::Preferences> prefs_;
    std::unique_ptr<ChatPlacesService> places_;
    // Owned by the service in `places_`, so a pointer kept from before another `make` dangles.
    FakePlacesApi* api_ = nullptr;
};

// The age is in microseconds: 29'999'999 is still recent, exactly 30 s is not. A negative age,
// from a clock that was set back after the change, counts as recent.
TEST(LocalChangeTimesTest, RecentUpTo29999999Microseconds) {
    EXPECT_TRUE(LocalChangeTimes::isRecent(0));
    EXPECT_TRUE(LocalChangeTimes::isRecent(29'999'999));
    EXPECT_FALSE(LocalChangeTimes::isRecent(30'000'000));
    EXPECT_TRUE(LocalChangeTimes::isRecent(-5'000'000));
}

// The kinds are pinned in turn, d0, g0, d1, g1 and so on, and both reach 5, which shows that
// direct pins use up none of the group places.
TEST_F(ChatPlacesTest, FivePinsPerKindAndASixthGroupPinIsRefused) {
    for (int i = 0; i < 5; ++i) {
        run(places_->pin(chat(u"d%1"_s.arg(i), ChatKind::direct)));
        run(places_->pin(chat(u"g%1"_s.arg(i))));
    }
    EXPECT_EQ(places_->pinnedIn(true), 5);
    EXPECT_EQ(places_->pinnedIn(false), 5);
    // Forgets the ten requests of the loop, so the empty list below proves that the sixth pin was
    // refused before anything was sent.
    api_->calls.clear();
    EXPECT_TRUE(testing::failsWith<PinsFull>(places_->pin(chat(u"g5"_s))));
    EXPECT_TRUE(api_->calls.isEmpty());
    EXPECT_FALSE(pinned(u"g5"_s));

    // Pinning a pinned chat sends nothing.
    run(places_->pin(chat(u"g0"_s)));
    EXPECT_TRUE(api_->calls.isEmpty());
}

TEST_F(ChatPlacesTest, PinningAnArchivedChatWhoseRequestFailsPutsTheArchiveBack) {
    api_->archivedAt = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    run(places_->archive(chat(u"g1"_s)));
    ASSERT_TRUE(archived(u"g1"_s));

    api_->gate.hold = true;
    api_->failing = true;
    // Runs the pin as far as the held gate; the checks that follow see the tables after the local
    // change and before any answer.
    auto pin = started(places_->pin(chat(u"g1"_s)));
    EXPECT_TRUE(pinned(u"g1"_s));  // shown at once, out of the archive
    EXPECT_FALSE(archived(u"g1"_s));
    api_->gate.releaseAll();
    ASSERT_TRUE(pin->done);
    EXPECT_TRUE(pin->error);
    EXPECT_FALSE(pinned(u"g1"_s));
    ASSERT_TRUE(archived(u"g1"_s));

    // What was saved is the state after the rollback.
    make();
    EXPECT_TRUE(archived(u"g1"_s));
    EXPECT_FALSE(pinned(u"g1"_s));
}

TEST_F(ChatPlacesTest, ArchiveUnpinsAGroupChatAndAFailureRestoresThePin) {
    run(places_->archive(chat(u"d1"_s, ChatKind::direct)));
    EXPECT_TRUE(api_->calls.isEmpty());  // direct chats are never archived

    run(places_->pin(chat(u"g1"_s)));
    // Copied before archiving removes the entry, so the rollback is checked for the same time and
    // kind and not just for some pin being there.
    const ChatPin pin = places_->pins().value(u"g1"_s);
    api_->failing = true;
    EXPECT_TRUE(testing::failsWith<Exception>(places_->archive(chat(u"g1"_s))));
    EXPECT_FALSE(archived(u"g1"_s));
    EXPECT_EQ(places_->pins().value(u"g1"_s), pin);

    api_->failing = false;
    run(places_->archive(chat(u"g1"_s)));
    EXPECT_TRUE(archived(u"g1"_s));
    EXPECT_FALSE(pinned(u"g1"_s));
}

TEST_F(ChatPlacesTest, TheServiceTimeReplacesTheLocalOneWhenTheAnswerHasOne) {
    run(places_->pin(chat(u"g1"_s)));
    // An exact match is possible because nothing advances the fake clock between the pin and this
    // check.
    EXPECT_EQ(places_->pins().value(u"g1"_s).at, clock_.now());  // no "pinned_at" in the answer
    api_->pinnedAt = QDateTime::fromMSecsSinceEpoch(1'000);
    run(places_->pin(chat(u"g2"_s)));
    EXPECT_EQ(places_->pins().value(u"g2"_s).at, QDateTime::fromMSecsSinceEpoch(1'000));
}

TEST_F(ChatPlacesTest, ServerListsWinOnlyOnceTheLocalChangeIsThirtySecondsOld) {
    run(places_->pin(chat(u"g1"_s)));
    const QList<Chat> unpinned{chat(u"g1"_s)};
    // One millisecond short of the limit, so the server's unpinned row is ignored; the next step
    // brings the age to exactly 30'000 ms and the same row wins.
    clock_.advance(29'999);
    places_->applyServer(unpinned, false);
    EXPECT_TRUE(pinned(u"g1"_s));
    clock_.advance(1);
    places_->applyServer(unpinned, false);
    EXPECT_FALSE(pinned(u"g1"_s));

    // Chats missing from the list: the direct list leaves group pins and archive alone.
    Chat pinnedGroup = chat(u"g2"_s);
    pinnedGroup.pinnedAt = QDateTime::fromMSecsSinceEpoch(5'000);
    Chat archivedGroup = chat(u"g3"_s);
    archivedGroup.archivedAt = QDateTime::fromSecsSinceEpoch(7);
    Chat pinnedDirect = chat(u"d1"_s, ChatKind::direct);
    pinnedDirect.pinnedAt = QDateTime::fromMSecsSinceEpoch(6'000);
    // None of these chats was changed on this device, so the merge takes their places at once
    // without the clock moving.
    places_->applyServer({pinnedGroup, archivedGroup}, false);
    places_->applyServer({pinnedDirect}, true);
    EXPECT_TRUE(pinned(u"g2"_s));
    EXPECT_TRUE(archived(u"g3"_s));
    EXPECT_EQ(places_->pins().value(u"d1"_s), (ChatPin{QDateTime::fromMSecsSinceEpoch(6'000), true}));
    // An empty direct list means that no direct chat is pinned any more: d1 goes, while the group
    // entries g2 and g3 stay.
    places_->applyServer({}, true);
    EXPECT_FALSE(pinned(u"d1"_s));
    EXPECT_TRUE(pinned(u"g2"_s));
    EXPECT_TRUE(archived(u"g3"_s));
    // No time has passed since g2 and g3 were merged. If a merge counted as a local change, this
    // list would have to leave them alone for 30 s.
    places_->applyServer({}, false);
    EXPECT_FALSE(pinned(u"g2"_s));
    EXPECT_FALSE(archived(u"g3"_s));
}

TEST_F(ChatPlacesTest, OnlyOthersMessagesTakeAChatOutOfTheArchive) {
    run(places_->archive(chat(u"g1"_s)));
    places_->onNewMessage(u"g1"_s, u"me"_s);
    EXPECT_TRUE(archived(u"g1"_s));
    places_->onNewMessage(u"g1"_s, u"someone"_s);
    EXPECT_FALSE(archived(u"g1"_s));
    // The archive request is the only one: the message took the chat out without telling the
    // service.
    EXPECT_EQ(api_->calls, QStringList{u"archive g1"_s});
}

TEST_F(ChatPlacesTest, SavedPinsKeepTheirMillisecondAndArchiveTimesTheirSecond) {
    // The 123 ms at the end tell the two saved forms apart: the pin keeps 1'700'000'000'123, the
    // archive time is cut to 1'700'000'000.
    clock_.setNowMs(1'700'000'000'123);
    run(places_->pin(chat(u"g1"_s)));
    run(places_->archive(chat(u"g2"_s)));
    const QJsonObject saved =
        QJsonDocument::fromJson(prefs_->getString(ChatPlacesService::storageKey(u"me"_s))->toUtf8()).object();
    EXPECT_EQ(saved.value("pins"_L1).toObject().value("g1"_L1).toObject(),
              (QJsonObject{{"at"_L1, qint64(1'700'000'000'123)}, {"direct"_L1, false}}));
    EXPECT_EQ(saved.value("archived"_L1).toObject().value("g2"_L1).toInteger(), 1'700'000'000);

    make();
    EXPECT_EQ(places_->pins().value(u"g1"_s).at.toMSecsSinceEpoch(), 1'700'000'000'123);
    // Asks the working table, whereas the `archived` helper reads the published set.
    ASSERT_TRUE(places_->isArchived(u"g2"_s));

    // Another account starts from its own saved entries; reset keeps what was saved.
    places_->signedIn(u"other"_s);
    EXPECT_TRUE(places_->pins().isEmpty());
    places_->reset();
    places_->signedIn(u"me"_s);
    EXPECT_TRUE(pinned(u"g1"_s));
}

// The pin is sent for "me" and answered once "other" is signed in. The task must still finish,
// without an error, and the late time must not reach the new account's tables.
TEST_F(ChatPlacesTest, AnAnswerForAnEarlierAccountChangesNothing) {
    api_->gate.hold = true;
    api_->pinnedAt = QDateTime::fromMSecsSinceEpoch(1'000);
    auto pin = started(places_->pin(chat(u"g1"_s)));
    places_->signedIn(u"other"_s);
    api_->gate.releaseAll();
    ASSERT_TRUE(pin->done);
    EXPECT_FALSE(pin->error);
    EXPECT_TRUE(places_->pins().isEmpty());
}

TEST(SortPinnedFirstTest, PinnedByTimeThenIdThenTheRestInOrder) {
    const QList<Chat> chats{chat(u"a"_s), chat(u"b"_s), chat(u"c"_s), chat(u"d"_s)};
    // The only pin belongs to a chat that is not in the list. Equal data pointers show that the
    // list was shared and not rebuilt.
    const QList<Chat> same = ChatPlacesService::sortPinnedFirst(chats, {{u"x"_s, ChatPin{}}});
    EXPECT_EQ(same.constData(), chats.constData());  // the given list itself

    const QDateTime t1 = QDateTime::fromMSecsSinceEpoch(1);
    const QDateTime t2 = QDateTime::fromMSecsSinceEpoch(2);
    // b and d share t1, so the id decides and b comes first; c follows with t2, and the unpinned a
    // comes last although it led the input.
    const QList<Chat> sorted = ChatPlacesService::sortPinnedFirst(
        chats, {{u"d"_s, ChatPin{t1, false}}, {u"c"_s, ChatPin{t2, false}}, {u"b"_s, ChatPin{t1, false}}});
    QStringList ids;
    for (const Chat& c : sorted) {
        ids.append(c.id);
    }
    EXPECT_EQ(ids, (QStringList{u"b"_s, u"d"_s, u"c"_s, u"a"_s}));
}

}  // namespace
}  // namespace zt
