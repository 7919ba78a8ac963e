/*
 * Runs the preferences store against real files in a temporary folder and checks what is kept in
 * memory, on disk and across reopening. A round trip sets values, lets them reach the file through
 * flush(), an event-loop turn or the destructor, and then opens a second store on the same path to
 * see what was really written. Damage is made by writing raw bytes at that path before a store
 * opens or reloads it, and write failures by placing a regular file where the folder should be.
 * Signal spies count the announced keys and the failed writes. Scheduled writes need event-loop
 * turns, so a QCoreApplication has to exist while these tests run.
 */
#include "libs/prefs/preferences.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <limits>

#include "testing/support/file_modes.h"
#include "testing/support/test_support.h"

namespace zt::prefs {
namespace {

// The leading colons in the base class matter: inside namespace zt a plain `testing` finds
// zt::testing, the helpers used below, and not GoogleTest's namespace.
class PreferencesTest : public ::testing::Test {
protected:
    // The data folder is not created here, so the first write of a store has to create it along
    // with the file.
    QString path() const { return dir_.filePath(QStringLiteral("data/preferences.json")); }

    // A file that cannot be opened reads as empty bytes, so comparing with non-empty expected
    // content also proves that the file exists.
    static QByteArray read(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Puts bytes at a path behind the store's back, replacing what was there. The assertion leaves
    // this helper alone: after a failed open the calling test goes on with its next line.
    static void writeRaw(const QString& file, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // A few turns of the event loop: long enough for a write scheduled on the next one.
    static void runTurns() {
        // Used to show that something does not happen during later turns, where there is no
        // condition to wait for.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }

    // Lists the originals kept aside next to the store's file, matched by the name prefix because
    // the rest of the name varies with the time.
    QStringList asideFiles() const {
        return QDir(QFileInfo(path()).absolutePath())
            .entryList({QStringLiteral("preferences.json.broken-*")}, QDir::Files);
    }

    // GoogleTest builds a new fixture for each test, so each one gets its own folder, which is
    // removed with its content when the fixture ends.
    QTemporaryDir dir_;
};

TEST_F(PreferencesTest, ValuesKeepTheirTypesAcrossReopening) {
    {
        Preferences prefs(path());
        EXPECT_TRUE(prefs.isEmpty()) << "a missing file is an empty store";
        EXPECT_TRUE(prefs.loadError().isEmpty());
        prefs.setBool(QStringLiteral("b"), true);
        // The lowest qint64, -9223372036854775808, tests the end of the range; integers travel
        // through the file as decimal text.
        prefs.setInt(QStringLiteral("i"), std::numeric_limits<qint64>::min());
        // The integer 1 and the double 1.0 both end up as the text "1" in the file, so the stored
        // type name is what keeps them apart when they are read again.
        prefs.setInt(QStringLiteral("one_int"), 1);
        prefs.setDouble(QStringLiteral("one_double"), 1.0);
        prefs.setString(QStringLiteral("s"), QStringLiteral("héllo\n"));
        // The second item is a null QString. QString compares null and empty as equal, so the
        // check after reopening accepts either form but still requires two items.
        prefs.setStringList(QStringLiteral("l"), {QStringLiteral("x"), QString()});
        prefs.setStringList(QStringLiteral("empty_list"), {});
        ASSERT_TRUE(prefs.flush());
    }
    // Opened after the first store has ended, so these values can come from the file alone.
    Preferences again(path());
    EXPECT_EQ(again.getBool(QStringLiteral("b")), true);
    EXPECT_EQ(again.getInt(QStringLiteral("i")), std::numeric_limits<qint64>::min());
    EXPECT_EQ(again.getInt(QStringLiteral("one_int")), 1);
    EXPECT_EQ(again.getDouble(QStringLiteral("one_int")), std::nullopt) << "an int is not read as a double";
    EXPECT_EQ(again.getDouble(QStringLiteral("one_double")), 1.0);
    EXPECT_EQ(again.getInt(QStringLiteral("one_double")), std::nullopt) << "a double is not read as an int";
    EXPECT_EQ(again.getString(QStringLiteral("s")), QStringLiteral("héllo\n"));
    EXPECT_EQ(again.getStringList(QStringLiteral("l")), (QStringList{QStringLiteral("x"), QString()}));
    EXPECT_EQ(again.getStringList(QStringLiteral("empty_list")), QStringList());
    EXPECT_EQ(again.get(QStringLiteral("b")), Value(true));
}

TEST_F(PreferencesTest, WrongTypeOrMissingReadsAsNothing) {
    Preferences prefs(path());
    // The text "true" is chosen because it could be taken for a bool: reads go by the stored type
    // and do not convert.
    prefs.setString(QStringLiteral("k"), QStringLiteral("true"));
    EXPECT_EQ(prefs.getBool(QStringLiteral("k")), std::nullopt);
    EXPECT_EQ(prefs.getInt(QStringLiteral("k")), std::nullopt);
    EXPECT_EQ(prefs.getDouble(QStringLiteral("k")), std::nullopt);
    EXPECT_EQ(prefs.getStringList(QStringLiteral("k")), std::nullopt);
    EXPECT_EQ(prefs.getString(QStringLiteral("k")), QStringLiteral("true"));
    EXPECT_EQ(prefs.getString(QStringLiteral("missing")), std::nullopt);
    EXPECT_EQ(prefs.get(QStringLiteral("missing")), std::nullopt);
    // A new type replaces the old one.
    prefs.setInt(QStringLiteral("k"), 5);
    EXPECT_EQ(prefs.getString(QStringLiteral("k")), std::nullopt);
    EXPECT_EQ(prefs.getInt(QStringLiteral("k")), 5);
}

// Traced through the changes: c, a, b are added; overwriting c moves nothing; removing a leaves c,
// b; setting a again gives c, b, a; the last key follows them. Reopening must give the same order,
// which the file keeps by holding entries in a list.
TEST_F(PreferencesTest, KeysKeepInsertionOrderAcrossReopening) {
    {
        Preferences prefs(path());
        prefs.setInt(QStringLiteral("c"), 1);
        prefs.setInt(QStringLiteral("a"), 2);
        prefs.setInt(QStringLiteral("b"), 3);
        prefs.setInt(QStringLiteral("c"), 4);  // overwrite keeps its place
        prefs.remove(QStringLiteral("a"));
        prefs.setInt(QStringLiteral("a"), 5);  // removed and set again: to the end
        // Separators that a path or group based store would interpret must come back unchanged in
        // the key.
        prefs.setString(QStringLiteral("x/y\\z.w"), QStringLiteral("keys are stored as they are"));
        EXPECT_EQ(prefs.keys(), (QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a"),
                                             QStringLiteral("x/y\\z.w")}));
    }
    Preferences again(path());
    EXPECT_EQ(again.keys(), (QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a"),
                                         QStringLiteral("x/y\\z.w")}));
    EXPECT_EQ(again.getInt(QStringLiteral("c")), 4);
    EXPECT_TRUE(again.contains(QStringLiteral("x/y\\z.w")));
}

// The spy total is built up as a set (1), b set (2), a removed (3) and b cleared (4). Setting an
// equal value and removing a missing key add nothing.
TEST_F(PreferencesTest, ChangesAreCoalescedIntoOneWriteAndAnnouncedPerKey) {
    Preferences prefs(path());
    QSignalSpy changed(&prefs, &Preferences::valueChanged);
    prefs.setInt(QStringLiteral("a"), 1);
    prefs.setInt(QStringLiteral("a"), 1);  // same value: no change
    prefs.setInt(QStringLiteral("b"), 2);
    prefs.remove(QStringLiteral("missing"));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(prefs.hasPendingWrite());
    EXPECT_FALSE(QFile::exists(path())) << "nothing is written inside the turn that made the change";

    // No flush() here: the pending flag has to fall through the write scheduled for the next turn.
    ASSERT_TRUE(zt::testing::spinUntil([&] { return !prefs.hasPendingWrite(); }));
    // A temporary second store reads the file while the first is still open. It makes no change,
    // so it has nothing to write when it ends.
    EXPECT_EQ(Preferences(path()).keys(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

    EXPECT_TRUE(prefs.remove(QStringLiteral("a")));
    prefs.clear();
    EXPECT_EQ(changed.count(), 4);
    // Index 3 is the fourth announcement, the one from clear(), which names the key that was still
    // there.
    EXPECT_EQ(changed.at(3).at(0).toString(), QStringLiteral("b"));
    EXPECT_TRUE(prefs.isEmpty());
    ASSERT_TRUE(prefs.flush());
    EXPECT_TRUE(Preferences(path()).isEmpty()) << "a cleared store reopens empty";
}

TEST_F(PreferencesTest, DestructorWritesWhatIsPending) {
    {
        Preferences prefs(path());
        // No event-loop turn runs between this change and the end of the scope, so the scheduled
        // write cannot have happened and the destructor must do it.
        prefs.setString(QStringLiteral("cached_user_id"), QStringLiteral("u1"));
    }
    EXPECT_EQ(Preferences(path()).getString(QStringLiteral("cached_user_id")), QStringLiteral("u1"));
}

TEST_F(PreferencesTest, TheFileAndItsFolderAreTheOwnersAlone) {
    testing::OpenUmask umask;
    {
        Preferences prefs(path());
        prefs.setString(QStringLiteral("cached_user_id"), QStringLiteral("u1"));
        ASSERT_TRUE(prefs.flush());
    }
    EXPECT_EQ(testing::fileMode(path()), 0600);
    // The folder did not exist before the first write, so this mode is the one it was created
    // with.
    EXPECT_EQ(testing::fileMode(QFileInfo(path()).absolutePath()), 0700);

    // A file an earlier version left readable is closed on the next write.
    QFile::setPermissions(path(), QFileDevice::Permissions(0x6644));
    Preferences prefs(path());
    // The value must differ from the stored u1: setting u1 again would leave nothing pending, and
    // flush() would return true without replacing the file or its mode.
    prefs.setString(QStringLiteral("cached_user_id"), QStringLiteral("u2"));
    ASSERT_TRUE(prefs.flush());
    EXPECT_EQ(testing::fileMode(path()), 0600);
}

TEST_F(PreferencesTest, BrokenFileIsKeptAsideAndTheStoreStartsEmpty) {
    // Cut before any entries list, so there is nothing to salvage and the store really starts
    // empty.
    const QByteArray garbage = QByteArrayLiteral("{\"format\":\"zt.prefs\", truncated");
    writeRaw(path(), garbage);
    Preferences prefs(path());
    EXPECT_TRUE(prefs.isEmpty());
    EXPECT_FALSE(prefs.loadError().isEmpty());
    ASSERT_FALSE(prefs.keptAsidePath().isEmpty());
    EXPECT_EQ(read(prefs.keptAsidePath()), garbage);
    // Checked before any event-loop turn: the broken file was moved, not copied, and no new one
    // has been written yet.
    EXPECT_FALSE(QFile::exists(path()));

    prefs.setBool(QStringLiteral("fresh"), true);
    ASSERT_TRUE(prefs.flush());
    EXPECT_EQ(read(prefs.keptAsidePath()), garbage) << "the broken file is never overwritten";
    EXPECT_EQ(Preferences(path()).getBool(QStringLiteral("fresh")), true);

    // A second breakage gets its own aside name.
    writeRaw(path(), QByteArrayLiteral("again"));
    Preferences third(path());
    // The two breakages can follow each other within moments, so the aside names must differ even
    // then.
    EXPECT_EQ(asideFiles().size(), 2);
}

// Writes 22 entries, then cuts the file at three lengths. The entries that remain must be an
// unbroken run from the start of the original list, with equal values and in the same order.
TEST_F(PreferencesTest, AFileCutShortKeepsItsCompleteEntriesAndIsWrittenWholeAgain) {
    // Texts with braces, brackets, quotes and escapes, as a stored outbox holds them.
    const QString outbox = QStringLiteral(R"([{"temp_id":"t1","content":"a } ] \" { [ b"}])");
    std::vector<std::pair<QString, Value>> written;
    written.emplace_back(QStringLiteral("cached_user_id"), Value(QStringLiteral("u1")));
    written.emplace_back(QStringLiteral("message_outbox.v1.u1"), Value(outbox));
    for (int i = 0; i < 20; ++i) {
        written.emplace_back(QStringLiteral("key %1").arg(i),
                             Value(QStringList{QStringLiteral("x}{\"%1").arg(i)}));
    }
    {
        Preferences prefs(path());
        for (const auto& [key, value] : written) {
            prefs.set(key, value);
        }
        ASSERT_TRUE(prefs.flush());
    }
    const QByteArray whole = read(path());
    for (const double cut : {0.9, 0.5, 0.999}) {
        // Rounds down to whole bytes: for a file of 3001 bytes, 0.9 keeps 2700 and 0.999 keeps
        // 2997.
        const QByteArray damaged = whole.left(qsizetype(double(whole.size()) * cut));
        writeRaw(path(), damaged);
        {
            Preferences prefs(path());
            // Stops the test if too little was salvaged; with no keys the loop below would compare
            // nothing and pass.
            ASSERT_GE(prefs.size(), 2) << cut;
            EXPECT_EQ(prefs.getString(QStringLiteral("cached_user_id")), QStringLiteral("u1")) << cut;
            EXPECT_EQ(prefs.getString(QStringLiteral("message_outbox.v1.u1")), outbox) << cut;
            const QStringList keys = prefs.keys();
            for (qsizetype i = 0; i < keys.size(); ++i) {
                EXPECT_EQ(keys[i], written[std::size_t(i)].first) << cut;
                EXPECT_TRUE(sameValue(*prefs.get(keys[i]), written[std::size_t(i)].second)) << cut;
            }
            // Cut in the closing part after the list, nothing is lost.
            EXPECT_EQ(prefs.size() == qsizetype(written.size()), cut > 0.99) << cut;
            // The message mentions a loss even when every entry was read, since the file itself
            // was incomplete.
            EXPECT_TRUE(prefs.loadError().contains(QStringLiteral("lost")))
                << prefs.loadError().toStdString();
            EXPECT_EQ(read(prefs.keptAsidePath()), damaged) << cut;
            // The next turn writes a complete file of what was kept.
            ASSERT_TRUE(zt::testing::spinUntil([&] { return !prefs.hasPendingWrite(); }));
        }
        Preferences reopened(path());
        EXPECT_TRUE(reopened.loadError().isEmpty()) << cut;
        EXPECT_EQ(reopened.getString(QStringLiteral("message_outbox.v1.u1")), outbox) << cut;
    }
}

TEST_F(PreferencesTest, PartlyBrokenFileLoadsTheRestAndKeepsACopy) {
    // Valid JSON with a valid header, so it is decoded normally: "zero" does not parse as an
    // integer, that entry is skipped and the other one loads.
    const QByteArray original = QByteArrayLiteral(R"({"format":"zt.prefs","version":1,"entries":[
        {"key":"good","type":"bool","value":true},
        {"key":"bad","type":"int","value":"zero"}]})");
    writeRaw(path(), original);
    Preferences prefs(path());
    EXPECT_EQ(prefs.keys(), QStringList{QStringLiteral("good")});
    EXPECT_FALSE(prefs.loadError().isEmpty());
    EXPECT_EQ(read(prefs.keptAsidePath()), original);
    EXPECT_EQ(read(path()), original) << "the file itself is only rewritten by the next change";
}

