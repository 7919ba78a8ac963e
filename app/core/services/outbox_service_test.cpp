// The outbox on a fake clock with fake routes: the queue and its store, the legacy merge, the pump's
// order and spacing, acknowledgement limits, the backup route, answers and refusals, and the cases
// where a message could be lost or sent twice.

#include "core/services/outbox_service.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include "core/analytics/analytics.h"
#include "core/services/testing/fake_outbox_routes.h"
#include "features/chat/data/pending_actions_service.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::FakeBackupRoute;
using testing::FakeOutboxTransport;

// Frames go through the real parser, so a test hands the outbox what a socket frame with that JSON
// would parse into, not a response built by hand.
WebSocketResponsePtr event(const QJsonObject& json) {
    return WebSocketResponse::fromJson(json);
}

// Fixture in which one preferences object and one fake clock outlive every outbox built on them.
// Calling make() a second time therefore acts as an app restart over the same stored data. Time
// moves only when a test advances the clock, so limits can be checked to the millisecond.
class OutboxTest : public ::testing::Test {
protected:
    // The preferences exist before make() runs, so a test can seed the store first and then build
    // the services that read it.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(u"prefs.json"_s));
    }

    // Builds the outbox; `withBackup` adds the HTTP route.
    void make(bool withBackup) {
        // The raw pointer is taken before ownership moves into the outbox. It is how a test drives
        // the fake afterwards, and it is good only while that outbox lives.
        auto transport = std::make_unique<FakeOutboxTransport>();
        socket_ = transport.get();
        // Without a backup the route stays a null pointer, which the outbox accepts as having the
        // socket alone.
        std::unique_ptr<OutboxBackupRoute> route;
        if (withBackup) {
            auto fake = std::make_unique<FakeBackupRoute>();
            http_ = fake.get();
            route = std::move(fake);
        }
        pending_ = std::make_unique<PendingActionsService>(*prefs_);
        outbox_ = std::make_unique<OutboxService>(std::move(route), pending_.get(), *prefs_,
                                                  std::move(transport), clock_);
        // Connected before any load(), so sends started by loading a stored queue are recorded
        // too. The connection ends with the outbox, while the list carries on over a second
        // make().
        QObject::connect(outbox_.get(), &OutboxService::firstSend,
                         [this](const OutboxEntry& e) { firstSends_.append(e.tempId); });
    }

    // `createdMs` is an offset from the fake clock's present, not an absolute time. Entries made
    // with the default at the same moment share one creation time, so their order rests on how the
    // queue treats ties.
    OutboxEntry entry(const QString& tempId, const QString& chatId = u"c1"_s, qint64 createdMs = 0) {
        OutboxEntry e;
        e.tempId = tempId;
        e.chatId = chatId;
        e.content = u"text of "_s + tempId;
        e.messageType = u"ic"_s;
        e.createdAt = QDateTime::fromMSecsSinceEpoch(clock_.nowMs() + createdMs);
        return e;
    }

    // Ids in the order the socket took them. A resend adds its id again, so A1, B1, A1 means that
    // A1 went out twice.
    QStringList sentIds() const {
        QStringList ids;
        for (const OutboxEntry& e : socket_->sent) {
            ids.append(e.tempId);
        }
        return ids;
    }
    // Needs make(true) first, because that is what sets `http_`.
    QStringList httpIds() const {
        QStringList ids;
        for (const OutboxEntry& e : http_->sent) {
            ids.append(e.tempId);
        }
        return ids;
    }
    QStringList queuedIds() const {
        QStringList ids;
        for (const OutboxEntry& e : outbox_->entries()) {
            ids.append(e.tempId);
        }
        return ids;
    }
    // Dereferences the lookup unchecked, so the id must still be queued. For an entry that may
    // have been settled or discarded, test byId() or entries() instead.
    OutboxEntry at(const QString& tempId) const { return *outbox_->byId(tempId); }
    // A missing key becomes an empty string, which parses to no document and so to an empty array.
    // Size 0 therefore means nothing stored, and unparsable text gives the same result.
    QJsonArray stored(const QString& user = u"u1"_s) const {
        return QJsonDocument::fromJson(
                   prefs_->getString(OutboxService::storageKey(user)).value_or(QString()).toUtf8())
            .array();
    }
    void refuse(const QString& tempId, const QString& code, std::optional<bool> retryable = std::nullopt) {
        QJsonObject json{{"action"_L1, u"error"_s}, {"temp_message_id"_L1, tempId}, {"code"_L1, code}};
        // An absent flag is a case of its own, not the same as false. Without it the outbox has to
        // judge by the code, so the key is left out of the frame altogether.
        if (retryable) {
            json.insert("retryable"_L1, *retryable);
        }
        socket_->deliver(event(json));
    }
    // Lets the acknowledgement of the last socket send time out and its entry go by HTTP.
    void fallBackToHttp() { clock_.advance(OutboxService::kNoAckFallbackMs); }

    // Declaration order matters, since members are destroyed in reverse: the outbox goes before
    // the pending actions, the preferences and the clock it was given, and the directory holding
    // the file goes last.
    QTemporaryDir dir_;
    async::FakeClock clock_;
    std::unique_ptr<prefs::Preferences> prefs_;
    std::unique_ptr<PendingActionsService> pending_;
    std::unique_ptr<OutboxService> outbox_;
    // Borrowed pointers into fakes that the current outbox owns. Each make() replaces `socket_`,
    // but `http_` changes only when a backup route is built.
    FakeOutboxTransport* socket_ = nullptr;
    FakeBackupRoute* http_ = nullptr;
    QStringList firstSends_;
};

// ---- The queue and its store ----

