// The delivery half of the outbox: the pump, the socket and HTTP routes, acknowledgements, refusals,
// time limits and the backup route's switching.

#include <QJsonArray>
#include <algorithm>
#include <typeinfo>

#include "core/analytics/analytics.h"
#include "core/errors/app_exception.h"
#include "core/services/outbox_service.h"
#include "core/services/transport_log.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/async/shared_result.h"
#include "libs/async/timeout.h"
#include "libs/crash_reporting/crash_reporter.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// A refusal with one of these codes ends the message at once, unless the service's own flag says
// it may be retried.
bool isContentRefusalCode(const QString& code) {
    return code == "listing_needs_18_plus"_L1 || code == "listing_not_allowed"_L1 ||
           code == "content_not_allowed"_L1;
}

// Codes whose meaning this client knows; a refusal with any other code that the service did not mark
// retryable is given up after a few sends instead of blocking its chat for good.
bool isKnownRefusalCode(const QString& code) {
    return code == "rate_limited"_L1 || isContentRefusalCode(code);
}

// How a refusal may be retried, from the service's flag (when it sent one) and the code.
OutboxService::Retry retryOf(std::optional<bool> flag, const std::optional<QString>& code) {
    // The service's flag outranks the code. Without a flag, a missing or unfamiliar code gives
    // assumed, which refused() limits by the number of attempts.
    if (flag) {
        return *flag ? OutboxService::Retry::marked : OutboxService::Retry::never;
    }
    return code && isContentRefusalCode(*code) ? OutboxService::Retry::never : OutboxService::Retry::assumed;
}

void breadcrumb(const QString& message, const QJsonObject& data) {
    crash_reporting::Breadcrumb crumb;
    crumb.category = u"outbox"_s;
    crumb.message = message;
    crumb.data = data;
    crash_reporting::CrashReporter::instance().addBreadcrumb(crumb);
}

// Rounds down: 2500 ms is shown as "2s".
QString wholeSeconds(qint64 ms) {
    return QString::number(ms / 1000) + u"s"_s;
}

QString failureTypeOf(const std::exception& failure) {
    if (const auto* own = dynamic_cast<const Exception*>(&failure)) {
        return own->typeName();
    }
    return QString::fromLatin1(typeid(failure).name());
}

}  // namespace

// Gives 2, 4, 8 and 16 seconds for n from 1 to 4, and 30 seconds from 5 on, where 32 is cut to the
// cap. The clamp also keeps the shift in range for zero, negative or large n.
qint64 OutboxService::backoffMs(int n) {
    const int k = std::clamp(n, 1, 5);
    return std::min<qint64>(qint64(1) << k, 30) * 1000;
}

// ---- The pump ----

