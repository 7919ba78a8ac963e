// The request operations of the realtime socket: join and leave, read marks, typing, commands, and
// the AI streams and the summary cost estimate that read their answers from the event stream.

#include <QPointer>
#include <deque>

#include "core/analytics/analytics.h"
#include "core/errors/app_exception.h"
#include "core/services/ai_exceptions.h"
#include "core/services/transport_log.h"
#include "core/services/websocket_service.h"
#include "libs/async/clock.h"
#include "libs/async/guard.h"
#include "libs/async/timeout.h"

namespace zt {
namespace {

// Built here and thrown by the caller. Joining, the AI streams and the cost estimate throw it;
// read marks, typing and commands answer false instead.
Exception notConnected() {
    return Exception(QStringLiteral("WebSocket not connected"), FailureKind::network);
}

// Errors that carry a temporary or a message id answer an outbox send or an edit, not an AI request.
bool concernsAnotherRequest(const ErrorResponse& error) {
    // Either id is enough. Without this test, a failed chat message sent while an AI answer is
    // streaming would end that stream with the wrong error.
    return error.tempMessageId.has_value() || error.messageId.has_value();
}

}  // namespace

// ---- Waiting for a connection ----

QCoro::Task<bool> WebSocketService::waitForConnection() {
    if (status_ == WebSocketStatus::connected) {
        co_return true;
    }
    // No attempt is under way in these two states, so waiting could only use up the time limit.
    if (status_ == WebSocketStatus::disconnected || status_ == WebSocketStatus::error) {
        co_return false;
    }
    const async::Guard guard(this);
    // Shared between this coroutine and the waiter list, so the list's entry stays valid when the
    // time limit passes first and this coroutine has already finished.
    auto settled = std::make_shared<async::Completer<void>>();
    settledWaiters_.push_back(settled);
    const bool inTime = co_await async::waitAtMost(clock_, kConnectionWaitMs, settled->result());
    // The guard must come before `status_`: if the service was destroyed during the wait, the test
    // stops there and the member is not read. The status is checked again because an attempt can
    // also settle by failing.
    co_return inTime&& guard&& status_ == WebSocketStatus::connected;
}

// Starts no connection itself; it only waits for one that is already being made.
QCoro::Task<bool> WebSocketService::ensureConnected() {
    return waitForConnection();
}

// ---- Joining, read marks, typing, commands ----

QCoro::Task<> WebSocketService::joinChat(QString chatId) {
    // Taken before the wait, so that it can tell afterwards whether this object still exists. No
    // member may be touched after a `co_await` until it has been checked.
    const async::Guard guard(this);
    const bool ready = co_await ensureConnected();
    if (!guard || !ready) {
        throw notConnected();
    }
    // `leaveChat` relies on this: without a current chat it sends nothing.
    currentChatId_ = chatId;
    sendAction(JoinChatAction(chatId));
    qCDebug(lcTransport).noquote() << "📍 Joined chat: " + chatId;
}

void WebSocketService::leaveChat() {
    // When the socket is down, nothing is sent and the current chat stays set.
    if (!currentChatId_ || status_ != WebSocketStatus::connected) {
        return;
    }
    sendAction(LeaveChatAction::instance());
    // Logged before the reset, because the line reads the id.
    qCDebug(lcTransport).noquote() << "👋 Left chat: " + *currentChatId_;
    currentChatId_.reset();
}

QCoro::Task<bool> WebSocketService::readUpTo(QString chatId, qint64 timestamp) {
    const async::Guard guard(this);
    const bool ready = co_await ensureConnected();
    if (!guard || !ready) {
        // Read marks are not worth an exception, so a missing connection is a plain false. True
        // means the action was handed over on a live connection, not that the service confirmed
        // it.
        co_return false;
    }
    sendAction(ReadUpToAction(chatId, timestamp));
    qCDebug(lcTransport).noquote() << QStringLiteral(
                                          "✓✓ Marked messages as read up to timestamp: %1 in chat: %2")
                                          .arg(timestamp)
                                          .arg(chatId);
    co_return true;
}

QCoro::Task<bool> WebSocketService::sendTypingIndicator(std::optional<QString> characterId, QString chatId,
                                                        bool isTyping) {
    // Does not wait like the other requests: an indicator delivered after a long connection wait
    // would no longer be true, so it is dropped.
    if (status_ != WebSocketStatus::connected) {
        co_return false;
    }
    sendAction(TypingAction(chatId, isTyping, characterId));
    co_return true;
}

// The arguments are taken by value because the coroutine suspends before it uses them; references
// could outlive the caller's strings.
QCoro::Task<bool> WebSocketService::sendCommand(QString chatId, QString name, QString args,
                                                std::optional<QString> characterId,
                                                std::optional<QString> messageType,
                                                std::optional<QString> tempMessageId, QString themeId) {
    const async::Guard guard(this);
    const bool ready = co_await ensureConnected();
    if (!guard || !ready) {
        co_return false;
    }
    sendAction(CommandAction(chatId, name, args, themeId, characterId, messageType, tempMessageId));
    qCDebug(lcTransport).noquote() << QStringLiteral("🎲 Command /%1 sent to chat: %2").arg(name, chatId);
    co_return true;
}

QCoro::Task<bool> WebSocketService::rollDice(std::optional<QString> characterId, QString chatId,
                                             std::optional<QString> label, std::optional<QString> messageType,
                                             QString notation, QString themeId) {
    const QString dice = notation.trimmed();
    const QString caption = label.value_or(QString()).trimmed();
    // Notation " 2d6 " with label " attack " becomes "2d6 attack". A missing or blank label leaves
    // "2d6" without a trailing space.
    const QString args = caption.isEmpty() ? dice : dice + QLatin1Char(' ') + caption;
    const bool sent = co_await sendCommand(chatId, QStringLiteral("roll"), args, characterId, messageType,
                                           std::nullopt, themeId);
    // No guard is needed after this wait, as only locals and a static call follow. Rolls that were
    // not sent are not counted.
    if (sent) {
        Analytics::diceRolled(dice);
    }
    co_return sent;
}

QCoro::Task<bool> WebSocketService::flipCoin(std::optional<QString> characterId, QString chatId,
                                             std::optional<QString> label, std::optional<QString> messageType,
                                             QString via) {
    // A missing label becomes empty arguments. `via` goes to the analytics only and is not part of
    // the command.
    const QString args = label.value_or(QString()).trimmed();
    const bool sent = co_await sendCommand(chatId, QStringLiteral("flip"), args, characterId, messageType,
                                           std::nullopt, QString());
    if (sent) {
        Analytics::coinFlipped(via);
    }
    co_return sent;
}

// ---- AI streams ----

struct AiChunkStream::State : QObject {
    // Becomes null when the service is destroyed, so a stream may outlive it.
    QPointer<WebSocketService> service;
    std::unique_ptr<WebSocketAction> action;
    QString chatId;
    QString sendFailure;
    // The longest silence allowed between two responses, not a limit on the whole answer.
    qint64 idleMs = 0;
    bool summary = false;

