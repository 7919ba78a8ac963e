// The contract every secure storage keeps, run against each implementation.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "libs/secure_storage/keychain_secure_storage.h"
#include "libs/secure_storage/memory_secure_storage.h"
#include "libs/secure_storage/testing/file_secure_storage.h"
#include "testing/support/test_support.h"

namespace zt::secure_storage {
namespace {

using zt::testing::await;

// A keyring that answers on a later turn, like the real one, or says it is not there.
class AnsweringKeychain : public KeychainBackend {
public:
    explicit AnsweringKeychain(bool reachable) : reachable_(reachable) {}
    void start(const KeychainRequest& request, std::function<void(KeychainReply)> done) override {
        // The reply is worked out at once and only its delivery waits for the event loop, so
        // requests take effect in the order in which they start.
        KeychainReply reply{KeychainReply::Code::ok, {}, {}};
        // Nothing is stored in this case, so the storage has to meet the contract from its own
        // memory.
        if (!reachable_) {
            reply = {KeychainReply::Code::unavailable, {}, QStringLiteral("no backend")};
        } else if (request.op == KeychainRequest::Op::write) {
            entries_.insert(request.key, request.value);
        } else if (!entries_.contains(request.key)) {
            reply.code = KeychainReply::Code::notFound;
        } else if (request.op == KeychainRequest::Op::read) {
            reply.value = entries_.value(request.key);
        } else {
            // Only the removal of a key that exists gets here; a missing one was answered notFound
            // above.
            entries_.remove(request.key);
        }
        // Captures the callback and the reply but not `this`, so the delivery does not depend on
        // the backend still being alive.
        QTimer::singleShot(0, [done = std::move(done), reply] { done(reply); });
    }

private:
    bool reachable_;
    QHash<QString, QString> entries_;
};

// One row of the test parameters. `make` receives the test's temporary folder, which only the file
// store uses.
struct Implementation {
    const char* name;
    std::function<std::unique_ptr<SecureStorage>(const QString& folder)> make;
};

// A row added here runs through every contract test below.
const Implementation kImplementations[] = {
    {"memory", [](const QString&) { return std::make_unique<MemorySecureStorage>(); }},
    {"file",
     [](const QString& folder) {
         return std::make_unique<testing::FileSecureStorage>(folder + QStringLiteral("/secrets.json"));
     }},
    {"keychain",
     [](const QString&) {
         return std::make_unique<KeychainSecureStorage>(std::make_unique<AnsweringKeychain>(true));
     }},
    {"keychain_unreachable",
     [](const QString&) {
         // An unreachable keyring is held to the same contract: within one run, callers should
         // notice no difference.
         return std::make_unique<KeychainSecureStorage>(std::make_unique<AnsweringKeychain>(false));
     }},
};

class SecureStorageContract : public ::testing::TestWithParam<Implementation> {
protected:
    void SetUp() override { storage_ = GetParam().make(dir_.path()); }
    // Declared before storage_ and so destroyed after it: the folder outlasts the store that
    // writes into it.
    QTemporaryDir dir_;
    std::unique_ptr<SecureStorage> storage_;
};

TEST_P(SecureStorageContract, ReadWriteRemove) {
    SecureStorage& s = *storage_;
    EXPECT_EQ(await(s.read(QStringLiteral("social_id_token"))), std::nullopt);
    await(s.write(QStringLiteral("social_id_token"), QStringLiteral("t1")));
    // The value is JSON text itself, and the file store must escape it inside its own JSON and
    // give it back unchanged.
    await(s.write(QStringLiteral("social_user_info"), QStringLiteral(R"({"userId":"u1"})")));
    EXPECT_EQ(await(s.read(QStringLiteral("social_id_token"))), QStringLiteral("t1"));
    await(s.write(QStringLiteral("social_id_token"), QStringLiteral("t2")));
    EXPECT_EQ(await(s.read(QStringLiteral("social_id_token"))), QStringLiteral("t2"));
    // The read must give an optional that holds an empty text, not nullopt. Null and empty
    // QStrings compare equal, so a store may return either.
    await(s.write(QStringLiteral("empty"), QString()));
    EXPECT_EQ(await(s.read(QStringLiteral("empty"))), QString()) << "an empty value is a value";

    await(s.remove(QStringLiteral("social_id_token")));
    EXPECT_EQ(await(s.read(QStringLiteral("social_id_token"))), std::nullopt);
    EXPECT_NO_THROW(await(s.remove(QStringLiteral("never_written"))));
    // Removing one key must leave the others alone.
    EXPECT_EQ(await(s.read(QStringLiteral("social_user_info"))), QStringLiteral(R"({"userId":"u1"})"));
}

TEST_P(SecureStorageContract, RemoveAllForgetsEverything) {
    SecureStorage& s = *storage_;
    for (const char* key : {"a", "b", "c"}) {
        await(s.write(QString::fromLatin1(key), QStringLiteral("v")));
    }
    await(s.removeAll());
    for (const char* key : {"a", "b", "c"}) {
        EXPECT_EQ(await(s.read(QString::fromLatin1(key))), std::nullopt) << key;
    }
    // The store has to stay usable after a wipe; the file store, for one, has deleted its file and
    // must create it anew.
    await(s.write(QStringLiteral("a"), QStringLiteral("again")));
    EXPECT_EQ(await(s.read(QStringLiteral("a"))), QStringLiteral("again"));
}

TEST_P(SecureStorageContract, EmptyKeyIsRefused) {
    // Caught by hand because EXPECT_THROW checks only the type, and the kind matters here.
    try {
        await(storage_->write(QString(), QStringLiteral("v")));
        FAIL() << "expected SecureStorageError";
    } catch (const SecureStorageError& error) {
        EXPECT_EQ(error.kind(), SecureStorageError::Kind::invalidKey);
    }
    EXPECT_THROW(await(storage_->read(QString())), SecureStorageError);
}

INSTANTIATE_TEST_SUITE_P(All, SecureStorageContract, ::testing::ValuesIn(kImplementations),
                         [](const ::testing::TestParamInfo<Implementation>& info) {
                             // Becomes the suffix of the test's name, where gtest allows only
                             // letters, digits and underscores and wants each name to be unique.
                             return std::string(info.param.name);
                         });

TEST(FileSecureStorage, SurvivesARestartAndReportsABrokenFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nested/secrets.json"));
    // The folder "nested" does not exist yet, so the store has to create it. The temporary store
    // is gone after this statement, so `again` can learn the value only from the file.
    await(testing::FileSecureStorage(path).write(QStringLiteral("k"), QStringLiteral("v")));
    testing::FileSecureStorage again(path);
    EXPECT_EQ(await(again.read(QStringLiteral("k"))), QStringLiteral("v"));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Not valid JSON. `again` read the good file a moment ago but keeps no copy, so its next read
    // meets the damage.
    file.write("[broken");
    file.close();
    try {
        await(again.read(QStringLiteral("k")));
        FAIL() << "expected SecureStorageError";
    } catch (const SecureStorageError& error) {
        EXPECT_EQ(error.kind(), SecureStorageError::Kind::failed);
    }
    // A write loads the file before changing it, so it fails before anything is saved.
    EXPECT_THROW(await(again.write(QStringLiteral("k"), QStringLiteral("v2"))), SecureStorageError);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArrayLiteral("[broken")) << "a broken file is not overwritten";
}

}  // namespace
}  // namespace zt::secure_storage