void OutboxService::pump() {
    // Each call starts at most one send or sets a timer for the next try. The old wake-up is
    // dropped first because the state is judged afresh. While a send is in flight nothing else
    // starts, so code that settles a send has to see to it that the pump runs again.
    wakeTimer_->cancel();
    if (!user_ || inFlight_) {
        return;
    }
    const bool useHttp = backupOn_ && backup_;
    if (!useHttp && !transport_->isConnected()) {
        if (backup_ && std::any_of(entries_.begin(), entries_.end(),
                                   [](const OutboxEntry& e) { return e.state == OutboxState::waiting; })) {
            armFallback();
        }
        return;
    }
    const qint64 now = clock_.nowMs();
    const OutboxEntry* chosen = nullptr;
    std::optional<qint64> earliest;
    QSet<QString> chatsWaiting;
    // Keeps the order within a chat: only its first waiting entry may go, and later ones are held
    // back even when they are due. With A1 due in 4 s, and A2 and B1 ready, B1 is sent and A2
    // stays behind A1. Failed entries are passed over and hold nobody back.
    for (const OutboxEntry& entry : entries_) {
        if (entry.state != OutboxState::waiting) {
            continue;
        }
        const bool blocked = chatsWaiting.contains(entry.chatId);
        chatsWaiting.insert(entry.chatId);
        if (blocked) {
            continue;
        }
        if (!entry.retryAfter || entry.retryAfter->toMSecsSinceEpoch() <= now) {
            chosen = &entry;
            break;
        }
        const qint64 due = entry.retryAfter->toMSecsSinceEpoch();
        if (!earliest || due < *earliest) {
            earliest = due;
        }
    }
    if (!chosen) {
        if (earliest) {
            wakeAt(*earliest);
        }
        return;
    }
    const OutboxEntry entry = *chosen;  // the list changes below
    if (useHttp) {
        // The send has to respect both the spacing since the last HTTP send and the pause set for
        // the whole route, so the later of the two times counts.
        std::optional<qint64> notBefore;
        if (lastHttpSend_) {
            notBefore = *lastHttpSend_ + kSpacingMs;
        }
        if (httpNotBefore_ && (!notBefore || *httpNotBefore_ > *notBefore)) {
            notBefore = httpNotBefore_;
        }
        if (!notBefore || *notBefore <= now) {
            // The coroutine runs at once up to its first wait and sets inFlight_ before that, so a
            // further pump cannot start a second send.
            async::detach(sendOverHttp(entry), u"Outbox"_s);
        } else {
            wakeAt(*notBefore);
        }
        return;
    }
    if (lastSocketSend_ && now - *lastSocketSend_ < kSpacingMs) {
        wakeAt(*lastSocketSend_ + kSpacingMs);
        return;
    }
    sendOverSocket(entry, now);
}

void OutboxService::wakeAt(qint64 atMs) {
    // A time already past becomes a delay of zero, not a negative one.
    wakeTimer_->startSingleShot(std::max<qint64>(0, atMs - clock_.nowMs()));
}

void OutboxService::armFallback() {
    // A running timer is left alone; restarting it on each pump would keep pushing the switch to
    // the backup route back.
    if (!fallbackTimer_->isActive()) {
        fallbackTimer_->startSingleShot(kFallbackMs);
    }
}

void OutboxService::startBackup(const QString& reason) {
    // A repeated start must not reset sentByHttp_, which endBackup reports. The caller has to run
    // the pump afterwards.
    if (backupOn_) {
        return;
    }
    backupOn_ = true;
    sentByHttp_ = 0;
    const auto n = std::count_if(entries_.begin(), entries_.end(),
                                 [](const OutboxEntry& e) { return e.state != OutboxState::failed; });
    qCDebug(lcTransport).noquote()
        << u"[Outbox] backup route on (%1): %2 message(s) by HTTP"_s.arg(reason).arg(qint64(n));
    breadcrumb(u"backup route on"_s, {{"reason"_L1, reason}, {"waiting"_L1, qint64(n)}});
}

void OutboxService::endBackup(const QString& reason, bool log) {
    if (!backupOn_) {
        return;
    }
    // Only the choice of route for later sends changes. A send already in flight over HTTP keeps
    // inFlight_ and holds the socket route back until it is settled.
    backupOn_ = false;
    if (!log) {
        return;
    }
    qCDebug(lcTransport).noquote()
        << u"[Outbox] backup route off (%1): %2 sent by HTTP; the next message tries the socket"_s.arg(reason)
               .arg(sentByHttp_);
    breadcrumb(u"backup route off"_s, {{"reason"_L1, reason}, {"sent"_L1, sentByHttp_}});
}

// ---- The socket route ----

