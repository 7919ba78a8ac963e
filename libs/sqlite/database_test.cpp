/*
 * Exercises the SQLite wrapper against the real library, in memory where only statements and
 * transactions matter, and in a temporary folder where file modes, journaling, size or renaming
 * count. Each test makes its own database, so none depends on another's rows or on the order they
 * run in. Inner blocks end the life of a statement, transaction or connection at a set point, so a
 * closing brace is often a step of the scenario: it hands a statement back, rolls back or closes
 * the file. Results are mostly read back through the wrapper itself, with file names and modes
 * taken from the file system.
 */
#include "libs/sqlite/database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace zt::sqlite {
namespace {

// Keeps just the permission bits, dropping the file type. A path that cannot be examined gives -1,
// which equals no real mode, so a missing file fails the comparison.
int modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return -1;
    }
    return static_cast<int>(st.st_mode & 0777);
}

std::unique_ptr<Database> memoryWithTable() {
    auto db = Database::openInMemory();
    db->execute("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, n INTEGER, x REAL)");
    return db;
}

// A count query yields one row even for an empty table, so -1 stands apart from a true count of 0.
// The statement goes back to the cache on return and holds nothing open for the next step.
qint64 count(Database& db, const char* sql = "SELECT count(*) FROM t") {
    auto q = db.prepare(sql);
    return q.next() ? q.int64(0) : -1;
}

TEST(SqliteStatement, BindsAndReadsEveryKindOfValue) {
    auto db = memoryWithTable();
    // The quote, semicolon and comment dashes would break out of a pasted literal. The last
    // character lies outside the 16-bit range, so it takes two UTF-16 units and also tests the
    // length handed to SQLite.
    const QString tricky = QStringLiteral("O'Brien; DROP TABLE t; -- \u00e9\U0001F600");
    {
        auto insert = db->prepare("INSERT INTO t(name, n, x) VALUES(?1, ?2, ?3)");
        // One statement runs three times without an explicit reset(), because run() leaves it
        // reset and ready to bind. The value 1 << 40 does not fit in 32 bits, so a narrowing
        // anywhere on the way would show.
        insert.bind(1, tricky).bind(2, qint64(1) << 40).bind(3, 2.5).run();
        insert.bind(1, std::optional<QString>()).bind(2, std::optional<qint64>()).bindNull(3).run();
        insert.bind(1, QString()).bind(2, true).bind(3, 0.0).run();
    }
    auto q = db->prepare("SELECT name, n, x FROM t ORDER BY id");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(0), tricky);  // the text is a value, never SQL
    EXPECT_EQ(q.int64(1), qint64(1) << 40);
    EXPECT_DOUBLE_EQ(q.real(2), 2.5);
    ASSERT_TRUE(q.next());
    // The optional readers tell NULL from a value, while text() below turns the same NULL into an
    // empty string.
    EXPECT_EQ(q.optText(0), std::nullopt);
    EXPECT_EQ(q.optInt64(1), std::nullopt);
    EXPECT_TRUE(q.isNull(2));
    EXPECT_EQ(q.text(0), QString());
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.optText(0), QString(""));  // a null QString binds as the empty text, not NULL
    EXPECT_TRUE(q.boolean(1));
    EXPECT_FALSE(q.next());
    EXPECT_EQ(count(*db), 3);
}

TEST(SqliteStatement, CachedStatementsAreReusedAndNestedUseGetsItsOwn) {
    auto db = memoryWithTable();
    db->execute("INSERT INTO t(name) VALUES('a'), ('b')");
    const char* sql = "SELECT name FROM t WHERE id >= ?1 ORDER BY id";
    auto outer = db->prepare(sql);
    outer.bind(1, 1);
    ASSERT_TRUE(outer.next());
    {
        // The cached statement is busy stepping: the nested one must not reset it.
        auto inner = db->prepare(sql);
        // Starting at id 2, the inner statement sees only "b". Were it the same SQLite statement
        // as the outer one, the outer row "a" and its position would be lost.
        inner.bind(1, 2);
        ASSERT_TRUE(inner.next());
        EXPECT_EQ(inner.text(0), "b");
    }
    EXPECT_EQ(outer.text(0), "a");
    ASSERT_TRUE(outer.next());
    EXPECT_EQ(outer.text(0), "b");
    EXPECT_FALSE(outer.next());
}

