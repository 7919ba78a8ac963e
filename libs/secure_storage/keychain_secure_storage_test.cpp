/*
 * Tests KeychainSecureStorage against a keyring simulated in memory. The fixture holds one
 * Keyring, and open() builds a storage over a new FakeKeychain that shares it, so a second open()
 * in a test plays the next run of the application over the same contents. A request goes from the
 * storage to FakeKeychain::start, which logs it and answers on a later event-loop turn, unless the
 * test holds the answers back. Tests steer failures through the Keyring's fields, then check its
 * entries and its request log. The last test leaves the fake out and uses the machine's own
 * keyring.
 */
#include "libs/secure_storage/keychain_secure_storage.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <utility>

#include "testing/support/test_support.h"

namespace zt::secure_storage {
namespace {

using zt::testing::await;
using Code = KeychainReply::Code;
using Op = KeychainRequest::Op;
using Status = KeychainSecureStorage::Status;

const QString kIndex = QString::fromLatin1(KeychainSecureStorage::kIndexKey);

// The keyring's contents outlive any one storage object, as they outlive the application.
struct Keyring {
    // Holds the index beside the values, so a test that expects no entries also expects the index
    // to be gone.
    QHash<QString, QString> entries;
    // Logged when a request starts, before it is answered, so held and failing requests count too.
    QList<KeychainRequest> requests;
    Code failWith = Code::ok;                  // every request answers this code when not ok
    QString failOnlyKey;                       // when set, only requests for this key fail
    bool hang = false;                         // requests are never answered ...
    QList<std::function<void()>> heldAnswers;  // ... until a test releases them
};

// The storage owns this backend, while the test and each pending answer share the Keyring, so
// contents and log stay readable after the storage is gone.
class FakeKeychain : public KeychainBackend {
public:
    explicit FakeKeychain(std::shared_ptr<Keyring> keyring) : keyring_(std::move(keyring)) {}

    void start(const KeychainRequest& request, std::function<void(KeychainReply)> done) override {
        keyring_->requests.append(request);
        auto keyring = keyring_;
        // Captures the shared keyring and a copy of the request, not `this`, so it can still run
        // once the storage and this backend are destroyed. The entries change when the answer
        // runs, not when the request starts: a held write stores nothing until it is released.
        auto answer = [keyring, request, done = std::move(done)] { done(apply(*keyring, request)); };
        if (keyring_->hang) {
            keyring_->heldAnswers.append(answer);
            return;
        }
        // The zero timer answers from the event loop and not inside start(), so the storage has to
        // cope with a reply that comes later.
        QTimer::singleShot(0, answer);
    }

private:
    static KeychainReply apply(Keyring& keyring, const KeychainRequest& request) {
        // With failWith `failed` and failOnlyKey "b", a request for "b" fails while "a" and the
        // index still work; with failOnlyKey empty, requests for every key fail. The check stands
        // before the switch, so a failing request changes no entry.
        if (keyring.failWith != Code::ok &&
            (keyring.failOnlyKey.isEmpty() || keyring.failOnlyKey == request.key)) {
            return {keyring.failWith, {}, QStringLiteral("fake keyring error")};
        }
        switch (request.op) {
            case Op::write:
                keyring.entries.insert(request.key, request.value);
                return {Code::ok, {}, {}};
            case Op::read:
                if (!keyring.entries.contains(request.key)) {
                    return {Code::notFound, {}, {}};
                }
                return {Code::ok, keyring.entries.value(request.key), {}};
            case Op::remove:
                // QHash::remove tells whether the key was there, so removing a missing key answers
                // notFound, not ok.
                return {keyring.entries.remove(request.key) ? Code::ok : Code::notFound, {}, {}};
        }
        return {};
    }

