#pragma once
// A small crash-report client: one process-wide hub with a scope (tags, breadcrumbs), an event
// filter run before every send, and an outgoing queue that keeps envelopes through a lost
// connection. Until `start` succeeds every call is a cheap no-op, so callers never check first.
//
// The client captures only what it is handed (captureException, captureMessage, captureEvent) and
// app hangs. It never attaches screenshots or view hierarchies and sends no personal data: no
// user, no host name, no IP address.

#include <QDateTime>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "libs/crash_reporting/dsn.h"
#include "libs/crash_reporting/event.h"
#include "libs/crash_reporting/transport.h"

namespace zt::crash_reporting {

Q_DECLARE_LOGGING_CATEGORY(lcCrashReporting)

// Returns the event to send (possibly changed) or nothing to drop it.
using BeforeSend = std::function<std::optional<Event>(Event event, const Hint& hint)>;

struct Options {
    QString dsn;
    QString environment;  // sent as given; empty sends none
    QString release;
    // An event loop that does not turn for this long is reported as an app hang; 0 turns the
    // watch off.
    int appHangTimeoutMs = 0;
    int maxBreadcrumbs = 100;
    // Envelopes kept while the ingest service cannot be reached; the oldest goes first.
    int maxQueuedEnvelopes = 30;
    int retryIntervalMs = 60000;
    // Prints the client's own diagnostics (send outcomes) as info lines instead of debug lines.
    bool debug = false;
    // Adds the capturing call's stack to events that carry no stack of their own.
    bool attachStacktrace = false;
    BeforeSend beforeSend;
    // The clock of event and breadcrumb times; the system clock when unset.
    std::function<QDateTime()> now;
};

class CrashReporter : public QObject {
    Q_OBJECT

public:
    explicit CrashReporter(QObject* parent = nullptr);
    ~CrashReporter() override;

    // The process-wide hub. It stays disabled until `start`.
    static CrashReporter& instance();

    // Starts reporting. Answers false and stays disabled when the DSN is empty or malformed.
    // Without a transport the events are posted over HTTP to the DSN's envelope address.
    bool start(Options options, std::unique_ptr<Transport> transport = nullptr);
    // Stops capturing; queued envelopes are dropped.
    void close();
    bool isEnabled() const { return enabled_; }
    const Options& options() const { return options_; }

    void setTag(const QString& key, const QString& value);
    void removeTag(const QString& key);
    Tags tags() const { return tags_; }

    // Kept in a ring of `maxBreadcrumbs` and attached to every later event; ignored while disabled.
    void addBreadcrumb(Breadcrumb crumb);
    QList<Breadcrumb> breadcrumbs() const;

    // Fills ids, time, environment, release, scope tags and breadcrumbs, runs the filter and
    // queues the event. Answers the event id, or "" when disabled or the filter dropped it.
    QString captureEvent(Event event, const Hint& hint = {});
    // An event for a thrown object: its type and text become the exception entry.
    QString captureException(const std::exception_ptr& thrown, const Tags& tags = {},
                             Level level = Level::error);
    QString captureMessage(const QString& message, Level level = Level::info, const Tags& tags = {});

    // Envelopes not delivered yet (being sent or waiting for a retry).
    int pendingEnvelopes() const { return static_cast<int>(queue_.size()); }

Q_SIGNALS:
    // After each send attempt; `delivered` is false when the envelope was refused or kept for a retry.
    void sendFinished(const QString& eventId, bool delivered);
    void eventDropped(const QString& eventId);

private:
    struct Queued {
        QString eventId;
        QByteArray envelope;
    };

    QDateTime now() const;
    void pump();
    QCoro::Task<void> drain();
    void onHangTick();

    Options options_;
    std::optional<Dsn> dsn_;
    std::unique_ptr<Transport> transport_;
    bool enabled_ = false;
    bool draining_ = false;
    Tags tags_;
    std::deque<Breadcrumb> breadcrumbs_;
    std::deque<Queued> queue_;
    QTimer retryTimer_;
    QTimer hangTimer_;
    QElapsedTimer sinceTick_;
    quint64 generation_ = 0;
};

// Demangled type name of a thrown object ("std::runtime_error"); "unknown" for a non-exception.
QString throwableTypeName(const std::exception_ptr& thrown);

}  // namespace zt::crash_reporting
