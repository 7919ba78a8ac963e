#pragma once
// The signed-in user's messages that are written but not yet confirmed by the service, kept across
// restarts and delivered one at a time.
//
// The queue. `entries` is the queue in order; every change stores it (outbox_store.h) and then
// publishes it synchronously through `entriesChanged`. One entry per temporary id. `load` switches
// to an account's stored queue (and merges the legacy store of pending actions into the account that
// owned it); `reset` (sign-out) forgets the queue, leaving the account's store in place for its next
// sign-in. Between `reset` and the next `load` the queue is empty, `enqueue` refuses, and nothing is
// stored or sent.
//
// Delivery. One send in flight at a time; within a chat strictly first in, first out (a waiting
// entry blocks the later ones of its chat); sends of one route at least 600 ms apart. The socket
// route waits for an acknowledgement: with a backup route 3 s, after which the same entry goes by
// HTTP and the socket is probed; without one 10 s, after which the socket is probed (it answers: the
// entry is sent again, and fails with "no_answer" on the third such time-out; it does not: the entry
// waits and the socket reconnects). While the socket is down for 3 s, the backup route takes over
// until the socket is back, acknowledges, or answers a ping. Retryable refusals wait 2, 4, 8, 16
// and then 30 s (800 ms for "rate_limited"); final refusals fail the entry with the service's code.
//
// No message is delivered twice: the temporary id travels with every send as the service's
// idempotency key; an HTTP send that has no answer in 10 s is aborted; whatever settles an entry
// first (socket acknowledgement, echo of the new message, HTTP answer) settles it, and every later
// answer for it is dropped. A message of one account is never sent while another is signed in.
//
// UI thread only; times and timers come from the injected clock.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "core/models/websocket_response.h"
#include "core/services/outbox_entry.h"
#include "core/services/outbox_store.h"
#include "core/services/outbox_transport.h"
#include "libs/async/guard.h"

namespace zt::async {
class Clock;
class Timer;
}  // namespace zt::async

namespace zt::prefs {
class Preferences;
}

namespace zt {

class PendingActionsService;

class OutboxService : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kSpacingMs = 600;
    static constexpr qint64 kAckTimeoutMs = 10000;    // socket route without a backup route
    static constexpr qint64 kNoAckFallbackMs = 3000;  // socket route with a backup route
    static constexpr qint64 kFallbackMs = 3000;       // socket down before the backup route takes over
    static constexpr qint64 kHttpLimitMs = 10000;
    static constexpr qint64 kRateLimitedMs = 800;
    static constexpr qint64 kHttpRateLimitedMs = 1000;  // 429 without "retry-after"
    static constexpr qint64 kRefusedWriteWakeMs = 1000;
    static constexpr int kMaxUnanswered = 3;
    // Sends after which a refusal with a code this client does not know, that the service did not
    // mark retryable, fails the entry. Refusals marked retryable wait and try again for as long as the
    // service marks them so.
    static constexpr int kMaxUnknownRefusalAttempts = 6;

    // How a refusal may be tried again: never; assumed (no flag, not a content refusal: capped for
    // unknown codes); marked (the service said so, or a 5xx told of its own trouble: never capped).
    enum class Retry { never, assumed, marked };
    // The account that owned the legacy store of pending actions, pinned before anyone else signs in.
    static constexpr const char* kLegacyOwnerKey = "pending_actions_owner";

    // `backupRoute` may be null (no MESSAGES_API_URL): the socket alone, with more patience.
    // `pendingActions` may be null (no legacy store).
    OutboxService(std::unique_ptr<OutboxBackupRoute> backupRoute, PendingActionsService* pendingActions,
                  prefs::Preferences& preferences, std::unique_ptr<OutboxTransport> transport,
                  async::Clock& clock, QObject* parent = nullptr);
    ~OutboxService() override;

    // "message_outbox.v1." followed by the user id.
    static QString storageKey(const QString& userId) { return OutboxStore::storageKey(userId); }

    // Remembers "cached_user_id" as the owner of the legacy pending messages, when there are such
    // messages and no owner is pinned yet. Call at start-up, before the first sign-in of the run can
    // change "cached_user_id"; the constructor calls it too.
    static void pinLegacyOwner(prefs::Preferences& preferences, const PendingActionsService& pendingActions);