TEST_F(OutboxTest, QueuesOneEntryPerTemporaryIdAndStoresEveryChange) {
    make(false);
    // Offline and without a backup nothing can leave, so the list and the store change only
    // through enqueue() and discard().
    socket_->connected = false;
    outbox_->load(u"u1"_s);
    outbox_->enqueue(entry(u"t1"_s));
    outbox_->enqueue(entry(u"t1"_s));
    outbox_->enqueue(entry(u"t2"_s));
    EXPECT_EQ(queuedIds(), (QStringList{u"t1"_s, u"t2"_s}));
    EXPECT_EQ(stored().size(), 2);
    outbox_->discard(u"t1"_s);
    EXPECT_EQ(stored().size(), 1);
    EXPECT_EQ(stored().at(0).toObject().value("temp_id"_L1).toString(), u"t2"_s);
    EXPECT_EQ(outbox_->forChat(u"c1"_s).size(), 1);
    EXPECT_FALSE(outbox_->byId(u"t1"_s));
}

TEST_F(OutboxTest, ListenersSeeEveryListAtOnceAndTheStoreEndsWithTheNewest) {
    make(false);
    socket_->connected = false;
    outbox_->load(u"u1"_s);
    QList<int> sizes;
    // Lets the listener enqueue once only. The nested enqueue notifies this same listener again
    // before the outer call has returned.
    bool echoed = false;
    QObject::connect(outbox_.get(), &OutboxService::entriesChanged, [&](const QList<OutboxEntry>& list) {
        sizes.append(int(list.size()));
        // A listener that changes the queue from inside the notification.
        if (!echoed && list.size() == 1) {
            echoed = true;
            outbox_->enqueue(entry(u"t2"_s));
        }
    });
    outbox_->enqueue(entry(u"t1"_s));
    // The nested enqueue of t2 runs while t1's notification is still being delivered. If the outer
    // call then wrote the list it had started with, the store would end with one entry instead of
    // two.
    EXPECT_EQ(queuedIds(), (QStringList{u"t1"_s, u"t2"_s}));
    EXPECT_EQ(stored().size(), 2);
    // Flushing and opening a second Preferences on the same path checks the file itself, not the
    // values the first object holds in memory.
    ASSERT_TRUE(prefs_->flush());
    prefs::Preferences reread(prefs_->filePath());
    EXPECT_EQ(QJsonDocument::fromJson(reread.getString(OutboxService::storageKey(u"u1"_s))->toUtf8())
                  .array()
                  .size(),
              2);
}

TEST_F(OutboxTest, StorageKeyIsThePrefixAndTheIdAndNeverReachesAnotherKey) {
    EXPECT_EQ(OutboxService::storageKey(u"u1"_s), u"message_outbox.v1.u1"_s);
    EXPECT_EQ(OutboxService::storageKey(u"0b1e5c2a-77f1-4f5e-9a4e-3c1d2b7a9e10"_s),
              u"message_outbox.v1.0b1e5c2a-77f1-4f5e-9a4e-3c1d2b7a9e10"_s);
    // A backup key built by adding a suffix to the user's storage key could equal the storage key
    // of a user whose id ends in that suffix. The two must differ, or one account's queue could
    // overwrite another's backup.
    EXPECT_NE(OutboxService::storageKey(u"u1.backup"_s), OutboxStore::backupKey(u"u1"_s));
}

TEST_F(OutboxTest, RestartReadsASendingEntryAsWaitingWithItsAttempts) {
    make(false);
    socket_->connected = true;
    outbox_->load(u"u1"_s);
    outbox_->enqueue(entry(u"t1"_s));
    ASSERT_EQ(at(u"t1"_s).state, OutboxState::sending);
    ASSERT_EQ(at(u"t1"_s).attempts, 1);

    make(false);  // a new run over the same store
    // Kept offline so that load() cannot send the entry at once, which would turn it back to
    // sending before its restored state is checked.
    socket_->connected = false;
    outbox_->load(u"u1"_s);
    ASSERT_EQ(queuedIds(), QStringList{u"t1"_s});
    EXPECT_EQ(at(u"t1"_s).state, OutboxState::waiting);
    // The send made before the restart still counts, so restarting does not start the attempts
    // over.
    EXPECT_EQ(at(u"t1"_s).attempts, 1);
}

TEST_F(OutboxTest, AnUnreadableElementCostsOnlyItselfAndIsKeptAside) {
    QJsonArray list;
    list.append(QJsonValue(entry(u"t1"_s, u"c1"_s, 10).toJson().toObject()));
    list.append(QJsonValue(entry(u"t2"_s, u"c1"_s, 20).toJson().toObject()));
    list.append(42);  // not an object
    // An object this time, but its temporary id is a number and not a string, so it is dropped
    // like the 42 above.
    list.append(QJsonObject{{"temp_id"_L1, 7}});
    list.append(QJsonValue(entry(u"t5"_s, u"c1"_s, 50).toJson().toObject()));
    const QString raw = QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
    prefs_->setString(OutboxService::storageKey(u"u1"_s), raw);
    // Names the account that owns the legacy actions. It is set before make(), and since it
    // matches the user loaded below, t9 is merged into this queue.
    prefs_->setString(u"cached_user_id"_s, u"u1"_s);
    prefs_->setString(
        u"pending_actions"_s,
        QString::fromUtf8(
            QJsonDocument(QJsonArray{QJsonObject{
                              {"id"_L1, u"p1"_s},
                              {"type"_L1, u"sendMessage"_s},
                              {"data"_L1, QJsonObject{{"tempMessageId"_L1, u"t9"_s}, {"chatId"_L1, u"c2"_s}}},
                              {"createdAt"_L1, u"2024-01-01T00:00:01.000Z"_s}}})
                .toJson(QJsonDocument::Compact)));
    make(false);
    socket_->connected = false;
    outbox_->load(u"u1"_s);
    // Three readable elements survive and the legacy t9 joins them, which makes four. The result
    // is sorted by time, and t9's date falls after t5's.
    EXPECT_EQ(queuedIds(), (QStringList{u"t1"_s, u"t2"_s, u"t5"_s, u"t9"_s}));
    EXPECT_EQ(stored().size(), 4);
    // The backup holds the whole original text as one string, good elements included, so nothing
    // is lost when the list is stored again without the two bad ones.
    EXPECT_EQ(prefs_->getStringList(OutboxStore::backupKey(u"u1"_s)), QStringList{raw});
}