TEST(SqliteStatement, ReportsBadSqlAndConstraintFailures) {
    auto db = memoryWithTable();
    // An unknown column is found when the SQL is compiled, so prepare() itself throws, before any
    // step.
    EXPECT_THROW(db->prepare("SELECT nope FROM t"), Error);
    db->execute("CREATE TABLE u(k TEXT NOT NULL UNIQUE)");
    auto insert = db->prepare("INSERT INTO u(k) VALUES(?1)");
    insert.bind(1, QStringLiteral("x")).run();
    try {
        insert.bind(1, QStringLiteral("x")).run();
        FAIL() << "a duplicate key must fail";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), SQLITE_CONSTRAINT);
        EXPECT_FALSE(e.isCorruption());
    }
    // After the failure the statement is usable again.
    insert.bind(1, QStringLiteral("y")).run();
    EXPECT_EQ(count(*db, "SELECT count(*) FROM u"), 2);
}

TEST(SqliteTransaction, CommitsOrRollsBackAsAWholeAndNests) {
    auto db = memoryWithTable();
    inTransaction(*db, [&] { db->execute("INSERT INTO t(name) VALUES('kept')"); });
    // The exception leaves the lambda before the commit, so the transaction's destructor removes
    // 'lost' and the exception still reaches the caller.
    EXPECT_THROW(inTransaction(*db,
                               [&] {
                                   db->execute("INSERT INTO t(name) VALUES('lost')");
                                   throw std::runtime_error("midway");
                               }),
                 std::runtime_error);
    EXPECT_EQ(count(*db), 1);
    EXPECT_FALSE(db->inTransaction());

    {
        Transaction outer(*db);
        db->execute("INSERT INTO t(name) VALUES('outer')");
        try {
            Transaction inner(*db);
            db->execute("INSERT INTO t(name) VALUES('inner')");
            // Unwinding destroys the inner transaction before the handler runs. That undoes its
            // savepoint alone: 'inner' is gone, while 'outer' stays pending in the transaction
            // around it.
            throw std::runtime_error("inner fails");
        } catch (const std::runtime_error&) {
        }
        {
            Transaction inner(*db);
            db->execute("INSERT INTO t(name) VALUES('inner2')");
            inner.commit();
        }
        // The savepoint committed above becomes lasting only here. Without this call the outer
        // destructor would roll back 'inner2' along with 'outer'.
        outer.commit();
    }
    EXPECT_EQ(count(*db), 3);  // kept, outer, inner2
}

TEST(SqliteDatabase, KeepsTheLayoutVersion) {
    auto db = Database::openInMemory();
    EXPECT_EQ(db->userVersion(), 0);
    db->setUserVersion(7);
    EXPECT_EQ(db->userVersion(), 7);
}

