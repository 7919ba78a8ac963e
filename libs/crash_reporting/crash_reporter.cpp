/*
 * Collects events, completes them from the shared scope, filters them and delivers them one at a
 * time. A capture ends in captureEvent, which queues a finished envelope and calls pump; pump
 * starts the drain coroutine unless one is already running. A retry leaves the envelope at the
 * head and arms a timer that calls pump again. The generation counter tells a suspended drain that
 * the reporter was closed or restarted meanwhile. Nothing here takes a lock, so calls belong on
 * the thread that runs the object's timers.
 */
#include "libs/crash_reporting/crash_reporter.h"

#include <cxxabi.h>

#include <QLoggingCategory>
#include <QPointer>
#include <QSysInfo>
#include <QUuid>
#include <cstdlib>
#include <typeinfo>

#include "libs/crash_reporting/envelope.h"
#include "libs/crash_reporting/stack_capture.h"

namespace zt::crash_reporting {

Q_LOGGING_CATEGORY(lcCrashReporting, "zt.crash_reporting")

namespace {

QJsonObject osContext() {
    return QJsonObject{
        {QStringLiteral("os"), QJsonObject{{QStringLiteral("name"), QSysInfo::productType()},
                                           {QStringLiteral("version"), QSysInfo::productVersion()},
                                           {QStringLiteral("kernel_version"), QSysInfo::kernelVersion()}}}};
}

}  // namespace

// The demangler allocates its result with malloc, hence the free, which accepts null. If it fails,
// the raw name is returned.
QString demangle(const char* name) {
    int status = 0;
    char* plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    QString result = QString::fromLatin1(status == 0 && plain ? plain : name);
    std::free(plain);
    return result;
}

QString throwableTypeName(const std::exception_ptr& thrown) {
    if (!thrown) {
        return QStringLiteral("unknown");
    }
    // An exception_ptr can be inspected only by rethrowing it. typeid on the caught reference
    // gives the dynamic type; a thrown int, for example, ends as "unknown".
    try {
        std::rethrow_exception(thrown);
    } catch (const std::exception& e) {
        return demangle(typeid(e).name());
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

CrashReporter::CrashReporter(QObject* parent) : QObject(parent) {
    retryTimer_.setSingleShot(true);
    connect(&retryTimer_, &QTimer::timeout, this, &CrashReporter::pump);
    connect(&hangTimer_, &QTimer::timeout, this, &CrashReporter::onHangTick);
}

CrashReporter::~CrashReporter() = default;

CrashReporter& CrashReporter::instance() {
    // Never deleted, so code that runs during static destruction can still call it.
    static CrashReporter* hub = new CrashReporter();  // lives as long as the process
    return *hub;
}

bool CrashReporter::start(Options options, std::unique_ptr<Transport> transport) {
    // Comes before the DSN is checked, so a failed start also stops a reporter that was running
    // and drops its queue and scope.
    close();
    dsn_ = Dsn::parse(options.dsn);
    if (!dsn_) {
        if (!options.dsn.trimmed().isEmpty()) {
            // The DSN itself is not printed: it is configuration, and the line goes to logs.
            qCWarning(lcCrashReporting) << "crash reporting not started: the DSN is malformed";
        }
        return false;
    }
    options_ = std::move(options);
    transport_ = transport ? std::move(transport) : std::make_unique<HttpTransport>(*dsn_);
    enabled_ = true;
    if (options_.appHangTimeoutMs > 0) {
        // Looks four times per time-out, within 20 to 250 ms: a time-out of 400 gives 100, 2000
        // gives 250 and 40 gives 20.
        hangTimer_.start(std::max(20, std::min(250, options_.appHangTimeoutMs / 4)));
        sinceTick_.start();
    }
    return true;
}

void CrashReporter::close() {
    enabled_ = false;
    // A drain waiting for its send compares this on waking and leaves without touching the new
    // state. That is why draining_ can be cleared below, letting the next start send at once.
    ++generation_;
    hangTimer_.stop();
    retryTimer_.stop();
    queue_.clear();
    breadcrumbs_.clear();
    tags_.clear();
    draining_ = false;
    transport_.reset();
    dsn_.reset();
}

QDateTime CrashReporter::now() const {
    return options_.now ? options_.now() : QDateTime::currentDateTimeUtc();
}

void CrashReporter::setTag(const QString& key, const QString& value) {
    // Tags set while disabled are lost, and close clears the rest, so the scope has to be filled
    // after each start.
    if (enabled_) {
        tags_.insert(key, value);
    }
}

void CrashReporter::removeTag(const QString& key) {
    tags_.remove(key);
}

void CrashReporter::addBreadcrumb(Breadcrumb crumb) {
    if (!enabled_ || options_.maxBreadcrumbs <= 0) {
        return;
    }
    if (!crumb.timestamp.isValid()) {
        crumb.timestamp = now();
    }
    breadcrumbs_.push_back(std::move(crumb));
    while (static_cast<int>(breadcrumbs_.size()) > options_.maxBreadcrumbs) {
        breadcrumbs_.pop_front();
    }
}

QList<Breadcrumb> CrashReporter::breadcrumbs() const {
    return {breadcrumbs_.begin(), breadcrumbs_.end()};
}

QString CrashReporter::captureEvent(Event event, const Hint& hint) {
    if (!enabled_) {
        return {};
    }
    // Always a new id, replacing whatever the caller put there.
    event.eventId = QUuid::createUuid().toString(QUuid::Id128);
    if (!event.timestamp.isValid()) {
        event.timestamp = now();
    }
    if (event.environment.isEmpty()) {
        event.environment = options_.environment;
    }
    if (event.release.isEmpty()) {
        event.release = options_.release;
    }
    // Tags on the event win over scope tags with the same key.
    for (auto it = tags_.cbegin(); it != tags_.cend(); ++it) {
        if (!event.tags.contains(it.key())) {
            event.tags.insert(it.key(), it.value());
        }
    }
    if (event.breadcrumbs.isEmpty()) {
        event.breadcrumbs = breadcrumbs();
    }
    if (!event.contexts.contains(QStringLiteral("os"))) {
        const QJsonObject os = osContext();
        event.contexts.insert(QStringLiteral("os"), os.value(QStringLiteral("os")));
    }
    const QString id = event.eventId;
    if (options_.beforeSend) {
        std::optional<Event> kept = options_.beforeSend(std::move(event), hint);
        if (!kept) {
            qCDebug(lcCrashReporting) << "event dropped by the filter" << id;
            Q_EMIT eventDropped(id);
            return {};
        }
        event = std::move(*kept);
        // The filter may return a different event; restoring the id keeps the envelope in step
        // with the value returned and signalled.
        event.eventId = id;
    }
    queue_.push_back(Queued{id, makeEnvelope(event, now())});
    // The limit is at least 1, even if set to 0. With a limit of 2, A being sent and B waiting,
    // adding C drops B.
    while (static_cast<int>(queue_.size()) > std::max(1, options_.maxQueuedEnvelopes)) {
        // The send in flight is always the head; never drop it from under the sender.
        const auto victim = draining_ && queue_.size() > 1 ? queue_.begin() + 1 : queue_.begin();
        qCWarning(lcCrashReporting) << "crash report queue full, dropping" << victim->eventId;
        queue_.erase(victim);
    }
    pump();
    return id;
}

QString CrashReporter::captureException(const std::exception_ptr& thrown, const Tags& tags, Level level) {
    if (!enabled_) {
        return {};
    }
    Event event;
    event.level = level;
    event.tags = tags;
    event.throwable = thrown;
    ExceptionEntry entry{throwableTypeName(thrown), describeThrowable(thrown), {}};
    if (options_.attachStacktrace) {
        // Taken at capture, so the frames lead to the reporting call and not to the place of the
        // throw.
        entry.frames = currentStack(1);
    }
    event.exceptions.append(entry);
    return captureEvent(std::move(event));
}

QString CrashReporter::captureMessage(const QString& message, Level level, const Tags& tags) {
    if (!enabled_) {
        return {};
    }
    Event event;
    event.level = level;
    event.message = message;
    event.tags = tags;
    if (options_.attachStacktrace) {
        // Frames live in an exception entry, so a message needs one to carry its stack.
        event.exceptions.append(ExceptionEntry{QStringLiteral("Message"), message, currentStack(1)});
    }
    return captureEvent(std::move(event));
}

void CrashReporter::pump() {
    // Called after each capture and by the retry timer. A new capture therefore ends a retry wait
    // early and sends the head again at once.
    if (!enabled_ || draining_ || queue_.empty()) {
        return;
    }
    retryTimer_.stop();
    // Set before drain is called, because the coroutine starts running immediately and a nested
    // pump must not start a second one.
    draining_ = true;
    drain();
}

QCoro::Task<void> CrashReporter::drain() {
    QPointer<CrashReporter> self(this);
    const quint64 generation = generation_;
    while (!queue_.empty()) {
        // A copy, since close may clear the queue during the send and a reference would dangle.
        const Queued head = queue_.front();
        const SendResult result = co_await transport_->send(head.envelope);
        if (!self || generation_ != generation) {
            co_return;  // closed or restarted while sending: the queue is not ours any more
        }
        if (result.outcome == SendResult::Outcome::retry) {
            if (options_.debug) {
                qCInfo(lcCrashReporting) << "crash report kept for a retry, status" << result.status;
            }
            // The head stays queued and everything behind it waits too, which keeps the order.
            // State and timer are settled before the signal, because a slot may call back in or
            // delete the reporter.
            draining_ = false;
            retryTimer_.start(std::max(1, options_.retryIntervalMs));
            Q_EMIT sendFinished(head.eventId, false);
            co_return;
        }
        // Delivered and refused envelopes both leave the queue; a refused one is not tried again.
        if (!queue_.empty() && queue_.front().eventId == head.eventId) {
            queue_.pop_front();
        }
        const bool delivered = result.outcome == SendResult::Outcome::delivered;
        if (options_.debug) {
            qCInfo(lcCrashReporting) << "crash report" << head.eventId << (delivered ? "sent" : "refused")
                                     << "status" << result.status;
        } else if (!delivered) {
            qCWarning(lcCrashReporting) << "crash report refused, status" << result.status;
        }
        Q_EMIT sendFinished(head.eventId, delivered);
        // A slot may have closed, restarted or deleted the reporter, so this is checked before the
        // loop reads the queue again.
        if (!self || generation_ != generation) {
            co_return;
        }
    }
    draining_ = false;
}

void CrashReporter::onHangTick() {
    const qint64 gap = sinceTick_.restart();
    // Healthy ticks are already one interval apart, so the interval is added: with a time-out of
    // 2000 and ticks of 250, only a gap of 2250 or more counts. The tick runs once the loop turns
    // again, so a hang is reported after it ends and without a stack, the blocking code having
    // returned.
    const qint64 limit = static_cast<qint64>(options_.appHangTimeoutMs) + hangTimer_.interval();
    if (gap < limit) {
        return;
    }
    Event event;
    event.level = Level::error;
    event.exceptions.append(
        ExceptionEntry{QStringLiteral("App Hanging"),
                       QStringLiteral("App hanging for at least %1 ms.").arg(options_.appHangTimeoutMs),
                       {}});
    captureEvent(std::move(event));
}

}  // namespace zt::crash_reporting