    bool started = false;
    // No further events are accepted, but those already queued may still be handed out by `next`.
    bool ended = false;
    // Kept so that `next` can throw it once the queue is empty, and again on later calls.
    std::exception_ptr failure;
    std::deque<WebSocketResponsePtr> events;
    // Set only while `next` is suspended with an empty queue.
    std::optional<async::Completer<void>> waiting;
    std::unique_ptr<async::Timer> idle;
    QMetaObject::Connection subscription;

    ~State() override { finish(); }

    void wake() {
        if (waiting) {
            // Moved out and cleared before completing, in case completing resumes `next` at once
            // and it sets up a new wait; a later reset would wipe that one.
            async::Completer<void> taken = std::move(*waiting);
            waiting.reset();
            taken.complete();
        }
    }

    // May run more than once, for example on cancel and again from the destructor. It neither
    // clears the queue nor wakes a waiting `next`; callers do that where they need it.
    void finish() {
        ended = true;
        QObject::disconnect(subscription);
        if (idle) {
            idle->cancel();
        }
    }

    void receive(const WebSocketResponsePtr& response) {
        if (ended) {
            return;
        }
        // Any response on the socket restarts the time limit, including those that belong to other
        // requests.
        if (idle) {
            idle->restart();
        }
        events.push_back(response);
        wake();
    }

    void timedOut() {
        // Stored instead of thrown, since a timer callback has no caller waiting for it. It must
        // be set before `wake`, as the woken `next` looks for it. An `idleMs` of 45000 would read
        // "45 s"; the division drops fractions.
        failure = std::make_exception_ptr(
            NetworkException(QStringLiteral("No answer from the AI within %1 s").arg(idleMs / 1000), true));
        qCDebug(lcTransport).noquote()
            << (summary ? "❌ AI summary timed out for chat: " : "❌ AI Q&A timed out for chat: ") + chatId;
        finish();
        wake();
    }

    // Does not wake anyone, because it is called from inside `next`, which throws the error
    // itself.
    void fail(std::exception_ptr error) {
        failure = std::move(error);
        finish();
    }