TEST_F(OutboxTest, AStoreThatIsNoListLoadsNothingAndIsKeptAside) {
    prefs_->setString(OutboxService::storageKey(u"u1"_s), u"{broken"_s);
    make(false);
    socket_->connected = false;
    outbox_->load(u"u1"_s);
    EXPECT_TRUE(outbox_->entries().isEmpty());
    // The text is kept exactly as it was found, even though it is not JSON at all.
    EXPECT_EQ(prefs_->getStringList(OutboxStore::backupKey(u"u1"_s)), QStringList{u"{broken"_s});
}

TEST_F(OutboxTest, ReloadedEntriesSortByTimeAndKeepTheirStoredOrderOnTies) {
    QJsonArray list;
    // Four entries share 5 ms, and b is stored before a. Sorting ties by id would give a, b, c, d,
    // and an unstable sort could give any order; only a stable sort by time keeps b, a, c, d
    // behind early.
    for (const auto& [id, ms] : std::vector<std::pair<QString, qint64>>{
             {u"b"_s, 5}, {u"a"_s, 5}, {u"early"_s, 1}, {u"c"_s, 5}, {u"d"_s, 5}}) {
        list.append(QJsonValue(entry(id, u"c1"_s, ms).toJson().toObject()));
    }
    prefs_->setString(OutboxService::storageKey(u"u1"_s),
                      QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
    make(false);
    socket_->connected = false;
    outbox_->load(u"u1"_s);
    EXPECT_EQ(queuedIds(), (QStringList{u"early"_s, u"b"_s, u"a"_s, u"c"_s, u"d"_s}));
}

TEST_F(OutboxTest, SwitchingAccountsKeepsEachStoreAndLoadingTheSameUserIsNothing) {
    make(false);
    socket_->connected = false;
    outbox_->load(u"u1"_s);
    outbox_->enqueue(entry(u"t1"_s));
    outbox_->load(u"u1"_s);  // no reset
    EXPECT_EQ(queuedIds(), QStringList{u"t1"_s});

    // Signing out empties the list in memory but must leave u1's store alone, since that is the
    // only place t1 survives until u1 loads again.
    outbox_->reset();
    EXPECT_TRUE(outbox_->entries().isEmpty());
    EXPECT_EQ(stored(u"u1"_s).size(), 1);
    outbox_->load(u"u2"_s);
    EXPECT_TRUE(outbox_->entries().isEmpty());
    outbox_->load(u"u1"_s);
    EXPECT_EQ(queuedIds(), QStringList{u"t1"_s});
}

// ---- The legacy store of pending actions ----

class LegacyMergeTest : public OutboxTest {
protected:
    void storeLegacy(const QJsonArray& actions) {
        prefs_->setString(u"pending_actions"_s,
                          QString::fromUtf8(QJsonDocument(actions).toJson(QJsonDocument::Compact)));
    }
    // The fixed `createdAt` is what a merged message falls back on when its data has no timestamp
    // of its own.
    static QJsonObject action(const QString& id, const QJsonObject& data) {
        return {{"id"_L1, id},
                {"type"_L1, u"sendMessage"_s},
                {"data"_L1, data},
                {"createdAt"_L1, u"2023-12-31T23:00:00.000Z"_s}};
    }
    // Asks the live service, so it lists only what was readable as a sendMessage action. An
    // element that is no action at all does not appear here.
    QStringList legacyIds() const {
        QStringList ids;
        for (const PendingAction& a : pending_->getActionsByType(PendingActionType::sendMessage)) {
            ids.append(a.id);
        }
        return ids;
    }
};

TEST_F(LegacyMergeTest, MergesIntoTheOwnerWithDefaultsAndClearsOnlyWhatItTook) {
    QJsonArray stored;
    // t1 is both in the new store and in the legacy one, where its action is "dup". The merge must
    // not queue it twice, yet must still remove "dup" from the legacy store.
    stored.append(QJsonValue(entry(u"t1"_s, u"c1"_s, 0).toJson().toObject()));
    prefs_->setString(OutboxService::storageKey(u"u1"_s),
                      QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact)));
    prefs_->setString(u"cached_user_id"_s, u"u1"_s);
    storeLegacy({
        action(u"dup"_s, {{"tempMessageId"_L1, u"t1"_s}, {"chatId"_L1, u"c1"_s}}),
        action(u"p2"_s, {{"tempMessageId"_L1, u"t2"_s},
                         {"chatId"_L1, u"c2"_s},
                         {"content"_L1, u"hi"_s},
                         {"timestamp"_L1, u"2024-01-01T00:00:05.000Z"_s}}),
        action(u"p3"_s,
               {{"tempMessageId"_L1, u"t3"_s}, {"chatId"_L1, u"c3"_s}, {"messageType"_L1, u"narrator"_s}}),
        action(u"broken"_s, {{"chatId"_L1, u"c4"_s}}),  // no temporary id
        QJsonObject{{"id"_L1, u"odd"_s}},               // not even an action
    });
    make(false);
    socket_->connected = false;
    outbox_->load(u"u1"_s);

    // p3 has no timestamp: it takes the action's own time, an hour before the others.
    EXPECT_EQ(queuedIds(), (QStringList{u"t3"_s, u"t1"_s, u"t2"_s}));
    EXPECT_EQ(at(u"t3"_s).messageType, u"narrator"_s);
    // With no type in the legacy data the merge fills in "ooc". entry() uses "ic", so the two
    // cannot be confused here.
    EXPECT_EQ(at(u"t2"_s).messageType, u"ooc"_s);
    EXPECT_EQ(at(u"t2"_s).content, u"hi"_s);
    EXPECT_EQ(at(u"t3"_s).createdAt, QDateTime::fromString(u"2023-12-31T23:00:00.000Z"_s, Qt::ISODateWithMs));
    // `this->` is needed because the local array `stored` hides the fixture's method of that name.
    EXPECT_EQ(this->stored().size(), 3);
    // The unreadable ones stay in the legacy store, the merged ones are gone from it.
    EXPECT_EQ(legacyIds(), QStringList{u"broken"_s});
    // A second service reads the preferences afresh, which shows that the removals were written
    // back. "broken" is still a valid action, only without a temporary id, while "odd" counts as
    // unreadable.
    PendingActionsService reread(*prefs_);
    EXPECT_EQ(reread.getActionsByType(PendingActionType::sendMessage).size(), 1);
    EXPECT_EQ(reread.unreadableCount(), 1);
}