TEST_F(PreferencesTest, FailedWriteIsReportedAndKeepsValues) {
    // A regular file where the folder should be: no write can succeed, whoever runs the test.
    const QString blocker = dir_.filePath(QStringLiteral("blocker"));
    writeRaw(blocker, QByteArrayLiteral("x"));
    Preferences prefs(blocker + QStringLiteral("/preferences.json"));
    QSignalSpy failed(&prefs, &Preferences::writeFailed);

    prefs.setString(QStringLiteral("k"), QStringLiteral("v"));
    // The first failure comes from the scheduled write, with no call to flush().
    ASSERT_TRUE(zt::testing::spinUntil([&] { return failed.count() == 1; }));
    EXPECT_FALSE(prefs.lastError().isEmpty());
    EXPECT_TRUE(prefs.hasPendingWrite());
    EXPECT_EQ(prefs.getString(QStringLiteral("k")), QStringLiteral("v"));

    // The change is still pending, so flush() tries again and the second failure is counted.
    EXPECT_FALSE(prefs.flush());
    EXPECT_EQ(failed.count(), 2);
    // reload() has to write pending changes before it reads; that write fails here too, so it
    // stops and memory keeps the value.
    EXPECT_FALSE(prefs.reload()) << "reload does not read over unwritten changes";
    EXPECT_EQ(prefs.getString(QStringLiteral("k")), QStringLiteral("v"));
}