    // Holds the state by value, so it survives the connection wait even when the stream is
    // destroyed meanwhile.
    static QCoro::Task<> start(std::shared_ptr<State> state) {
        QPointer<WebSocketService> service = state->service;
        if (!service) {
            throw notConnected();
        }
        qCDebug(lcTransport).noquote()
            << (state->summary ? "🤖 Requesting AI summary via WebSocket for chat: "
                               : "🤖 Requesting AI Q&A via WebSocket for chat: ") +
                   state->chatId;
        const bool ready = co_await service->ensureConnected();
        // Tested before the connection, so that a cancelled stream ends quietly and does not
        // report a network error.
        if (state->ended) {
            co_return;  // cancelled meanwhile
        }
        if (!service || !ready) {
            throw notConnected();
        }
        // Listen before writing: an answer can never slip in between.
        State* raw = state.get();
        // The callbacks hold a plain pointer because the state owns both the timer and the
        // subscription; a shared pointer in them would keep the state alive through itself. As the
        // state is also the receiver, Qt drops the connection when it is destroyed.
        state->subscription = QObject::connect(service.data(), &WebSocketService::responses, raw,
                                               [raw](const WebSocketResponsePtr& r) { raw->receive(r); });
        if (!service->sendAction(*state->action)) {
            QObject::disconnect(state->subscription);
            throw Exception(state->sendFailure, FailureKind::network);
        }
        // Started only after the action is written, so the time spent connecting does not count as
        // silence.
        state->idle = service->clock_.createTimer([raw] { raw->timedOut(); });
        state->idle->startSingleShot(state->idleMs);
    }
};

AiChunkStream::AiChunkStream(std::shared_ptr<State> state) : state_(std::move(state)) {}
// The moved-from stream is left without a state, which is why `cancel` and `next` both test for
// null.
AiChunkStream::AiChunkStream(AiChunkStream&&) noexcept = default;
AiChunkStream& AiChunkStream::operator=(AiChunkStream&& other) noexcept {
    if (this != &other) {
        // Ends the request this stream held before taking over the other one. The self-assignment
        // test keeps a stream from cancelling itself.
        cancel();
        state_ = std::move(other.state_);
    }
    return *this;
}

AiChunkStream::~AiChunkStream() {
    cancel();
}

void AiChunkStream::cancel() {
    if (state_) {
        // Order matters: the stream is ended and its queue emptied before the wake, so a waiting
        // `next` finds nothing left and returns an empty result instead of another chunk.
        state_->finish();
        state_->events.clear();
        state_->wake();
    }
}

QCoro::Task<std::optional<AiChunkResponse>> AiChunkStream::next() {
    // A copy: the stream may be moved or destroyed while this waits.
    const std::shared_ptr<State> state = state_;
    if (!state) {
        co_return std::nullopt;
    }
    if (!state->started) {
        // Set before the wait, so the request is sent at most once, even if starting it fails.
        state->started = true;
        try {
            co_await State::start(state);
        } catch (...) {
            // Recorded as well as thrown, so a later call throws the same error again instead of
            // waiting for events that cannot come.
            state->fail(std::current_exception());
            throw;
        }
    }
    while (true) {
        // The queue is emptied before `ended` is looked at, so chunks that arrived before a
        // timeout are still delivered ahead of its error. Events of other types are skipped.
        while (!state->events.empty()) {
            const WebSocketResponsePtr event = state->events.front();
            state->events.pop_front();
            if (const auto* chunk = event->as<AiChunkResponse>()) {
                if (state->summary) {
                    qCDebug(lcTransport).noquote()
                        << QStringLiteral("🤖 AI chunk received: %1 chars").arg(chunk->text.size());
                }
                co_return *chunk;
            }
            if (event->as<AiDoneResponse>()) {
                // Whatever is queued behind the end marker is dropped, and later calls return an
                // empty result too.
                state->finish();
                state->events.clear();
                co_return std::nullopt;
            }
            if (const auto* aiError = event->as<AiErrorResponse>()) {
                qCDebug(lcTransport).noquote()
                    << (state->summary ? "❌ AI error: " : "❌ AI Q&A error: ") + aiError->error;
                std::exception_ptr error;
                // The own-key case goes first and ignores the text. Otherwise the wording decides,
                // in any letter case: "Insufficient Credits for this" becomes
                // `InsufficientCreditsException`, and other texts become a general service error.
                if (aiError->ownKey) {
                    error = std::make_exception_ptr(ModelKeyException(*aiError->ownKey));
                } else if (aiError->error.toLower().contains(QLatin1String("insufficient credits"))) {
                    error = std::make_exception_ptr(InsufficientCreditsException(aiError->error));
                } else {
                    error = std::make_exception_ptr(Exception::fromService(aiError->error));
                }
                state->fail(error);
                state->events.clear();
                std::rethrow_exception(error);
            }
            if (const auto* socketError = event->as<ErrorResponse>()) {
                // Skipped without ending the stream, though its arrival has already restarted the
                // time limit.
                if (concernsAnotherRequest(*socketError)) {
                    continue;
                }
                if (state->summary) {
                    qCDebug(lcTransport).noquote()
                        << "❌ WebSocket error during AI summary: " + socketError->error;
                }
                const auto error = std::make_exception_ptr(Exception::fromService(socketError->error));
                state->fail(error);
                state->events.clear();
                std::rethrow_exception(error);
            }
        }
        if (state->ended) {
            if (state->failure) {
                std::rethrow_exception(state->failure);
            }
            co_return std::nullopt;
        }
        // There is no suspension between finding the queue empty and this line, so on a single
        // thread no event can slip by unnoticed.
        state->waiting.emplace();
        // A separate handle to the result, because `wake` moves the completer out of `waiting`
        // while this is suspended.
        const async::SharedResult<void> arrived = state->waiting->result();
        co_await arrived;
    }
}

// Only fills in the state. Nothing is sent until the first `next`, so a stream that is never read
// costs no request.
AiChunkStream WebSocketService::aiStream(std::unique_ptr<WebSocketAction> action, QString sendFailure,
                                         qint64 idleMs, bool summary) {
    auto state = std::make_shared<AiChunkStream::State>();
    state->service = this;
    state->action = std::move(action);
    state->sendFailure = std::move(sendFailure);
    state->idleMs = idleMs;
    state->summary = summary;
    return AiChunkStream(std::move(state));
}

AiChunkStream WebSocketService::requestAiSummary(QString chatId, QString locale) {
    auto stream = aiStream(std::make_unique<AiSummarizeAction>(chatId, locale),
                           QStringLiteral("Failed to send AI summarize request"), kSummaryIdleMs, true);
    // Used for the log lines only; the action already carries its own chat id.
    stream.state_->chatId = chatId;
    return stream;
}

AiChunkStream WebSocketService::requestAiQa(QString chatId, QJsonArray conversationHistory, QString locale,
                                            QString question) {
    auto stream = aiStream(std::make_unique<AiQaAction>(chatId, question, conversationHistory, locale),
                           QStringLiteral("Failed to send AI Q&A request"), kQaIdleMs, false);
    stream.state_->chatId = chatId;
    return stream;
}

QCoro::Task<EstimateSummaryCostResponse> WebSocketService::requestEstimateSummaryCost(QString chatId) {
    const async::Guard guard(this);
    // Bound while the service is known to exist, so the code after the last wait needs no member
    // of it.
    async::Clock& clock = clock_;
    const bool ready = co_await ensureConnected();
    if (!guard || !ready) {
        throw notConnected();
    }
    auto answer = std::make_shared<async::Completer<WebSocketResponsePtr>>();
    // Lives in the coroutine's frame, so the subscription ends with this call on every way out:
    // answer, timeout or exception.
    QObject listener;
    QObject::connect(this, &WebSocketService::responses, &listener, [answer](const WebSocketResponsePtr& r) {
        if (r->as<EstimateSummaryCostResponse>()) {
            answer->complete(r);
        } else if (const auto* error = r->as<ErrorResponse>(); error && !concernsAnotherRequest(*error)) {
            // Completes with the error as an ordinary response; which of the two kinds arrived is
            // sorted out after the wait.
            answer->complete(r);
        }
    });
    if (!sendAction(EstimateSummaryCostAction(chatId))) {
        throw Exception(QStringLiteral("Failed to send estimate request"), FailureKind::network);
    }
    const std::optional<WebSocketResponsePtr> first =
        co_await async::waitAtMost(clock, kEstimateTimeoutMs, answer->result());
    // Empty means the time ran out before either kind of response came.
    if (!first) {
        throw NetworkException(QStringLiteral("No cost estimate within %1 s").arg(kEstimateTimeoutMs / 1000),
                               true);
    }
    if (const auto* estimate = (*first)->as<EstimateSummaryCostResponse>()) {
        co_return *estimate;
    }
    // The listener lets only two types through, so a response that is not an estimate must be an
    // `ErrorResponse` and the pointer is not null.
    throw Exception::fromService((*first)->as<ErrorResponse>()->error);
}

}  // namespace zt
