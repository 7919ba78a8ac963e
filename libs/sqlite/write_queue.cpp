#include "libs/sqlite/write_queue.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <utility>

#include "libs/async/guard.h"
#include "libs/async/shared_result.h"
#include "libs/async/ui_thread.h"
#include "libs/sqlite/database.h"

namespace zt::sqlite {

namespace {

Q_LOGGING_CATEGORY(lcWrites, "zt.sqlite.writes")

}  // namespace

// Lives on the writer's thread: only the pool's one thread uses it, one batch at a time.
struct WriteQueue::Writer {
    QString path;
    OpenOptions options;
    std::unique_ptr<Database> db;
    int generation = 0;  // of the owner's file that `db` writes

    void run(const std::vector<Job>& jobs, int fileGeneration) {
        try {
            if (db && generation != fileGeneration) {
                db.reset();  // the file was replaced: write the new one
            }
            if (!db) {
                db = Database::open(path, options);
                generation = fileGeneration;
            }
            inTransaction(*db, [&] {
                for (const Job& job : jobs) {
                    try {
                        inTransaction(*db, [&] { job(*db); });
                    } catch (const std::exception& e) {
                        qCDebug(lcWrites).noquote() << "A write failed: " + QString::fromUtf8(e.what());
                    }
                }
            });
        } catch (const std::exception& e) {
            qCWarning(lcWrites).noquote() << "Writes of a turn failed: " + QString::fromUtf8(e.what());
            db.reset();
        }
    }
};

WriteQueue::WriteQueue(std::shared_ptr<Database> db, QObject* parent) : QObject(parent), db_(std::move(db)) {
    if (!db_->path().isEmpty()) {
        writer_ = std::make_shared<Writer>();
        writer_->path = db_->path();
        writer_->options = db_->options();
        writer_->generation = db_->fileGeneration();
        pool_.setMaxThreadCount(1);
        pool_.setExpiryTimeout(-1);
    }
}

WriteQueue::~WriteQueue() {
    handOver();
    pool_.waitForDone();
    // Every job handed is in the file now, so the reads waiting for them go on, here: their report
    // from the writer was posted to this queue and goes with it.
    finished(handed_);
}

void WriteQueue::post(Job job) {
    if (!writer_ || db_->path().isEmpty()) {
        // In memory (from the start, or since a damaged file could not be replaced). As on the writer,
        // a job that throws undoes its own writes and is logged; the caller handed it and goes on.
        try {
            inTransaction(*db_, [&] { job(*db_); });
        } catch (const std::exception& e) {
            qCDebug(lcWrites).noquote() << "A write failed: " + QString::fromUtf8(e.what());
        }
        return;
    }
    pending_.push_back(std::move(job));
    if (pending_.size() == 1) {
        QTimer::singleShot(0, this, [this] { handOver(); });
    }
}

void WriteQueue::handOver() {
    if (pending_.empty()) {
        return;
    }
    const quint64 batch = ++handed_;
    QPointer<WriteQueue> self(this);
    pool_.start([writer = writer_, jobs = std::exchange(pending_, {}), batch, self,
                 generation = db_->fileGeneration()] {
        writer->run(jobs, generation);
        // The destructor waits for this task, so `self` outlives the call.
        async::postToUiThread(self.data(), [self, batch] {
            if (self) {
                self->finished(batch);
            }
        });
    });
}

void WriteQueue::finished(quint64 batch) {
    done_ = std::max(done_, batch);
    for (const auto& waiter : std::exchange(waiters_, {})) {
        waiter->complete();
    }
}

QCoro::Task<void> WriteQueue::drainedFor(const async::Lifetime& owner) {
    return async::guarded(async::Guard(owner.token()), drained());
}

QCoro::Task<void> WriteQueue::drained() {
    if (!writer_) {
        co_return;
    }
    handOver();
    const quint64 target = handed_;
    QPointer<WriteQueue> self(this);
    while (self && self->done_ < target) {
        // Only the queue holds the completer: were this frame to hold it too, a completer the queue
        // dropped without completing would keep this wait (and its callers' frames) for ever.
        const async::SharedResult<void> result =
            self->waiters_.emplace_back(std::make_shared<async::Completer<void>>())->result();
        co_await result;
    }
}

}  // namespace zt::sqlite