TEST_F(LegacyMergeTest, AnotherAccountNeverAdoptsTheLegacyMessages) {
    prefs_->setString(u"cached_user_id"_s, u"owner"_s);
    storeLegacy({action(u"p1"_s, {{"tempMessageId"_L1, u"t1"_s}, {"chatId"_L1, u"c1"_s}})});
    make(false);  // pins the owner before anyone else signs in
    socket_->connected = true;
    // The cached id now names the account signing in. A merge that looked at it here, instead of
    // at the owner pinned by make(), would hand over someone else's messages.
    prefs_->setString(u"cached_user_id"_s, u"intruder"_s);
    outbox_->load(u"intruder"_s);
    EXPECT_TRUE(outbox_->entries().isEmpty());
    // The socket is connected, so a wrongly adopted message would have gone out during load().
    EXPECT_TRUE(socket_->sent.isEmpty());
    outbox_->reset();
    EXPECT_EQ(legacyIds(), QStringList{u"p1"_s});

    prefs_->setString(u"cached_user_id"_s, u"owner"_s);
    outbox_->load(u"owner"_s);
    EXPECT_EQ(sentIds(), QStringList{u"t1"_s});
    EXPECT_TRUE(legacyIds().isEmpty());
    // Once the owner has taken the messages the pin has served its purpose and is removed along
    // with them.
    EXPECT_FALSE(prefs_->contains(QString::fromLatin1(OutboxService::kLegacyOwnerKey)));
}

TEST_F(OutboxTest, AMessageQueuedWhileNobodyIsSignedInIsRefusedNotDroppedLater) {
    make(false);
    OutboxEntry early = entry(u"t1"_s);
    // The return value tells the caller that the message was not taken. With no user loaded there
    // is no store to write it to, so accepting it would lose it at the next load().
    EXPECT_FALSE(outbox_->enqueue(early));
    EXPECT_TRUE(outbox_->entries().isEmpty());
    outbox_->load(u"u1"_s);
    EXPECT_TRUE(socket_->sent.isEmpty());
    EXPECT_TRUE(outbox_->enqueue(entry(u"t2"_s)));
    EXPECT_TRUE(outbox_->enqueue(entry(u"t2"_s))) << "already queued is no failure";
    EXPECT_EQ(queuedIds(), QStringList{u"t2"_s});

    // Between a sign-out and the next sign-in nothing is taken either.
    outbox_->reset();
    EXPECT_FALSE(outbox_->enqueue(entry(u"t3"_s)));
    outbox_->load(u"u2"_s);
    EXPECT_TRUE(outbox_->entries().isEmpty());
    EXPECT_TRUE(stored(u"u2"_s).isEmpty());
    // The one entry left for u1 is t2. The refused t3 reached neither account's store.
    EXPECT_EQ(stored(u"u1"_s).size(), 1);
}

// ---- Order and spacing ----

TEST_F(OutboxTest, ARetryableRefusalHoldsItsChatButNotTheOthers) {
    make(false);
    outbox_->load(u"u1"_s);
    outbox_->enqueue(entry(u"A1"_s, u"A"_s));
    outbox_->enqueue(entry(u"A2"_s, u"A"_s));
    outbox_->enqueue(entry(u"B1"_s, u"B"_s));
    // One message is in flight at a time over the whole queue, so even B1, in another chat, waits
    // for A1's answer.
    ASSERT_EQ(sentIds(), QStringList{u"A1"_s});

    // No retryable flag is sent with this code, and the entry still goes back to waiting, with a
    // first back-off of 2 s.
    refuse(u"A1"_s, u"busy"_s);
    EXPECT_EQ(at(u"A1"_s).state, OutboxState::waiting);
    clock_.advance(599);
    EXPECT_EQ(sentIds(), QStringList{u"A1"_s});  // 600 ms after the last socket send at the earliest
    clock_.advance(1);
    EXPECT_EQ(sentIds(), (QStringList{u"A1"_s, u"B1"_s}));
    socket_->ack(u"B1"_s);
    // B1 went out at 600 ms, and 600 + 1398 = 1998 ms since the refusal, 2 ms short of A1's
    // back-off.
    clock_.advance(1398);
    EXPECT_EQ(sentIds(), (QStringList{u"A1"_s, u"B1"_s}));  // A1 waits 2 s, A2 stays behind it
    clock_.advance(2);
    EXPECT_EQ(sentIds(), (QStringList{u"A1"_s, u"B1"_s, u"A1"_s}));
    socket_->ack(u"A1"_s);
    // A1 was resent at 2000 ms and acknowledged, which frees its chat, but A2 still has to keep
    // the 600 ms spacing and leaves at 2600 ms.
    clock_.advance(600);
    EXPECT_EQ(sentIds(), (QStringList{u"A1"_s, u"B1"_s, u"A1"_s, u"A2"_s}));
    EXPECT_EQ(firstSends_, (QStringList{u"A1"_s, u"B1"_s, u"A2"_s}));  // once per message
}

TEST_F(OutboxTest, RefusalWaitsFollowTheAttemptsAndRetryKeepsThem) {
    make(false);
    outbox_->load(u"u1"_s);
    outbox_->enqueue(entry(u"t1"_s));
    // The wait doubles from 2 s with each attempt, and 32 s is cut to the 30 s cap. The first send
    // and five resends make the six attempts checked below.
    const std::vector<qint64> waits{2000, 4000, 8000, 16000, 30000};
    for (qint64 wait : waits) {
        const auto before = socket_->sent.size();
        refuse(u"t1"_s, u"rate_limited_elsewhere"_s, true);
        clock_.advance(wait - 1);
        EXPECT_EQ(socket_->sent.size(), before) << wait;
        clock_.advance(1);
        EXPECT_EQ(socket_->sent.size(), before + 1) << wait;
    }
    EXPECT_EQ(at(u"t1"_s).attempts, 6);
    // The entry is in flight at this point. Asking for a retry must not reset its attempts, or the
    // back-off would start again at 2 s.
    outbox_->retry(u"t1"_s);
    EXPECT_EQ(at(u"t1"_s).attempts, 6);
}