    // Switches to the user's stored queue; nothing when that user is loaded already. Completes
    // before it returns; never fails (an unreadable store is logged and repaired).
    void load(const QString& userId);
    // Sign-out: forgets the queue and the user and stops every send under way.
    void reset();

    // Appends a new entry (waiting, no attempts) unless its temporary id is queued or was delivered.
    // False, and nothing queued, while no account is loaded: the queue of that moment belongs to
    // nobody and would be replaced by the next `load`, so the caller shows the message as not sent.
    bool enqueue(OutboxEntry entry);
    // The entry waits again with its failure and waits cleared; its attempts stay.
    void retry(const QString& tempId);
    void discard(const QString& tempId);

    QList<OutboxEntry> forChat(const QString& chatId) const;
    std::optional<OutboxEntry> byId(const QString& tempId) const;
    const QList<OutboxEntry>& entries() const { return entries_; }
    const std::optional<QString>& loadedUser() const { return user_; }

    // Delivery state, for the screens' diagnostics and tests.
    bool isBackupOn() const { return backupOn_; }
    const std::optional<QString>& inFlightId() const { return inFlight_; }
    const OutboxStore& store() const { return store_; }

Q_SIGNALS:
    // Every new queue, at once, after it was stored. Listeners may change the queue from here.
    void entriesChanged(const QList<zt::OutboxEntry>& entries);
    // An entry whose first send (attempts 0) starts, over either route.
    void firstSend(const zt::OutboxEntry& entry);

private:
    // Queue (outbox_service.cpp).
    void set(QList<OutboxEntry> list);
    void update(const QString& tempId, const std::function<OutboxEntry(const OutboxEntry&)>& change);
    int indexOf(const QString& tempId) const;
    void resetState();
    QList<OutboxEntry> mergeLegacy(const QString& userId, QSet<QString>& known, QStringList& merged);
    void rememberDelivered(const QString& tempId);

    // Delivery (outbox_delivery.cpp).
    void pump();
    void wakeAt(qint64 atMs);
    void armFallback();
    void startBackup(const QString& reason);
    void endBackup(const QString& reason, bool log = true);
    void sendOverSocket(const OutboxEntry& entry, qint64 now);
    QCoro::Task<> sendOverHttp(OutboxEntry entry);
    void onHttpAnswer(const OutboxEntry& sent, const BackupAnswer& answer);
    void onResponse(const WebSocketResponsePtr& response);
    void onConnectedChanged(bool connected);
    void delivered(const QString& tempId);
    void refused(const QString& tempId, const std::optional<QString>& code, Retry retry,
                 const std::optional<QString>& category, const std::optional<QString>& field);
    QCoro::Task<> onAckTimeout(QString tempId, quint64 serial);
    void onNoAckFallback(const QString& tempId, quint64 serial);
    QCoro::Task<> checkSocket();
    void clearInFlight();
    void dropInFlight();
    bool isInFlight(const QString& tempId, quint64 serial) const;
    void waitAgainOverHttp(const QString& tempId, qint64 waitMs);

    static qint64 backoffMs(int n);

    std::unique_ptr<OutboxBackupRoute> backup_;
    PendingActionsService* pendingActions_;
    prefs::Preferences& preferences_;
    std::unique_ptr<OutboxTransport> transport_;
    async::Clock& clock_;
    OutboxStore store_;

    QList<OutboxEntry> entries_;
    std::optional<QString> user_;
    // Temporary ids delivered since the last load, newest last (an echo of one never queues it again).
    std::deque<QString> deliveredOrder_;
    QSet<QString> delivered_;

    std::optional<QString> inFlight_;
    bool inFlightHttp_ = false;
    quint64 sendSerial_ = 0;  // identifies the send in flight; answers of older sends are dropped
    std::unique_ptr<async::Timer> ackTimer_;
    std::unique_ptr<async::Timer> wakeTimer_;
    std::unique_ptr<async::Timer> fallbackTimer_;
    std::optional<qint64> lastSocketSend_;
    std::optional<qint64> lastHttpSend_;
    std::optional<qint64> httpNotBefore_;
    bool backupOn_ = false;
    int httpFailures_ = 0;
    int socketGeneration_ = 0;
    int sentByHttp_ = 0;
    // Ends every coroutine of the signed-in period at sign-out.
    async::Lifetime session_;
};

}  // namespace zt
