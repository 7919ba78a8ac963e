#pragma once
// Writes of one database made on a thread of their own, in the order they were handed over, so that
// a slow disk (a checkpoint, a write the system holds back while it flushes) never stops the thread
// that hands them.
//
//     auto writes = std::make_shared<sqlite::WriteQueue>(db);  // db: the connection the owner reads
//     writes->post([rows = std::move(rows)](sqlite::Database& w) { ... write rows to w ... });
//     co_await writes->drained();  // every write handed before is in the file: read now
//
// A job takes values in: it holds copies of what it writes, touches nothing of its owner and is given
// the connection to write to. The jobs handed in one turn of the event loop go to the writer together
// and commit in one transaction, each inside a savepoint of its own, so a job that throws undoes only
// its own writes (it is logged and the others stay). The writer opens a connection of its own to the
// database's file, with the same options, and opens it again after a failure, so a file put in place
// of a damaged one is what later jobs write.
//
// A database in memory cannot be reached from a second connection: its jobs run at once, inside
// post(), on the owner's connection, as plain writes would.
//
// drained() completes on a later turn of the UI thread (at once when nothing is in flight). The
// destructor waits until every handed job has run and then ends the waits of drained(). Those readers
// resume inside the destructor, most often inside their owner's own (the queue goes with the last
// cache holding it): a reader checks that its owner is still there before it goes on. UI thread only
// (the writer's thread excepted).

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <vector>

namespace zt::async {
template <typename T>
class Completer;
class Lifetime;
}  // namespace zt::async

namespace zt::sqlite {

class Database;

class WriteQueue : public QObject {
public:
    using Job = std::function<void(Database&)>;

    explicit WriteQueue(std::shared_ptr<Database> db, QObject* parent = nullptr);
    ~WriteQueue() override;

    // Runs `job` after every job handed before it, inside a write transaction.
    void post(Job job);
    // Completes once every job handed before the call has run (committed or failed).
    QCoro::Task<void> drained();
    // drained() for a reader whose owner holds `owner`: a wait that ends after the owner went (inside
    // its destructor, when it held the queue's last reference, or later, when others keep the queue)
    // ends with OwnerGone instead of resuming the reader into what is gone.
    QCoro::Task<void> drainedFor(const async::Lifetime& owner);
    // Whether jobs run inside post() (a database in memory).
    bool isInline() const { return !writer_; }

private:
    struct Writer;
    void handOver();
    void finished(quint64 batch);

    std::shared_ptr<Database> db_;
    std::shared_ptr<Writer> writer_;  // the writer thread's connection; null for a database in memory
    QThreadPool pool_;                // one thread: batches run in the order they were handed
    std::vector<Job> pending_;        // handed this turn, not yet given to the writer
    quint64 handed_ = 0;              // batches given to the writer
    quint64 done_ = 0;                // batches the writer finished
    std::vector<std::shared_ptr<async::Completer<void>>> waiters_;
};

}  // namespace zt::sqlite