TEST_F(OutboxTest, SocketRefusalsByKind) {
    struct Case {
        const char* name;
        QJsonObject frame;
        OutboxState state;
        std::optional<QString> failure;
        qint64 resendAfterMs;  // for the waiting ones
        bool contentRefusal;
    };
    // The frames carry no temporary id; the loop adds it. The cases cover how the failure text is
    // chosen: the code if there is one, "refused" if there is none, and the reason for a refused
    // direct message.
    const std::vector<Case> cases = {
        {"rate limited",
         {{"action"_L1, u"error"_s}, {"code"_L1, u"rate_limited"_s}, {"retryable"_L1, true}},
         OutboxState::waiting,
         std::nullopt,
         800,
         false},
        {"content refusal without a flag",
         {{"action"_L1, u"error"_s}, {"code"_L1, u"content_not_allowed"_s}, {"category"_L1, u"hate"_s}},
         OutboxState::failed,
         u"content_not_allowed"_s,
         0,
         true},
        {"final by the flag",
         {{"action"_L1, u"error"_s}, {"code"_L1, u"chat_closed"_s}, {"retryable"_L1, false}},
         OutboxState::failed,
         u"chat_closed"_s,
         0,
         false},
        {"final without a code",
         {{"action"_L1, u"error"_s}, {"retryable"_L1, false}},
         OutboxState::failed,
         u"refused"_s,
         0,
         false},
        {"direct message refused",
         {{"action"_L1, u"directMessageRefused"_s}, {"reason"_L1, u"blocked"_s}},
         OutboxState::failed,
         u"blocked"_s,
         0,
         false},
    };
    for (const Case& c : cases) {
        make(false);
        outbox_->load(u"u1"_s);
        outbox_->enqueue(entry(u"t1"_s));
        QJsonObject frame = c.frame;
        frame.insert("temp_message_id"_L1, u"t1"_s);
        socket_->deliver(event(frame));
        EXPECT_EQ(at(u"t1"_s).state, c.state) << c.name;
        EXPECT_EQ(at(u"t1"_s).failure, c.failure) << c.name;
        EXPECT_EQ(bool(at(u"t1"_s).refusal()), c.contentRefusal) << c.name;
        if (c.state == OutboxState::waiting) {
            // The 800 ms wait for a rate limit is longer than the 600 ms spacing, so it is the
            // back-off that is measured here and not the gap between sends.
            clock_.advance(c.resendAfterMs - 1);
            EXPECT_EQ(socket_->sent.size(), 1) << c.name;
            clock_.advance(1);
            EXPECT_EQ(socket_->sent.size(), 2) << c.name;
        } else {
            // A whole minute passes, twice the longest back-off, to show that a failed entry is
            // not sent again by itself.
            clock_.advance(60000);
            EXPECT_EQ(socket_->sent.size(), 1) << c.name;
        }
        // The outbox goes before the store is cleared, so the next case starts from an empty store
        // and can use the id t1 again.
        outbox_.reset();
        prefs_->clear();
    }
}

TEST_F(OutboxTest, AnUnknownRefusalGivesUpAfterSixSendsInsteadOfBlockingTheChat) {
    make(false);
    outbox_->load(u"u1"_s);
    outbox_->enqueue(entry(u"t1"_s));
    outbox_->enqueue(entry(u"t2"_s));
    // Five refusals with their back-offs bring t1 to its sixth send. t2 is in the same chat and
    // stays behind it all this time.
    for (const qint64 wait : {2000, 4000, 8000, 16000, 30000}) {
        refuse(u"t1"_s, u"whatever_new"_s);
        ASSERT_EQ(at(u"t1"_s).state, OutboxState::waiting);
        clock_.advance(wait);
        ASSERT_EQ(at(u"t1"_s).state, OutboxState::sending);
    }
    ASSERT_EQ(at(u"t1"_s).attempts, 6);
    // The sixth refusal comes at the attempt limit, so the entry fails instead of waiting again.
    refuse(u"t1"_s, u"whatever_new"_s);
    EXPECT_EQ(at(u"t1"_s).state, OutboxState::failed);
    EXPECT_EQ(at(u"t1"_s).failure, u"whatever_new"_s);
    // A failed entry no longer holds its chat, so t2 follows as soon as the 600 ms spacing allows.
    clock_.advance(600);
    EXPECT_EQ(sentIds().last(), u"t2"_s);
}

TEST_F(OutboxTest, RefusalsMarkedRetryableKeepTryingPastTheCapOfUnknownCodes) {
    // A service outage of a few minutes: every answer marks the message retryable, over both routes.
    make(false);
    outbox_->load(u"u1"_s);
    outbox_->enqueue(entry(u"t1"_s));
    // Three times the limit for unknown codes, so a limit wrongly applied to retryable refusals
    // would show up as a failed state well before the loop ends.
    for (int n = 0; n < 3 * OutboxService::kMaxUnknownRefusalAttempts; ++n) {
        refuse(u"t1"_s, u"service_unavailable"_s, true);
        ASSERT_EQ(at(u"t1"_s).state, OutboxState::waiting) << n;
        // The back-off, never more than 30 s.
        for (int s = 0; s < 30 && at(u"t1"_s).state == OutboxState::waiting; ++s) {
            // Steps of one second stop soon after the resend. One jump of 30 s after a 2 s
            // back-off would also run past the 10 s acknowledgement limit and mix time-outs into
            // the test.
            clock_.advance(1000);
        }
        ASSERT_EQ(at(u"t1"_s).state, OutboxState::sending) << n;
    }
    socket_->ack(u"t1"_s);
    EXPECT_TRUE(outbox_->entries().isEmpty());

    // The second half repeats the outage over HTTP with a fresh outbox and store, and with the
    // socket down so that only the backup route can send.
    outbox_.reset();
    prefs_->clear();
    make(true);
    socket_->connected = false;
    outbox_->load(u"u1"_s);
    outbox_->enqueue(entry(u"t1"_s));
    clock_.advance(OutboxService::kFallbackMs);
    const std::vector<QJsonObject> outage = {
        {{"code"_L1, u"service_unavailable"_s}, {"retryable"_L1, true}},
        {{"code"_L1, u"upstream_down"_s}},  // a 5xx without the flag is the service's trouble too
    };
    for (const QJsonObject& body : outage) {
        for (int n = 0; n < 3 * OutboxService::kMaxUnknownRefusalAttempts; ++n) {
            ASSERT_EQ(http_->pending.size(), 1u) << n;
            http_->answer(503, body);
            ASSERT_EQ(at(u"t1"_s).state, OutboxState::waiting) << n;
            // The longest back-off, so the next send is due by the end of the step whatever the
            // attempt count.
            clock_.advance(30000);
        }
    }
    http_->answer(201, {{"message_id"_L1, u"m1"_s}});
    EXPECT_TRUE(outbox_->entries().isEmpty());
}

