/*
 * Runs KeychainMove against an in-memory store that counts calls and can refuse writes or inject
 * work between a read and a write. Each test builds its own harness with the two switches that
 * matter, whether the platform has keychain levels and whether the keychain is locked. Items are
 * seeded through the base class, so only the move's own accesses are counted. Runs that may pause
 * between attempts are driven by stepping the fake clock, the others are simply awaited.
 */
#include "core/services/auth/keychain_move.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"
#include "libs/secure_storage/memory_secure_storage.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using zt::testing::await;

// Counts what the move does, and can refuse writes or hold them.
class CountingStorage : public secure_storage::MemorySecureStorage {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override {
        ++reads;
        // The hook runs before the value is fetched, so a test can change other keys while the
        // move is still collecting them.
        if (onRead) {
            onRead(key);
        }
        std::optional<QString> value = co_await MemorySecureStorage::read(key);
        co_return value;
    }
    QCoro::Task<void> write(QString key, QString value) override {
        // Counted before the refusal below, so a refused attempt still shows up in `writes`.
        ++writes;
        if (onWrite) {
            onWrite(key);
        }
        if (refuseWrites) {
            throw secure_storage::SecureStorageError(secure_storage::SecureStorageError::Kind::failed,
                                                     QStringLiteral("refused"));
        }
        co_await MemorySecureStorage::write(key, value);
    }
    int reads = 0;
    int writes = 0;
    bool refuseWrites = false;
    std::function<void(const QString&)> onWrite;
    std::function<void(const QString&)> onRead;
};

struct Harness {
    explicit Harness(bool apple, bool locked = false)
        : prefs(dir.filePath(QStringLiteral("prefs.json"))),
          move(
              apple, storage, KeychainMove::sessionKeys(),
              [locked]() -> QCoro::Task<bool> { co_return !locked; }, &prefs, clock) {}
    // Declaration order matters: `prefs` takes its path from `dir`, and `move` keeps references to
    // the members above it, so it must be built last and destroyed first.
    QTemporaryDir dir;
    async::FakeClock clock;
    CountingStorage storage;
    prefs::Preferences prefs;
    KeychainMove move;
};

QCoro::Task<KeychainMoveResult> runToEnd(Harness& h) {
    KeychainMoveResult result = co_await h.move.run();
    co_return result;
}

KeychainMoveResult runWhileAdvancing(Harness& h) {
    std::optional<KeychainMoveResult> result;
    // Started without being awaited: a QCoro task runs at once up to its first suspension, which
    // leaves this function free to move the clock while the run waits.
    [](Harness& h, std::optional<KeychainMoveResult>& out) -> QCoro::Task<void> {
        out = co_await runToEnd(h);
    }(h, result);
    // Each step is one full pause, and 20 steps cover 4,000 ms of fake time, well beyond the
    // pauses that three tries can need.
    for (int i = 0; i < 20 && !result; ++i) {
        h.clock.advance(KeychainMove::kPauseMs);
    }
    EXPECT_TRUE(zt::testing::spinUntil([&] { return result.has_value(); }));
    return result.value_or(KeychainMoveResult::notHere);
}

TEST(KeychainMove, OnThisPlatformItTouchesNothing) {
    Harness h(false);
    EXPECT_EQ(await(h.move.run()), KeychainMoveResult::notHere);
    await(h.move.retryPending());
    EXPECT_EQ(h.storage.reads + h.storage.writes, 0);
    EXPECT_FALSE(h.prefs.contains(KeychainMove::kDoneKey));
}

TEST(KeychainMove, WhereLevelsExistItMovesEveryHeldItemOnce) {
    Harness h(true);
    await(h.storage.MemorySecureStorage::write(QStringLiteral("social_id_token"), QStringLiteral("id")));
    await(h.storage.MemorySecureStorage::write(QStringLiteral("is_social_user"), QStringLiteral("true")));
    EXPECT_EQ(runWhileAdvancing(h), KeychainMoveResult::moved);
    // Two seeded items give two writes; the session keys that hold nothing cause none.
    EXPECT_EQ(h.storage.writes, 2);
    EXPECT_TRUE(h.prefs.getBool(KeychainMove::kDoneKey).value_or(false));
    EXPECT_EQ(await(h.move.run()), KeychainMoveResult::alreadyDone);
}

TEST(KeychainMove, ALockedKeychainIsSkippedUntilTheNextStart) {
    Harness h(true, true);
    EXPECT_EQ(await(h.move.run()), KeychainMoveResult::skipped);
    EXPECT_EQ(h.storage.reads + h.storage.writes, 0);
}

TEST(KeychainMove, AValueWrittenAfterTheMoveReadItWins) {
    Harness h(true);
    await(h.storage.MemorySecureStorage::write(QStringLiteral("social_id_token"), QStringLiteral("old")));
    // The owner writes the key after the move read it and before the move writes it.
    h.storage.onRead = [&](const QString& key) {
        // Relies on the key order: social_id_token must already have been read as "old" when
        // is_social_user is read. `changed` then raises its write count, which tells the move that
        // its copy is stale.
        if (key == QLatin1String("is_social_user")) {
            h.move.changed(QStringLiteral("social_id_token"));
            h.storage.MemorySecureStorage::write(QStringLiteral("social_id_token"), QStringLiteral("new"));
        }
    };
    h.storage.onWrite = [&](const QString& key) { EXPECT_NE(key, QStringLiteral("social_id_token")); };
    EXPECT_EQ(runWhileAdvancing(h), KeychainMoveResult::moved);
    EXPECT_EQ(h.storage.values().value(QStringLiteral("social_id_token")), QStringLiteral("new"));
}

TEST(KeychainMove, AnItemThatCannotBeWrittenIsHeldAndWrittenAfterAResume) {
    Harness h(true);
    await(h.storage.MemorySecureStorage::write(QStringLiteral("social_refresh_token"), QStringLiteral("r")));
    h.storage.refuseWrites = true;
    EXPECT_EQ(runWhileAdvancing(h), KeychainMoveResult::incomplete);
    // One held item refused on each attempt gives exactly kTries writes, after which the value is
    // kept as pending.
    EXPECT_EQ(h.storage.writes, KeychainMove::kTries);
    EXPECT_EQ(h.move.pending(QStringLiteral("social_refresh_token")), QStringLiteral("r"));

    h.storage.refuseWrites = false;
    await(h.move.retryPending());
    EXPECT_FALSE(h.move.pending(QStringLiteral("social_refresh_token")).has_value());
    // A write by the owner drops a held value at once.
    h.move.changed(QStringLiteral("social_refresh_token"));
    EXPECT_FALSE(h.move.pending(QStringLiteral("social_refresh_token")).has_value());
}

}  // namespace
}  // namespace zt