TEST(SqliteDatabase, OpensWithWalAndOwnerOnlyFiles) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nested/folder/db.sqlite"));
    // A file made by this open and the same file opened again: both in WAL, both flushing as WAL's
    // NORMAL does (a new file's switch to WAL goes without flushes, its later writes must not).
    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE(open == 0 ? "new file" : "existing file");
        auto db = Database::open(path);
        // On the first pass the CREATE is the new file's first write and the INSERT comes after
        // it, so NORMAL is expected below. On the second pass the table exists and gains a row,
        // hence the count of open + 1.
        db->execute("CREATE TABLE IF NOT EXISTS t(a); INSERT INTO t VALUES(1)");
        auto mode = db->prepare("PRAGMA journal_mode");
        ASSERT_TRUE(mode.next());
        EXPECT_EQ(mode.text(0), "wal");
        mode.reset();
        auto synchronous = db->prepare("PRAGMA synchronous");
        ASSERT_TRUE(synchronous.next());
        EXPECT_EQ(synchronous.int64(0), 1) << "NORMAL";
        synchronous.reset();
        EXPECT_EQ(count(*db, "SELECT count(*) FROM t"), open + 1);
        EXPECT_EQ(modeOf(path), 0600);
        // Checked while the connection is open, because SQLite normally deletes the -wal file when
        // the last connection closes.
        EXPECT_EQ(modeOf(path + "-wal"), 0600);
        EXPECT_EQ(modeOf(dir.filePath("nested/folder")), 0700);
        EXPECT_EQ(db->quickCheck(), QString());
    }
}

// A new file's first write transaction (the tables its owner gives it) is committed without flushes,
// like its switch to WAL; from the statement after that commit every write flushes as NORMAL does. A
// transaction rolled back wrote nothing and ends nothing.
TEST(SqliteDatabase, ANewFilesFirstWriteGoesWithoutFlushesAndEveryLaterOneFlushes) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("db.sqlite"));
    const auto synchronous = [](Database& db) {
        auto q = db.prepare("PRAGMA synchronous");
        return q.next() ? q.int64(0) : -1;
    };
    {
        auto db = Database::open(path);
        EXPECT_EQ(synchronous(*db), 0) << "OFF";
        {
            // Never committed, so the end of the block rolls it back. The same CREATE TABLE
            // further down would fail if this one had survived.
            Transaction undone(*db);
            db->execute("CREATE TABLE t(a)");
        }
        EXPECT_EQ(synchronous(*db), 0) << "OFF after a rollback";
        inTransaction(*db, [&] {
            db->execute("CREATE TABLE t(a)");
            EXPECT_EQ(synchronous(*db), 0) << "OFF until the first write is committed";
        });
        EXPECT_EQ(synchronous(*db), 1) << "NORMAL after it";
        db->execute("INSERT INTO t VALUES(1)");
        EXPECT_EQ(synchronous(*db), 1);
    }
    // The block above has closed the first connection, so this open meets a file that already has
    // content and no flushes are put off.
    auto again = Database::open(path);
    EXPECT_EQ(synchronous(*again), 1) << "NORMAL at once for a file that has content";
    EXPECT_EQ(count(*again), 1);
    EXPECT_EQ(again->quickCheck(), QString());
}

TEST(SqliteDatabase, AFileThatIsNoDatabaseFailsAsCorruption) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("db.sqlite"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The content must not be empty: SQLite takes a file of zero bytes as a new database. The
        // block then closes the file, so the bytes are written out before the open.
        f.write(QByteArray(8192, 'x'));
    }
    try {
        Database::open(path);
        FAIL() << "a junk file must not open";
    } catch (const Error& e) {
        EXPECT_TRUE(e.isCorruption()) << e.what();
    }
}

TEST(SqliteDatabase, MoveAsideTakesTheCompanionsAlongAndNeverOverwrites) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("db.sqlite"));
    for (const QString& name : QStringList{path, path + "-wal", path + "-shm"}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // No -journal file was made, so this also shows that an absent companion does not fail the
    // move.
    ASSERT_TRUE(moveAside(path, QStringLiteral(".broken")));
    for (const char* companion : {"", "-wal", "-shm"}) {
        EXPECT_FALSE(QFileInfo::exists(path + companion)) << companion;
        EXPECT_TRUE(QFileInfo::exists(path + ".broken" + companion)) << companion;
    }
    // Opening creates a fresh database under the freed name. The next move therefore has a source
    // again, but its target is taken, so it must fail and leave the new file where it is.
    EXPECT_NO_THROW(Database::open(path));
    EXPECT_FALSE(moveAside(path, QStringLiteral(".broken")));
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_TRUE(moveAside(dir.filePath("missing.sqlite"), QStringLiteral(".x")));
}