// ---- The socket route without a backup route ----

TEST_F(OutboxTest, ASilentSocketThatAnswersPingsFailsTheEntryOnTheThirdTimeOut) {
    make(false);
    outbox_->load(u"u1"_s);
    outbox_->enqueue(entry(u"t1"_s));
    // Each time-out probes the socket, and the probe is answered, so the silence is counted
    // against the message. It is sent again until the third time-out.
    for (int n = 1; n <= 2; ++n) {
        clock_.advance(OutboxService::kAckTimeoutMs);
        EXPECT_EQ(socket_->probes, n);
        EXPECT_EQ(at(u"t1"_s).unanswered, n);
        EXPECT_EQ(socket_->sent.size(), n + 1);  // sent again at once: 10 s passed since the last send
    }
    clock_.advance(OutboxService::kAckTimeoutMs);
    EXPECT_EQ(at(u"t1"_s).state, OutboxState::failed);
    EXPECT_EQ(at(u"t1"_s).failure, u"no_answer"_s);
    EXPECT_EQ(at(u"t1"_s).unanswered, 3);
    // A socket that answers its pings is working, so it is left connected while only the message
    // fails.
    EXPECT_EQ(socket_->reconnects, 0);
}

TEST_F(OutboxTest, ASocketThatDoesNotAnswerThePingIsReconnected) {
    make(false);
    outbox_->load(u"u1"_s);
    outbox_->enqueue(entry(u"t1"_s));
    socket_->probeAnswer = false;
    clock_.advance(OutboxService::kAckTimeoutMs);
    EXPECT_EQ(at(u"t1"_s).state, OutboxState::waiting);
    // The missing answer is blamed on the dead socket and not on the message, so it does not count
    // towards the three time-outs that would fail it.
    EXPECT_EQ(at(u"t1"_s).unanswered, 0);
    EXPECT_EQ(socket_->reconnects, 1);
    // The fake only counts reconnect requests. The test plays the drop and the return itself, and
    // the return triggers the second send.
    socket_->setConnected(false);
    socket_->setConnected(true);
    EXPECT_EQ(socket_->sent.size(), 2);
}

TEST_F(OutboxTest, ASocketDropMidFlightMakesTheEntryWaitAndSendsItOnceAfterReconnect) {
    make(false);
    outbox_->load(u"u1"_s);
    outbox_->enqueue(entry(u"t1"_s));
    socket_->setConnected(false);
    EXPECT_EQ(at(u"t1"_s).state, OutboxState::waiting);
    EXPECT_EQ(at(u"t1"_s).attempts, 1);
    EXPECT_FALSE(outbox_->inFlightId());
    clock_.advance(30000);  // the old acknowledgement limit has no effect any more
    EXPECT_EQ(socket_->probes, 0);
    socket_->setConnected(true);
    EXPECT_EQ(socket_->sent.size(), 2);
    socket_->ack(u"t1"_s);
    EXPECT_TRUE(outbox_->entries().isEmpty());
    // After the acknowledgement no leftover timer may send t1 a third time.
    clock_.advance(60000);
    EXPECT_EQ(socket_->sent.size(), 2);
}

TEST_F(OutboxTest, AWriteTheConnectedSocketRefusesIsTriedAgainASecondLater) {
    make(false);
    outbox_->load(u"u1"_s);
    // The socket still reports itself connected, so no reconnect event will come to wake the
    // queue. Only a timer of its own can bring the outbox back to this entry.
    socket_->acceptWrites = false;
    outbox_->enqueue(entry(u"t1"_s));
    // A refused write is counted here and not in `sent`, which is why sentIds() shows t1 just once
    // at the end.
    EXPECT_EQ(socket_->refusedWrites, 1);
    socket_->acceptWrites = true;
    clock_.advance(OutboxService::kRefusedWriteWakeMs);
    EXPECT_EQ(sentIds(), QStringList{u"t1"_s});
}

TEST_F(OutboxTest, AnEchoSettlesTheEntryOnceAndIsNeverQueuedAgain) {
    make(false);
    outbox_->load(u"u1"_s);
    int mentionEvents = 0;
    // The sink is global and holds a reference to a local counter, so it has to be replaced before
    // this test returns.
    Analytics::setSink([&](const QString& name, const QJsonObject& p) {
        if (name == u"mention_sent"_s) {
            ++mentionEvents;
            EXPECT_EQ(p.value("people"_L1).toInt(), 1);
            EXPECT_EQ(p.value("characters"_L1).toInt(), 1);
        }
    });
    OutboxEntry e = entry(u"t1"_s);
    e.mentions = {Mention{MentionKind::user, u"u2"_s, u"Ann"_s, std::nullopt},
                  Mention{MentionKind::character, u"k1"_s, u"Kit"_s, std::nullopt}};
    outbox_->enqueue(e);
    const QJsonObject echo{{"action"_L1, u"newMessage"_s},
                           {"temp_message_id"_L1, u"t1"_s},
                           {"message"_L1, QJsonObject{{"message_id"_L1, u"m1"_s},
                                                      {"chat_id"_L1, u"c1"_s},
                                                      {"user_id"_L1, u"u1"_s},
                                                      {"content"_L1, u"x"_s},
                                                      {"message_type"_L1, u"ic"_s},
                                                      {"created_at"_L1, 1700000000}}}};
    // Two echoes and an acknowledgement all name t1. The first settles it, and the others must
    // find nothing left to do, or the mention event would be counted more than once.
    socket_->deliver(event(echo));
    socket_->deliver(event(echo));
    socket_->ack(u"t1"_s);
    // The outbox has to remember ids it has settled. Checking the queue alone would not help,
    // because t1 is no longer in it, and the message would be sent a second time.
    outbox_->enqueue(e);  // a holder that queues the same message again
    Analytics::setSink({});
    EXPECT_TRUE(outbox_->entries().isEmpty());
    EXPECT_EQ(mentionEvents, 1);
    EXPECT_EQ(socket_->sent.size(), 1);
}