TEST_F(PreferencesTest, HeldChangesWaitForTheResumptionAndFlushOrTheEndStillWriteThem) {
    // Everything held: changes on turns of their own reach the file together after the resumption.
    {
        Preferences prefs(path());
        prefs.holdWrites();
        prefs.holdWrites();
        prefs.setInt(QStringLiteral("a"), 1);
        // Without the hold, these turns would already write the first change to the file.
        runTurns();
        prefs.setInt(QStringLiteral("b"), 2);
        runTurns();
        EXPECT_FALSE(QFile::exists(path())) << "nothing is written while writes are held";
        EXPECT_TRUE(prefs.hasPendingWrite());
        // Resuming schedules the write and does not perform it, which is why the file is still
        // absent two lines on.
        prefs.resumeWrites();
        EXPECT_FALSE(prefs.writesHeld()) << "one resumption ends any number of holds";
        EXPECT_FALSE(QFile::exists(path())) << "the held changes are written on the next turn";
        ASSERT_TRUE(zt::testing::spinUntil([&] { return !prefs.hasPendingWrite(); }));
        EXPECT_EQ(Preferences(path()).keys(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    }
    // flush() writes at once while held, and so does the end of the store.
    {
        Preferences prefs(path());
        prefs.holdWrites();
        prefs.setInt(QStringLiteral("a"), 10);
        ASSERT_TRUE(prefs.flush());
        EXPECT_EQ(Preferences(path()).getInt(QStringLiteral("a")), 10);
        // Changed after the flush and never resumed, so the end of the scope is what guarantees
        // that this value reaches the file.
        prefs.setInt(QStringLiteral("c"), 3);
        runTurns();
    }
    EXPECT_EQ(Preferences(path()).getInt(QStringLiteral("c")), 3) << "the destructor writes held changes";
}

TEST_F(PreferencesTest, AHeldWriteThatFailsIsReportedOnceResumed) {
    const QString blocker = dir_.filePath(QStringLiteral("blocker"));
    writeRaw(blocker, QByteArrayLiteral("x"));
    Preferences prefs(blocker + QStringLiteral("/preferences.json"));
    QSignalSpy failed(&prefs, &Preferences::writeFailed);
    prefs.holdWrites();
    prefs.setString(QStringLiteral("k"), QStringLiteral("v"));
    runTurns();
    EXPECT_EQ(failed.count(), 0) << "not tried while held";

    // The failure appears once the resumed write is tried on a later turn, and the change stays
    // pending as after any failed write.
    prefs.resumeWrites();
    ASSERT_TRUE(zt::testing::spinUntil([&] { return failed.count() == 1; }));
    EXPECT_FALSE(prefs.lastError().isEmpty());
    EXPECT_TRUE(prefs.hasPendingWrite());
    EXPECT_EQ(prefs.getString(QStringLiteral("k")), QStringLiteral("v"));
}

TEST_F(PreferencesTest, ReloadPicksUpTheFileAndAnnouncesDifferences) {
    Preferences prefs(path());
    prefs.setInt(QStringLiteral("same"), 1);
    prefs.setInt(QStringLiteral("changed"), 1);
    prefs.setInt(QStringLiteral("removed"), 1);
    // Nothing may be pending before the other store writes: reload() writes pending changes first,
    // and as each write replaces the whole file, that would undo the other store's changes.
    ASSERT_TRUE(prefs.flush());
    {
        // Changes the same file through a second store, whose destructor writes at the end of the
        // scope. The first store still holds the old values until it reloads.
        Preferences other(path());
        other.setInt(QStringLiteral("changed"), 2);
        other.remove(QStringLiteral("removed"));
        other.setInt(QStringLiteral("added"), 3);
    }
    QSignalSpy changed(&prefs, &Preferences::valueChanged);
    ASSERT_TRUE(prefs.reload());
    QStringList announced;
    for (const auto& args : changed) {
        announced.append(args.at(0).toString());
    }
    // The key "same" kept its value and is not announced. Changed and removed keys come in their
    // earlier order, followed by the added one.
    EXPECT_EQ(announced,
              (QStringList{QStringLiteral("changed"), QStringLiteral("removed"), QStringLiteral("added")}));
    EXPECT_EQ(prefs.getInt(QStringLiteral("changed")), 2);

    // Broken underneath: kept aside, memory stays and becomes the new file.
    writeRaw(path(), QByteArrayLiteral("broken"));
    EXPECT_FALSE(prefs.reload());
    EXPECT_EQ(prefs.getInt(QStringLiteral("added")), 3);
    EXPECT_EQ(read(prefs.keptAsidePath()), QByteArrayLiteral("broken"));
    // The failed reload left the values in memory pending, so this flush writes them although no
    // value was set since.
    ASSERT_TRUE(prefs.flush());
    EXPECT_EQ(Preferences(path()).getInt(QStringLiteral("added")), 3);
}

TEST_F(PreferencesTest, DefaultLocationIsTheAppDataFolder) {
    // Checks the path without opening a store there, so the test leaves the real data folder
    // alone.
    EXPECT_TRUE(Preferences::defaultFilePath().endsWith(QStringLiteral("/preferences.json")));
    EXPECT_TRUE(Preferences::defaultFilePath().startsWith(
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
}

}  // namespace
}  // namespace zt::prefs