void OutboxService::sendOverSocket(const OutboxEntry& entry, qint64 now) {
    if (!transport_->send(entry)) {
        // The socket reads connected but took nothing: no change of its state may come to wake us.
        if (transport_->isConnected()) {
            wakeAt(now + kRefusedWriteWakeMs);
        }
        return;
    }
    lastSocketSend_ = now;
    // entry is the copy from before the count goes up, so retries on either route arrive here with
    // at least 1 and do not emit the signal again.
    if (entry.attempts == 0) {
        Q_EMIT firstSend(entry);
    }
    inFlight_ = entry.tempId;
    inFlightHttp_ = false;
    // The serial tells this send from a later one of the same message, so a late timer or probe
    // result for an old send has no effect.
    const quint64 serial = ++sendSerial_;
    update(entry.tempId, [](const OutboxEntry& e) {
        OutboxEntry::Changes c;
        c.attempts = e.attempts + 1;
        c.clearRetryAfter = true;
        return e.copyWith(OutboxState::sending, c);
    });
    const QString id = entry.tempId;
    // With a backup route a missing ack leads to a switch to HTTP. Without one, the socket is
    // probed and the message waits for another try on it.
    if (backup_) {
        ackTimer_->setCallback([this, id, serial] { onNoAckFallback(id, serial); });
        ackTimer_->startSingleShot(kNoAckFallbackMs);
    } else {
        ackTimer_->setCallback([this, id, serial] { async::detach(onAckTimeout(id, serial), u"Outbox"_s); });
        ackTimer_->startSingleShot(kAckTimeoutMs);
    }
}

bool OutboxService::isInFlight(const QString& tempId, quint64 serial) const {
    return inFlight_ == tempId && sendSerial_ == serial;
}

// Leaves the entry's own state alone. The caller must also move it out of sending or remove it,
// since the pump picks only waiting entries and would pass it by.
void OutboxService::clearInFlight() {
    inFlight_.reset();
    inFlightHttp_ = false;
    ackTimer_->cancel();
}

// The attempt stays counted, but unanswered does not go up, because the connection was lost rather
// than the message ignored.
void OutboxService::dropInFlight() {
    if (!inFlight_ || inFlightHttp_) {
        return;
    }
    const QString id = *inFlight_;
    clearInFlight();
    update(id, [](const OutboxEntry& e) { return e.copyWith(OutboxState::waiting); });
}

QCoro::Task<> OutboxService::onAckTimeout(QString tempId, quint64 serial) {
    if (!isInFlight(tempId, serial)) {
        co_return;
    }
    // Taken before the wait and tested after it: an ack, a sign-out or a newer send may come while
    // the probe runs.
    const async::Guard guard(this, session_.token());
    qCDebug(lcTransport).noquote() << u"[Outbox] no ack for "_s + tempId +
                                          u" in %1s"_s.arg(kAckTimeoutMs / 1000);
    // The probe decides who is to blame. A live socket counts the silence against the message; a
    // dead one is reconnected and the message keeps its count.
    const bool alive = co_await transport_->probe();
    if (!guard || !isInFlight(tempId, serial)) {
        co_return;
    }
    clearInFlight();
    const int i = indexOf(tempId);
    if (i < 0) {
        co_return;
    }
    if (alive) {
        const int n = entries_[i].unanswered + 1;
        // The entry fails when this silence brings the count up to kMaxUnanswered; below that it
        // returns to waiting.
        if (n < kMaxUnanswered) {
            update(tempId, [n](const OutboxEntry& e) {
                OutboxEntry::Changes c;
                c.unanswered = n;
                return e.copyWith(OutboxState::waiting, c);
            });
        } else {
            qCDebug(lcTransport).noquote()
                << u"[Outbox] "_s + tempId + u" unanswered %1 times: failed"_s.arg(n);
            update(tempId, [n](const OutboxEntry& e) {
                OutboxEntry::Changes c;
                c.unanswered = n;
                c.clearFailure = true;
                OutboxEntry f = e.copyWith(OutboxState::failed, c);
                f.failure = u"no_answer"_s;
                return f;
            });
        }
        pump();
        co_return;
    }
    update(tempId, [](const OutboxEntry& e) { return e.copyWith(OutboxState::waiting); });
    // The pump runs again when the socket is back.
    transport_->reconnectNow(u"no ack for a message"_s);
}

void OutboxService::onNoAckFallback(const QString& tempId, quint64 serial) {
    if (!isInFlight(tempId, serial) || inFlightHttp_) {
        return;
    }
    qCDebug(lcTransport).noquote() << u"[Outbox] no ack for "_s + tempId +
                                          u" in %1s"_s.arg(kNoAckFallbackMs / 1000);
    // The entry must be free and waiting again before the pump below runs, which then can choose
    // it for the HTTP route under the same tempId.
    clearInFlight();
    update(tempId, [](const OutboxEntry& e) { return e.copyWith(OutboxState::waiting); });
    startBackup(u"no ack"_s);
    async::detach(checkSocket(), u"Outbox"_s);
    pump();
}