// ---- The backup route ----

TEST_F(OutboxTest, WithoutASocketTheBackupRouteTakesOverAndHandsBackWhenItReturns) {
    make(true);
    socket_->connected = false;
    outbox_->load(u"u1"_s);
    // Three different chats, so no message is held back by an earlier one and the gaps seen below
    // come from the spacing alone.
    outbox_->enqueue(entry(u"t1"_s, u"a"_s));
    outbox_->enqueue(entry(u"t2"_s, u"b"_s));
    outbox_->enqueue(entry(u"t3"_s, u"c"_s));
    clock_.advance(OutboxService::kFallbackMs - 1);
    EXPECT_FALSE(outbox_->isBackupOn());
    clock_.advance(1);
    EXPECT_TRUE(outbox_->isBackupOn());
    EXPECT_EQ(httpIds(), QStringList{u"t1"_s});
    http_->answer(201, {{"message_id"_L1, u"m1"_s}});
    EXPECT_EQ(httpIds(), QStringList{u"t1"_s});  // 600 ms apart
    clock_.advance(600);
    EXPECT_EQ(httpIds(), (QStringList{u"t1"_s, u"t2"_s}));
    http_->answer(201, {{"message_id"_L1, u"m2"_s}});
    // The clock has not moved since t2 went out by HTTP, yet t3 leaves at once, so the spacing of
    // the backup route does not delay the first send on the returned socket.
    socket_->setConnected(true);
    EXPECT_FALSE(outbox_->isBackupOn());
    EXPECT_EQ(sentIds(), QStringList{u"t3"_s});
    // The backup announces an acknowledgement of its own for each delivered message, with the
    // server's id, the chat and the temporary id, since no socket frame brought one.
    ASSERT_EQ(http_->announced.size(), 2);
    EXPECT_EQ(http_->announced[0], MessageAckResponse(u"m1"_s, u"a"_s, u"t1"_s));
}

TEST_F(OutboxTest, NoAcknowledgementInThreeSecondsSendsTheSameEntryByHttpAndProbesTheSocket) {
    make(true);
    outbox_->load(u"u1"_s);
    // Keeps the probe open, so the test decides when the verdict on the socket arrives, relative
    // to the HTTP send.
    socket_->holdProbe = true;
    outbox_->enqueue(entry(u"t1"_s));
    fallBackToHttp();
    EXPECT_TRUE(outbox_->isBackupOn());
    EXPECT_EQ(socket_->probes, 1);
    ASSERT_EQ(httpIds(), QStringList{u"t1"_s});
    // One attempt by socket and one by HTTP. The first-send signal still fires once, because it is
    // the same message.
    EXPECT_EQ(at(u"t1"_s).attempts, 2);
    EXPECT_EQ(firstSends_, QStringList{u"t1"_s});
    // The socket answers its ping while the HTTP send is under way: the next message tries it again.
    socket_->answerProbes(true);
    // Switching the backup off must not drop the transfer already under way: the 201 that follows
    // still settles t1.
    EXPECT_FALSE(outbox_->isBackupOn());
    http_->answer(201, {{"message_id"_L1, u"m1"_s}});
    EXPECT_TRUE(outbox_->entries().isEmpty());
}

TEST_F(OutboxTest, ALateSocketAckDuringTheHttpResendSettlesTheEntryOnce) {
    make(true);
    outbox_->load(u"u1"_s);
    socket_->holdProbe = true;
    outbox_->enqueue(entry(u"t1"_s));
    fallBackToHttp();
    ASSERT_EQ(http_->pending.size(), 1u);
    socket_->ack(u"t1"_s);
    EXPECT_TRUE(outbox_->entries().isEmpty());
    EXPECT_FALSE(outbox_->isBackupOn());  // the socket acknowledges again
    // This answer arrives after t1 has been settled. Announcing it as well would report the same
    // message twice.
    http_->answer(201, {{"message_id"_L1, u"m1"_s}});
    EXPECT_TRUE(http_->announced.isEmpty());
    EXPECT_FALSE(outbox_->inFlightId());
}

