// The write queue: writes handed over reach the file in their order, off the calling thread and
// after the turn; drained() tells when a read sees them; a failing write undoes only itself; the
// destructor finishes what was handed and ends the waits for it; a file put in place of a damaged one
// receives later writes; a database in memory is written at once.

#include "libs/sqlite/write_queue.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <exception>
#include <memory>
#include <stdexcept>

#include "libs/sqlite/database.h"
#include "testing/support/test_support.h"

namespace zt::sqlite {
namespace {

class WriteQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        db_ = Database::open(dir_.filePath(QStringLiteral("cache.sqlite")));
        db_->execute("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT)");
    }

    static WriteQueue::Job insert(int id, const QString& name) {
        return [id, name](Database& db) {
            db.prepare("INSERT OR REPLACE INTO t(id, name) VALUES(?1, ?2)")
                .bind(1, qint64(id))
                .bind(2, name)
                .run();
        };
    }

    QStringList rows() {
        QStringList names;
        auto q = db_->prepare("SELECT id, name FROM t ORDER BY id");
        while (q.next()) {
            names.append(QString::number(q.int64(0)) + QLatin1Char('=') + q.text(1));
        }
        return names;
    }

    void drain(WriteQueue& writes) { zt::testing::await(writes.drained()); }

    QTemporaryDir dir_;
    std::shared_ptr<Database> db_;
};

TEST_F(WriteQueueTest, WritesReachTheFileInTheirOrderOffTheCallingThreadAfterTheTurn) {
    WriteQueue writes(db_);
    EXPECT_FALSE(writes.isInline());
    auto writerThread = std::make_shared<std::atomic<QThread*>>(nullptr);
    writes.post(insert(1, QStringLiteral("first")));
    writes.post(insert(2, QStringLiteral("second")));
    writes.post(insert(1, QStringLiteral("first, again")));
    writes.post([writerThread](Database&) { writerThread->store(QThread::currentThread()); });
    EXPECT_TRUE(rows().isEmpty()) << "nothing is written inside post()";
    drain(writes);
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("1=first, again"), QStringLiteral("2=second")}));
    EXPECT_NE(writerThread->load(), nullptr);
    EXPECT_NE(writerThread->load(), QThread::currentThread());

    // Handed in a later turn, after the first batch has gone: drained() waits for this one too.
    writes.post(insert(3, QStringLiteral("third")));
    drain(writes);
    EXPECT_EQ(rows().size(), 3);
    drain(writes);  // nothing in flight: completes at once
}

TEST_F(WriteQueueTest, AFailingWriteUndoesOnlyItself) {
    WriteQueue writes(db_);
    writes.post(insert(1, QStringLiteral("kept")));
    writes.post([](Database& db) {
        insert(2, QStringLiteral("undone"))(db);
        throw std::runtime_error("refused");
    });
    writes.post([](Database& db) { db.execute("INSERT INTO no_such_table VALUES(1)"); });
    writes.post(insert(3, QStringLiteral("kept too")));
    drain(writes);
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("1=kept"), QStringLiteral("3=kept too")}));
}

TEST_F(WriteQueueTest, TheDestructorFinishesWhatWasHanded) {
    {
        WriteQueue writes(db_);
        for (int i = 1; i <= 50; ++i) {
            writes.post(insert(i, QStringLiteral("row")));
        }
    }
    EXPECT_EQ(rows().size(), 50);
}

TEST_F(WriteQueueTest, AQueueDestroyedWhileAReadWaitsEndsTheWaitWithTheWritesInTheFile) {
    auto writes = std::make_unique<WriteQueue>(db_);
    writes->post(insert(1, QStringLiteral("last")));
    bool ended = false;
    std::exception_ptr failure;
    QCoro::Task<void> wait = testing::recordEnd(writes->drained(), ended, failure);
    ASSERT_FALSE(ended) << "the read waits for the write";
    writes.reset();
    EXPECT_TRUE(ended) << "the wait ends with the queue, not on a turn that never comes";
    EXPECT_FALSE(failure);
    EXPECT_EQ(rows(), QStringList{QStringLiteral("1=last")});
}

TEST_F(WriteQueueTest, AFileReplacedForDamageReceivesTheLaterWrites) {
    WriteQueue writes(db_);
    writes.post(insert(1, QStringLiteral("before")));
    drain(writes);
    ASSERT_TRUE(db_->replaceFile(QStringLiteral(".damaged")));
    db_->execute("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT)");
    writes.post(insert(2, QStringLiteral("after")));
    drain(writes);
    EXPECT_EQ(rows(), QStringList{QStringLiteral("2=after")});
}

TEST(WriteQueueInMemory, WritesAtOnceOnTheOwnersConnection) {
    std::shared_ptr<Database> db = Database::openInMemory();
    db->execute("CREATE TABLE t(id INTEGER PRIMARY KEY)");
    WriteQueue writes(db);
    EXPECT_TRUE(writes.isInline());
    writes.post([](Database& w) { w.execute("INSERT INTO t(id) VALUES(7)"); });
    auto q = db->prepare("SELECT count(*) FROM t");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.int64(0), 1);
    q.reset();
    // A failing job undoes itself and is not thrown at the one who handed it, as on the writer.
    EXPECT_NO_THROW(writes.post([](Database& w) {
        w.execute("INSERT INTO t(id) VALUES(8)");
        w.execute("INSERT INTO no_such_table VALUES(1)");
    }));
    auto after = db->prepare("SELECT count(*) FROM t");
    ASSERT_TRUE(after.next());
    EXPECT_EQ(after.int64(0), 1);
    after.reset();
    zt::testing::await(writes.drained());
}

}  // namespace
}  // namespace zt::sqlite