QCoro::Task<> OutboxService::checkSocket() {
    const async::Guard guard(this, session_.token());
    // If the socket was replaced during the probe, the result speaks of the old one. Acting on it
    // could reconnect a socket that has only just come up.
    const int generation = socketGeneration_;
    const bool alive = co_await transport_->probe();
    if (!guard || generation != socketGeneration_ || !backupOn_ || !user_) {
        co_return;
    }
    // The backup ends even if the message is just going out by HTTP; that send finishes, and the
    // next one uses the socket.
    if (alive) {
        endBackup(u"the socket answers a ping"_s);
        pump();
    } else {
        transport_->reconnectNow(u"no ack for a message"_s);
    }
}

void OutboxService::onConnectedChanged(bool connected) {
    if (connected) {
        ++socketGeneration_;
        fallbackTimer_->cancel();
        endBackup(u"a new socket"_s);
    } else {
        // The spacing does not carry over to a new socket, so its first message need not wait for
        // it.
        lastSocketSend_.reset();
        // A send in flight over HTTP is left to finish.
        dropInFlight();
    }
    // Needed on a loss too: with messages waiting and a backup available, the pump then starts the
    // fallback timer.
    pump();
}

// ---- The HTTP route ----

QCoro::Task<> OutboxService::sendOverHttp(OutboxEntry entry) {
    const async::Guard guard(this, session_.token());
    const QString id = entry.tempId;
    inFlight_ = id;
    inFlightHttp_ = true;
    const quint64 serial = ++sendSerial_;
    lastHttpSend_ = clock_.nowMs();
    ++sentByHttp_;
    if (entry.attempts == 0) {
        Q_EMIT firstSend(entry);
    }
    update(id, [](const OutboxEntry& e) {
        OutboxEntry::Changes c;
        c.attempts = e.attempts + 1;
        c.clearRetryAfter = true;
        return e.copyWith(OutboxState::sending, c);
    });
    qCDebug(lcTransport).noquote() << u"[Outbox] "_s + id +
                                          u" by HTTP (attempt %1)"_s.arg(entry.attempts + 1);

    std::optional<BackupAnswer> answer;
    QString noAnswer;
    try {
        const async::SharedResult<BackupAnswer> pending = async::shared(backup_->send(entry));
        // An empty result means that the time limit passed. Exceptions are turned into a name for
        // the log below, and both cases count as no answer.
        answer = co_await async::waitAtMost(clock_, kHttpLimitMs, pending);
        if (!answer) {
            noAnswer = u"TimeoutException"_s;
            // Checked first, because after this send has been settled the abort could hit the
            // transfer of a newer one.
            if (guard && isInFlight(id, serial)) {
                // Its transfer stops here; a late answer can no longer arrive for it.
                backup_->abortSend();
            }
        }
    } catch (const std::exception& failure) {
        noAnswer = failureTypeOf(failure);
    } catch (...) {
        noAnswer = u"unknown"_s;
    }
    if (!guard || !isInFlight(id, serial) || !inFlightHttp_) {
        // Discarded, settled by the socket, or signed out meanwhile: the answer is dropped.
        co_return;
    }
    clearInFlight();
    if (!answer) {
        // Counts failures in a row, since any HTTP answer sets the counter back: the first waits 2
        // s, the second 4 s, and the fifth and later ones 30 s.
        ++httpFailures_;
        const qint64 wait = backoffMs(httpFailures_);
        qCDebug(lcTransport).noquote()
            << u"[Outbox] "_s + id +
                   u": no answer by HTTP (%1), again in %2"_s.arg(noAnswer, wholeSeconds(wait));
        waitAgainOverHttp(id, wait);
        co_return;
    }
    onHttpAnswer(entry, *answer);
}