    std::shared_ptr<Keyring> keyring_;
};

// Decodes the stored index, a JSON array of key names, in its stored order. Without an index the
// text is empty and does not parse, which gives an empty list.
QStringList indexIn(const Keyring& keyring) {
    QStringList keys;
    for (const QJsonValue& v : QJsonDocument::fromJson(keyring.entries.value(kIndex).toUtf8()).array()) {
        keys.append(v.toString());
    }
    return keys;
}

// Counts the storage's warnings, to check that a missing keyring is reported once.
class WarningCounter {
public:
    WarningCounter() {
        // The count is static because a Qt message handler is a plain function with no object
        // behind it. It is reset here so that an earlier test's warnings do not leak in; two
        // counters alive at once would share it.
        count_ = 0;
        previous_ = qInstallMessageHandler(&WarningCounter::handle);
    }
    // Puts the earlier handler back even when a fatal assertion leaves the test early.
    ~WarningCounter() { qInstallMessageHandler(previous_); }
    int count() const { return count_; }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString&) {
        // Messages of other levels or categories are dropped, not passed on, while the counter is
        // installed. A null category becomes an empty QByteArray and simply does not match.
        if (type == QtWarningMsg && QByteArray(context.category) == "zt.secure_storage") {
            ++count_;
        }
    }
    static inline int count_ = 0;
    QtMessageHandler previous_;
};

class KeychainStorageTest : public ::testing::Test {
protected:
    // Five seconds is far more than a zero timer needs, so the timeout matters only to a test that
    // holds the answers and passes a short one.
    std::unique_ptr<KeychainSecureStorage> open(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        return std::make_unique<KeychainSecureStorage>(std::make_unique<FakeKeychain>(keyring_), timeout);
    }
    std::shared_ptr<Keyring> keyring_ = std::make_shared<Keyring>();
};

TEST_F(KeychainStorageTest, IndexHoldsNamesNotValuesAndDeleteAllUsesItAcrossRuns) {
    {
        auto storage = open();
        // Nothing has been asked yet, so the storage cannot know whether a keyring is there.
        EXPECT_EQ(storage->status(), Status::unknown);
        await(storage->write(QStringLiteral("social_id_token"), QStringLiteral("secret-1")));
        await(storage->write(QStringLiteral("cached_user_profile"), QStringLiteral("secret-2")));
        // Writes a name that is indexed already: the index must still list two names, in the order
        // of their first writes.
        await(storage->write(QStringLiteral("social_id_token"), QStringLiteral("secret-3")));
        EXPECT_EQ(storage->status(), Status::keyring);
    }
    EXPECT_EQ(indexIn(*keyring_),
              (QStringList{QStringLiteral("social_id_token"), QStringLiteral("cached_user_profile")}));
    EXPECT_FALSE(keyring_->entries.value(kIndex).contains(QStringLiteral("secret")));
    // Put in behind the storage's back, so the index lacks it and removeAll must leave it alone.
    keyring_->entries.insert(QStringLiteral("not_ours"), QStringLiteral("x"));

    // A later run (say, after a fresh install wiped the data folder) still finds what to delete.
    auto later = open();
    await(later->removeAll());
    EXPECT_EQ(keyring_->entries.keys(), QStringList{QStringLiteral("not_ours")}) << "index gone too";

    await(later->write(QStringLiteral("a"), QStringLiteral("1")));
    await(later->remove(QStringLiteral("a")));
    EXPECT_FALSE(keyring_->entries.contains(QStringLiteral("a")));
    EXPECT_FALSE(keyring_->entries.contains(kIndex)) << "an empty index is deleted, not stored";
}

// The order matters if a run ends between the two requests: a name without a value is harmless,
// but a value without a name could no longer be found by removeAll.
TEST_F(KeychainStorageTest, NameIsIndexedBeforeTheValueIsStored) {
    auto storage = open();
    await(storage->write(QStringLiteral("k"), QStringLiteral("v")));
    // The three requests are: read the index, write the index with "k" added, write the value.
    ASSERT_EQ(keyring_->requests.size(), 3);
    EXPECT_EQ(keyring_->requests.at(0), (KeychainRequest{Op::read, kIndex, {}}));
    EXPECT_EQ(keyring_->requests.at(1).key, kIndex);
    EXPECT_EQ(keyring_->requests.at(1).op, Op::write);
    EXPECT_EQ(keyring_->requests.at(2),
              (KeychainRequest{Op::write, QStringLiteral("k"), QStringLiteral("v")}));
    // Rewriting a known key costs one request.
    await(storage->write(QStringLiteral("k"), QStringLiteral("v2")));
    EXPECT_EQ(keyring_->requests.size(), 4);
}

TEST_F(KeychainStorageTest, DeletingNamesTheIndexLacksAsksTheKeyringOnlyForTheIndex) {
    auto storage = open();
    await(storage->write(QStringLiteral("kept"), QStringLiteral("v")));
    // The write above made the storage load its index; clearing the log lets the checks below
    // count only what follows.
    keyring_->requests.clear();
    for (const char* name : {"social_id_token", "social_access_token", "cached_user_profile"}) {
        await(storage->remove(QString::fromLatin1(name)));
    }
    EXPECT_TRUE(keyring_->requests.isEmpty()) << "the index was read already";
    EXPECT_EQ(await(storage->read(QStringLiteral("social_id_token"))), std::nullopt);
    EXPECT_TRUE(keyring_->requests.isEmpty()) << "a name the index lacks is not asked for";
    EXPECT_EQ(await(storage->read(QStringLiteral("kept"))), QStringLiteral("v"));
    EXPECT_EQ(keyring_->requests.size(), 1) << "a known name is read from the keyring";
    keyring_->requests.clear();
    // A new storage has no index in memory yet, so its first remove has to read it, and that one
    // request is enough to learn that the name is absent.
    auto later = open();
    await(later->remove(QStringLiteral("never_stored")));
    ASSERT_EQ(keyring_->requests.size(), 1);
    EXPECT_EQ(keyring_->requests.at(0), (KeychainRequest{Op::read, kIndex, {}}));
    // "kept" is the only name left, so removing it must take the index away as well.
    await(later->remove(QStringLiteral("kept")));
    EXPECT_FALSE(keyring_->entries.contains(QStringLiteral("kept")));
    EXPECT_FALSE(keyring_->entries.contains(kIndex));
}

TEST_F(KeychainStorageTest, OperationsApplyInCallOrder) {
    auto storage = open();
    // Started without awaiting, as sign-out does with its deletes.
    auto w1 = storage->write(QStringLiteral("a"), QStringLiteral("1"));
    auto w2 = storage->write(QStringLiteral("b"), QStringLiteral("2"));
    auto r1 = storage->remove(QStringLiteral("a"));
    auto w3 = storage->write(QStringLiteral("c"), QStringLiteral("3"));
    auto read = storage->read(QStringLiteral("b"));
    // Awaiting the last call first runs the event loop for the earlier ones too; the read must see
    // the value of the second write, although nobody has awaited that write yet.
    EXPECT_EQ(await(std::move(read)), QStringLiteral("2"));
    await(std::move(w1));
    await(std::move(w2));
    await(std::move(r1));
    await(std::move(w3));
    EXPECT_FALSE(keyring_->entries.contains(QStringLiteral("a")));
    // In call order the index goes [a], [a, b], [b], [b, c]. If two of these read-change-write
    // steps overlapped, the later one would write back a list without the other's change.
    EXPECT_EQ(indexIn(*keyring_), (QStringList{QStringLiteral("b"), QStringLiteral("c")}))
        << "no lost index update";
}

TEST_F(KeychainStorageTest, UnreachableKeyringKeepsValuesForThisRunOnlyAndSaysSoOnce) {
    keyring_->failWith = Code::unavailable;
    WarningCounter warnings;
    auto storage = open();
    await(storage->write(QStringLiteral("social_refresh_token"), QStringLiteral("r1")));
    EXPECT_EQ(storage->status(), Status::processOnly);
    EXPECT_FALSE(storage->statusReason().isEmpty());
    // Taken after the first failed operation; the number must stay the same through the calls
    // below.
    const qsizetype asked = keyring_->requests.size();

    EXPECT_EQ(await(storage->read(QStringLiteral("social_refresh_token"))), QStringLiteral("r1"));
    await(storage->write(QStringLiteral("other"), QStringLiteral("o")));
    await(storage->remove(QStringLiteral("other")));
    EXPECT_EQ(await(storage->read(QStringLiteral("other"))), std::nullopt);
    EXPECT_EQ(keyring_->requests.size(), asked) << "once unreachable, the keyring is not asked again";
    EXPECT_EQ(warnings.count(), 1);
    EXPECT_TRUE(keyring_->entries.isEmpty());

    // In process-only mode there is no keyring to clear, so this must drop the values held in
    // memory.
    await(storage->removeAll());
    EXPECT_EQ(await(storage->read(QStringLiteral("social_refresh_token"))), std::nullopt);

    // The next run starts over, with nothing kept.
    keyring_->failWith = Code::ok;
    // The value never reached the entries, so a new storage over a keyring that works again finds
    // nothing. The temporary storage lives until the end of the full expression, past the await.
    EXPECT_EQ(await(open()->read(QStringLiteral("social_refresh_token"))), std::nullopt);
}

TEST_F(KeychainStorageTest, SilentKeyringTimesOutIntoProcessOnly) {
    // No answer arrives on its own, so only the 50 ms timeout can end the wait of the write below.
    keyring_->hang = true;
    auto storage = open(std::chrono::milliseconds(50));
    await(storage->write(QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_EQ(storage->status(), Status::processOnly);
    EXPECT_TRUE(storage->statusReason().contains(QStringLiteral("did not answer")));
    EXPECT_EQ(await(storage->read(QStringLiteral("k"))), QStringLiteral("v"));

    // A late answer of the abandoned request is ignored. Taken out of the keyring first: each answer
    // holds the keyring, which would otherwise keep itself alive through its own list.
    const QList<std::function<void()>> late = std::exchange(keyring_->heldAnswers, {});
    for (const auto& answer : late) {
        // Runs the held request against the fake and calls the callback that the storage has
        // stopped waiting for.
        answer();
    }
    // The condition is never true, so this only turns the event loop until its limit, giving any
    // effect of the late answers time to show.
    zt::testing::spinUntil([] { return false; }, 20);
    EXPECT_EQ(await(storage->read(QStringLiteral("k"))), QStringLiteral("v"));
}

TEST_F(KeychainStorageTest, RefusalAndFailureAreErrorsNotFallbacks) {
    struct Case {
        Code code;
        SecureStorageError::Kind kind;
    };
    for (const Case& c : {Case{Code::denied, SecureStorageError::Kind::denied},
                          Case{Code::failed, SecureStorageError::Kind::failed}}) {
        // failOnlyKey stays empty, so requests for the index fail just like those for "k".
        keyring_->failWith = c.code;
        auto storage = open();
        try {
            await(storage->read(QStringLiteral("k")));
            FAIL() << "expected SecureStorageError";
        } catch (const SecureStorageError& error) {
            EXPECT_EQ(error.kind(), c.kind);
        }
        // Falling back to memory here would hide from the caller that an existing keyring refused
        // the request.
        EXPECT_NE(storage->status(), Status::processOnly);
        // The write has to throw as well; a normal return would claim that the value was stored.
        EXPECT_THROW(await(storage->write(QStringLiteral("k"), QStringLiteral("v"))), SecureStorageError);
    }
}

TEST_F(KeychainStorageTest, FailedDeleteAllKeepsTheIndexForTheNextTry) {
    auto storage = open();
    await(storage->write(QStringLiteral("a"), QStringLiteral("1")));
    await(storage->write(QStringLiteral("b"), QStringLiteral("2")));
    keyring_->failWith = Code::failed;
    // Narrows the failure to "b", so "a" and the index can still be read, written and deleted.
    keyring_->failOnlyKey = QStringLiteral("b");
    EXPECT_THROW(await(storage->removeAll()), SecureStorageError);
    keyring_->failWith = Code::ok;
    // The entries can end up empty only if the failed try left "b" listed in the index.
    await(storage->removeAll());
    EXPECT_TRUE(keyring_->entries.isEmpty());
}

TEST_F(KeychainStorageTest, ReservedIndexKeyIsRefused) {
    auto storage = open();
    // Letting this through would replace the index with an empty list and hide every stored name
    // from removeAll. The empty request log shows that the refusal comes before the keyring is
    // asked.
    EXPECT_THROW(await(storage->write(kIndex, QStringLiteral("[]"))), SecureStorageError);
    EXPECT_THROW(await(storage->read(kIndex)), SecureStorageError);
    EXPECT_TRUE(keyring_->requests.isEmpty());
}

TEST_F(KeychainStorageTest, OperationInFlightOutlivesTheStorage) {
    keyring_->hang = true;
    auto storage = open();
    // The keyring holds its answer, so this write is still unfinished when the storage is
    // destroyed.
    auto pending = storage->write(QStringLiteral("k"), QStringLiteral("v"));
    storage.reset();
    // Later requests are answered by the timer again; only those held already need releasing by
    // hand.
    keyring_->hang = false;
    while (!keyring_->heldAnswers.isEmpty()) {
        // Emptied before the answers run, so the loop does not walk a list that could change under
        // it, and the answers no longer sit in the keyring they keep alive.
        auto answers = std::exchange(keyring_->heldAnswers, {});
        for (const auto& answer : answers) {
            answer();
        }
        zt::testing::spinUntil([this] { return !keyring_->heldAnswers.isEmpty(); }, 50);
    }
    // The write must finish and its value reach the keyring, although the storage object is gone.
    await(std::move(pending));
    EXPECT_EQ(keyring_->entries.value(QStringLiteral("k")), QStringLiteral("v"));
}

// The real qtkeychain on this machine: where no keyring is reachable it must fail fast into process-only,
// never hang; where one is, the values round-trip and are cleaned up.
TEST(QtKeychain, FailsCleanlyOrWorks) {
    KeychainSecureStorage storage(QStringLiteral("zantu-tests"));
    await(storage.write(QStringLiteral("probe"), QStringLiteral("value")));
    // Either outcome is accepted, a keyring or process-only; the storage must merely have settled
    // on one. The value has to read back in both cases.
    EXPECT_NE(storage.status(), Status::unknown);
    EXPECT_EQ(await(storage.read(QStringLiteral("probe"))), QStringLiteral("value"));
    await(storage.removeAll());
    EXPECT_EQ(await(storage.read(QStringLiteral("probe"))), std::nullopt);
}

}  // namespace
}  // namespace zt::secure_storage