TEST_F(OutboxTest, HttpAnswers) {
    struct Case {
        const char* name;
        int status;
        QJsonObject body;
        std::optional<qint64> retryAfterMs;
        bool delivered;
        bool announced;
        std::optional<QString> failure;  // for failed entries
        qint64 nextSendAfterMs;          // for waiting ones
    };
    // A 201 without a message id could not be announced, so delivery and announcement are separate
    // columns. The last two rows show that code and flag outrank the status: a 409 with
    // "slow_down" waits, and a 500 marked not retryable is final. With no code, the failure text
    // is made from the status, as in "http_404".
    const std::vector<Case> cases = {
        {"201 with id", 201, {{"message_id"_L1, u"m1"_s}}, std::nullopt, true, true, std::nullopt, 0},
        {"200 without id", 200, {}, std::nullopt, true, false, std::nullopt, 0},
        {"204", 204, {}, std::nullopt, true, false, std::nullopt, 0},
        {"429 with retry-after", 429, {}, 1500, false, false, std::nullopt, 1500},
        {"429 without retry-after", 429, {}, std::nullopt, false, false, std::nullopt, 1000},
        {"503 without code", 503, {}, std::nullopt, false, false, std::nullopt, 2000},
        {"408 without code", 408, {}, std::nullopt, false, false, std::nullopt, 2000},
        {"404 without code", 404, {}, std::nullopt, false, false, u"http_404"_s, 0},
        {"403 refusal",
         403,
         {{"code"_L1, u"listing_needs_18_plus"_s}, {"field"_L1, u"text"_s}},
         std::nullopt,
         false,
         false,
         u"listing_needs_18_plus"_s,
         0},
        {"retryable code",
         409,
         {{"code"_L1, u"slow_down"_s}},
         std::nullopt,
         false,
         false,
         std::nullopt,
         2000},
        {"final by flag",
         500,
         {{"code"_L1, u"too_long"_s}, {"retryable"_L1, false}},
         std::nullopt,
         false,
         false,
         u"too_long"_s,
         0},
    };
    for (const Case& c : cases) {
        make(true);
        socket_->connected = false;
        outbox_->load(u"u1"_s);
        outbox_->enqueue(entry(u"t1"_s));
        // Runs out the time the socket is given to return, after which the entry goes by HTTP.
        clock_.advance(OutboxService::kFallbackMs);
        ASSERT_EQ(http_->pending.size(), 1u) << c.name;
        http_->answer(c.status, c.body, c.retryAfterMs);
        EXPECT_EQ(outbox_->entries().isEmpty(), c.delivered) << c.name;
        EXPECT_EQ(http_->announced.size(), c.announced ? 1 : 0) << c.name;
        if (!c.delivered) {
            if (c.failure) {
                EXPECT_EQ(at(u"t1"_s).state, OutboxState::failed) << c.name;
                EXPECT_EQ(at(u"t1"_s).failure, c.failure) << c.name;
            } else {
                EXPECT_EQ(at(u"t1"_s).state, OutboxState::waiting) << c.name;
                // For a Retry-After of 1500, nothing may be sent at 1499 ms, and the second send
                // is due at 1500.
                clock_.advance(c.nextSendAfterMs - 1);
                EXPECT_EQ(http_->sent.size(), 1) << c.name;
                clock_.advance(1);
                EXPECT_EQ(http_->sent.size(), 2) << c.name;
            }
        }
        outbox_.reset();
        prefs_->clear();
    }
}

TEST_F(OutboxTest, HttpSendsWithoutAnAnswerBackOffAndTheTimeLimitAbortsTheTransfer) {
    make(true);
    socket_->connected = false;
    outbox_->load(u"u1"_s);
    outbox_->enqueue(entry(u"t1"_s));
    clock_.advance(OutboxService::kFallbackMs);
    ASSERT_EQ(http_->sent.size(), 1);
    // The first goes unanswered until the 10 s limit: its transfer is aborted.
    clock_.advance(OutboxService::kHttpLimitMs);
    EXPECT_EQ(http_->aborts, 1);
    const std::vector<qint64> waits{4000, 8000, 16000, 30000, 30000};
    // The aborted send counts as the first one without an answer and is followed by a 2 s wait, so
    // the waits in the loop begin at 4 s.
    clock_.advance(2000);
    ASSERT_EQ(http_->sent.size(), 2);
    for (qint64 wait : waits) {
        const auto before = http_->sent.size();
        // Ends the transfer with no answer at all, unlike an error status, so the count of
        // unanswered sends goes on growing.
        http_->fail();
        clock_.advance(wait - 1);
        EXPECT_EQ(http_->sent.size(), before) << wait;
        clock_.advance(1);
        EXPECT_EQ(http_->sent.size(), before + 1) << wait;
    }
    // Any answer resets the count.
    http_->answer(503);
    // Two sends before the loop and five inside it make seven. The eighth comes after 2 s and not
    // 30, because the 503 was an answer.
    clock_.advance(2000);
    EXPECT_EQ(http_->sent.size(), 8);
}

TEST_F(OutboxTest, ADiscardedEntryIgnoresItsLateHttpAnswer) {
    make(true);
    socket_->connected = false;
    outbox_->load(u"u1"_s);
    outbox_->enqueue(entry(u"t1"_s));
    outbox_->enqueue(entry(u"t2"_s));
    clock_.advance(OutboxService::kFallbackMs);
    ASSERT_EQ(httpIds(), QStringList{u"t1"_s});
    // Discarding the entry in flight frees the outbox for t2, though the transfer itself can still
    // be answered later.
    outbox_->discard(u"t1"_s);
    // The spacing still runs from t1's send, even though t1 is gone.
    clock_.advance(600);
    ASSERT_EQ(httpIds(), (QStringList{u"t1"_s, u"t2"_s}));
    http_->answer(201, {{"message_id"_L1, u"m1"_s}});  // t1's late answer
    EXPECT_EQ(queuedIds(), QStringList{u"t2"_s});
    // The late answer must be matched to the send it belongs to. Taken as the answer to whatever
    // is in flight, it would settle t2, which the server has not confirmed.
    EXPECT_EQ(at(u"t2"_s).state, OutboxState::sending);
    EXPECT_TRUE(http_->announced.isEmpty());
}

TEST_F(OutboxTest, SignOutDuringASendStopsItAndTheNextAccountSendsNothingOfIt) {
    make(true);
    socket_->connected = false;
    outbox_->load(u"u1"_s);
    outbox_->enqueue(entry(u"t1"_s));
    clock_.advance(OutboxService::kFallbackMs);
    ASSERT_EQ(http_->sent.size(), 1);
    // Signing out aborts the transfer and switches the backup off, so nothing of u1's remains
    // active when the next account loads.
    outbox_->reset();
    EXPECT_EQ(http_->aborts, 1);
    EXPECT_FALSE(outbox_->isBackupOn());
    socket_->setConnected(true);
    outbox_->load(u"u2"_s);
    // A minute covers the back-offs and limits that u1's send could have left behind. Neither
    // route may send anything for u2.
    clock_.advance(60000);
    EXPECT_TRUE(socket_->sent.isEmpty());
    EXPECT_EQ(http_->sent.size(), 1);
    EXPECT_EQ(stored(u"u1"_s).size(), 1);  // still there for u1's next sign-in
    EXPECT_TRUE(stored(u"u2"_s).isEmpty());
}

}  // namespace
}  // namespace zt