void OutboxService::waitAgainOverHttp(const QString& tempId, qint64 waitMs) {
    // Pauses the whole HTTP route, so messages of other chats wait as well. A coded refusal is
    // different: refused() delays only the entry itself.
    httpNotBefore_ = clock_.nowMs() + waitMs;
    update(tempId, [](const OutboxEntry& e) { return e.copyWith(OutboxState::waiting); });
    pump();
}

void OutboxService::onHttpAnswer(const OutboxEntry& sent, const BackupAnswer& answer) {
    httpFailures_ = 0;
    const QString& id = sent.tempId;
    if (answer.status >= 200 && answer.status < 300) {
        // Whatever the body says, the service has the message: sending it again would repeat it.
        qCDebug(lcTransport).noquote() << u"[Outbox] "_s + id + u" sent by HTTP"_s;
        // sent is the sending coroutine's own copy, so id and chatId stay usable after the entry
        // has left the list.
        delivered(id);
        const QJsonValue messageId = answer.body.value("message_id"_L1);
        if (messageId.isString()) {
            backup_->announce(MessageAckResponse(messageId.toString(), sent.chatId, id));
        }
        return;
    }
    // Handled before the body's code is read, so a 429 does not reach refused(), whatever code it
    // carries.
    if (answer.status == 429) {
        const qint64 wait = answer.retryAfterMs.value_or(kHttpRateLimitedMs);
        qCDebug(lcTransport).noquote()
            << u"[Outbox] "_s + id + u": HTTP rate limited, again in %1ms"_s.arg(wait);
        waitAgainOverHttp(id, wait);
        return;
    }
    const QJsonValue code = answer.body.value("code"_L1);
    if (code.isString()) {
        const QJsonValue retryable = answer.body.value("retryable"_L1);
        Retry again =
            retryOf(retryable.isBool() ? std::optional(retryable.toBool()) : std::nullopt, code.toString());
        // Only an assumed retry is raised. A 503 marked "retryable": false still ends the message,
        // while one with an unknown code and no flag is no longer subject to the limit on
        // attempts.
        if (again == Retry::assumed && (answer.status >= 500 || answer.status == 408)) {
            // The service is in trouble rather than refusing this message: waited out like any 5xx.
            again = Retry::marked;
        }
        const QJsonValue category = answer.body.value("category"_L1);
        const QJsonValue field = answer.body.value("field"_L1);
        refused(id, code.toString(), again,
                category.isString() ? std::optional(category.toString()) : std::nullopt,
                field.isString() ? std::optional(field.toString()) : std::nullopt);
        return;
    }
    // Reached only without a code in the body: a 404 fails the entry as "http_404", while a 408 or
    // a 503 goes on to the wait below.
    if (answer.status >= 400 && answer.status < 500 && answer.status != 408) {
        // The service will not take this message as it is: sending it again would only block its chat.
        refused(id, u"http_%1"_s.arg(answer.status), Retry::never, std::nullopt, std::nullopt);
        return;
    }
    // The counter was reset above, so it is 1 here and the wait is 2 s, however many such answers
    // came before. If the next send gets no answer at all, the count becomes 2 and the wait 4 s.
    ++httpFailures_;
    const qint64 wait = backoffMs(1);
    qCDebug(lcTransport).noquote()
        << u"[Outbox] "_s + id + u": HTTP %1, again in %2"_s.arg(answer.status).arg(wholeSeconds(wait));
    waitAgainOverHttp(id, wait);
}

// ---- Socket events ----

void OutboxService::onResponse(const WebSocketResponsePtr& response) {
    if (!response) {
        return;
    }
    if (const auto* ack = response->as<MessageAckResponse>()) {
        if (!ack->tempMessageId) {
            return;
        }
        // Has to come before delivered(), whose pump would otherwise send the next message by HTTP
        // again. An ack for a message no longer in the list does not end the backup.
        if (indexOf(*ack->tempMessageId) >= 0) {
            endBackup(u"the socket acks"_s);
        }
        delivered(*ack->tempMessageId);
    } else if (const auto* added = response->as<NewMessageResponse>()) {
        // The message itself, when it carries the tempId, proves delivery as well as an ack does.
        // Whichever comes second finds no entry and changes nothing.
        if (added->tempMessageId) {
            delivered(*added->tempMessageId);
        }
    } else if (const auto* error = response->as<ErrorResponse>()) {
        if (!error->tempMessageId) {
            return;
        }
        refused(*error->tempMessageId, error->code, retryOf(error->retryable, error->code), error->category,
                error->field);
    } else if (const auto* dm = response->as<DirectMessageRefusedResponse>()) {
        if (dm->tempMessageId) {
            refused(*dm->tempMessageId, dm->reason, Retry::never, std::nullopt, std::nullopt);
        }
    }
}