TEST(SqliteDatabase, ReplacingTheFileWaitsForStatementsInUseAndKeepsTheOptions) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("db.sqlite"));
    auto db = Database::open(path);
    db->execute(
        "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, n INTEGER, x REAL); INSERT INTO t(n) VALUES(1)");
    {
        auto reading = db->prepare("SELECT n FROM t");
        ASSERT_TRUE(reading.next());
        // A statement standing on a row still refers to the open connection. The refusal must
        // leave that row readable, as the next check shows.
        EXPECT_FALSE(db->replaceFile(QStringLiteral(".old")));
        EXPECT_EQ(reading.int64(0), 1);
    }
    ASSERT_TRUE(db->replaceFile(QStringLiteral(".old")));
    EXPECT_TRUE(QFileInfo::exists(path + ".old"));
    EXPECT_EQ(db->path(), path);
    // No tables means the object now works on the new file, not on the one moved aside.
    EXPECT_EQ(count(*db, "SELECT count(*) FROM sqlite_master"), 0);
    auto mode = db->prepare("PRAGMA journal_mode");
    ASSERT_TRUE(mode.next());
    EXPECT_EQ(mode.text(0), QStringLiteral("wal"));
    EXPECT_EQ(modeOf(path), 0600);
    EXPECT_FALSE(Database::openInMemory()->replaceFile(QStringLiteral(".old")));
}

TEST(SqliteDatabase, AFullDatabaseFailsTheWriteAndKeepsWhatWasCommitted) {
    QTemporaryDir dir;
    OpenOptions options;
    // The loop below tries to write about 1,000 rows of 1,000 bytes, close to 1 MB against 64 KiB,
    // so the limit is met long before the loop ends.
    options.maxSizeBytes = 64 * 1024;
    auto db = Database::open(dir.filePath("small.sqlite"), options);
    db->execute("CREATE TABLE t(a TEXT)");
    inTransaction(*db,
                  [&] { db->prepare("INSERT INTO t VALUES(?1)").bind(1, QStringLiteral("first")).run(); });
    try {
        inTransaction(*db, [&] {
            auto insert = db->prepare("INSERT INTO t VALUES(?1)");
            for (int i = 0; i < 1000; ++i) {
                insert.bind(1, QString(1000, QLatin1Char('x'))).run();
            }
        });
        FAIL() << "the size limit must stop the writes";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), SQLITE_FULL);
    }
    // Only the row committed earlier remains; the rows that did fit before the failure are rolled
    // back with the rest.
    EXPECT_EQ(count(*db, "SELECT count(*) FROM t"), 1);
}

TEST(SqliteDatabase, CompactsOnlyAFileThatIsMostlyFreeSpace) {
    QTemporaryDir dir;
    auto db = Database::open(dir.filePath("c.sqlite"));
    db->execute("CREATE TABLE t(a TEXT)");
    inTransaction(*db, [&] {
        auto insert = db->prepare("INSERT INTO t VALUES(?1)");
        for (int i = 0; i < 500; ++i) {
            insert.bind(1, QString(2000, QLatin1Char('y'))).run();
        }
    });
    // About 1 MB of rows fills the file with hardly any free pages, so it is far from twice the
    // size its data needs.
    EXPECT_FALSE(db->compactIfSparse(2.0));
    // Rows 1 to 50 of 500 stay. Deleting frees pages inside the file without shrinking it, which
    // leaves it roughly ten times as large as needed, well over the factor of 2.
    db->execute("DELETE FROM t WHERE rowid > 50");
    EXPECT_TRUE(db->compactIfSparse(2.0));
    // The rewrite has dropped the free pages, so a second call finds nothing to gain.
    EXPECT_FALSE(db->compactIfSparse(2.0));
    EXPECT_EQ(count(*db, "SELECT count(*) FROM t"), 50);
}

}  // namespace
}  // namespace zt::sqlite