// Accepts an entry in any state, so a late ack also removes one that is waiting for a retry or has
// already failed.
void OutboxService::delivered(const QString& tempId) {
    const int i = indexOf(tempId);
    if (i < 0) {
        return;
    }
    const OutboxEntry entry = entries_[i];
    if (!entry.mentions.isEmpty()) {
        const auto people = std::count_if(entry.mentions.begin(), entry.mentions.end(),
                                          [](const Mention& m) { return m.kind == MentionKind::user; });
        // The first number is the mentions that are not users: three mentions with two users among
        // them give 1 and 2.
        Analytics::mentionSent(int(entry.mentions.size() - people), int(people));
    }
    if (inFlight_ == tempId) {
        clearInFlight();
    }
    rememberDelivered(tempId);
    QList<OutboxEntry> next = entries_;
    next.removeAt(i);
    set(std::move(next));
    pump();
}

void OutboxService::refused(const QString& tempId, const std::optional<QString>& code, Retry retry,
                            const std::optional<QString>& category, const std::optional<QString>& field) {
    const int i = indexOf(tempId);
    if (i < 0) {
        return;
    }
    // A refusal may concern a message other than the one in flight, whose send and ack timer must
    // then go on.
    if (inFlight_ == tempId) {
        clearInFlight();
    }
    // A reference into the list, so attempts is read through it before update() changes the entry.
    const OutboxEntry& entry = entries_[i];
    const QString shown = code.value_or(QString());
    bool retryable = retry != Retry::never;
    // Only a guess that a retry may help is limited here. Known codes and refusals marked
    // retryable by the service can be repeated without this limit.
    if (retry == Retry::assumed && !isKnownRefusalCode(shown) &&
        entry.attempts >= kMaxUnknownRefusalAttempts) {
        qCDebug(lcTransport).noquote()
            << u"[Outbox] "_s + tempId + u" refused (%1) %2 times: given up"_s.arg(shown).arg(entry.attempts);
        retryable = false;
    }
    if (retryable) {
        // Apart from rate limiting, the wait grows with the sends of this message: 2 s after the
        // first, 8 s after the third. Other chats go on meanwhile, but later messages of this chat
        // stay behind it.
        const qint64 wait = shown == "rate_limited"_L1 ? kRateLimitedMs : backoffMs(entry.attempts);
        qCDebug(lcTransport).noquote()
            << u"[Outbox] "_s + tempId + u" refused (%1), again in %2"_s.arg(shown, wholeSeconds(wait));
        const QDateTime due = QDateTime::fromMSecsSinceEpoch(clock_.nowMs() + wait);
        update(tempId, [due](const OutboxEntry& e) {
            OutboxEntry::Changes c;
            c.retryAfter = due;
            return e.copyWith(OutboxState::waiting, c);
        });
    } else {
        qCDebug(lcTransport).noquote() << u"[Outbox] "_s + tempId + u" refused for good (%1)"_s.arg(shown);
        // A missing or empty code still leaves a non-empty failure on the entry.
        const QString failure = code && !code->isEmpty() ? *code : u"refused"_s;
        update(tempId, [&](const OutboxEntry& e) {
            OutboxEntry f = e.copyWith(OutboxState::failed);
            f.failure = failure;
            f.failureCategory = category;
            f.failureField = field;
            return f;
        });
    }
    // Needed in both cases: a retry needs its wake-up set, and a failed entry no longer holds back
    // the rest of its chat.
    pump();
}

}  // namespace zt
