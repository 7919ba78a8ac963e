/*
 * Sends the user's request for an AI reply and decides which later errors answer it.
 * requestAiReply() waits for consent, checks the connection, runs onSent and then sends; onSent is
 * where a caller calls asked() to open the watch's window. handle() takes the events in order,
 * opens or closes the window, and lets one error at most through per opening.
 */
#include "features/chat/presentation/ai_reply/ai_reply_failure.h"

#include <QLocale>
#include <QPointer>
#include <QWidget>

#include "core/ai_consent/ai_consent_gates.h"
#include "core/models/websocket_action.h"
#include "core/services/websocket_service.h"
#include "core/utils/top_snackbar.h"
#include "l10n/app_localizations.h"
#include "libs/async/clock.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

// The socket is held by reference across the consent wait, so it has to outlive the task.
QCoro::Task<bool> requestAiReply(QWidget* context, std::optional<QString> characterId, QString chatId,
                                 std::function<void()> onSent, WebSocketService& socket) {
    // The widget can be destroyed while consent is awaited; the guard then reads null and nothing
    // more touches it.
    const QPointer<QWidget> guard(context);
    const bool granted = co_await ensureAiConsent(context);
    if (!granted || guard.isNull()) {
        co_return false;
    }
    if (socket.currentStatus() != WebSocketStatus::connected) {
        showTopErrorSnackBar(guard, AppLocalizations::of(guard).noInternetConnectionPleaseCheck());
        co_return false;
    }
    // Runs before the send, so a watch armed here is already open when the answer arrives.
    if (onSent) {
        onSent();
    }
    const QString locale = guard->locale().name();
    if (!characterId) {
        socket.sendAction(AiEvaluateTurnAction(chatId, locale));
    } else {
        socket.sendAction(AiRespondAction(chatId, *characterId, locale));
    }
    co_return true;
}

bool isShortBalance(const QString& error) {
    return error.toLower().contains("insufficient credits"_L1);
}

void showAiReplyCouldNotAnswer(QWidget* context, bool heldBack, std::function<void()> onRetry) {
    if (context == nullptr) {
        return;
    }
    const AppLocalizations& l10n = AppLocalizations::of(context);
    showTopErrorSnackBar(context, heldBack ? l10n.aiReplyHeldBack() : l10n.characterCouldNotAnswer(),
                         l10n.tryAgain(), std::move(onRetry));
}

AiReplyFailureWatch::AiReplyFailureWatch(QString chatId, OnFailure onFailure, async::Clock& clock,
                                         QObject* parent)
    : QObject(parent), chatId_(std::move(chatId)), onFailure_(std::move(onFailure)), clock_(clock) {}

AiReplyFailureWatch::~AiReplyFailureWatch() {
    // Cuts the connection before the members that handle() uses are destroyed.
    dispose();
}

// A repeated call replaces the time, so the window runs from the latest request.
qint64 AiReplyFailureWatch::asked() {
    askedAt_ = clock_.nowMs();
    return *askedAt_;
}

void AiReplyFailureWatch::dispose() {
    QObject::disconnect(subscription_);
}

void AiReplyFailureWatch::handle(const WebSocketResponsePtr& response) {
    if (!response) {
        return;
    }
    if (const auto* typing = dynamic_cast<const AiTypingResponse*>(response.get())) {
        // Only the end of typing in this chat opens the short window, whether or not asked() was
        // called.
        if (typing->chatId == chatId_ && !typing->isTyping) {
            typingEndedAt_ = clock_.nowMs();
        }
        return;
    }
    if (const auto* complete = dynamic_cast<const AiResponseCompleteResponse*>(response.get())) {
        if (complete->chatId == chatId_) {
            askedAt_.reset();
            typingEndedAt_.reset();
        }
        return;
    }
    if (const auto* error = dynamic_cast<const AiErrorResponse*>(response.get())) {
        const qint64 now = clock_.nowMs();
        // Either limit is enough and both are inclusive: asked at 0, typing ended at 200000 and an
        // error at 204000 pass by the second test, as 4000 <= 5000.
        const bool recent = (askedAt_ && now - *askedAt_ <= kAskedWindowMs) ||
                            (typingEndedAt_ && now - *typingEndedAt_ <= kTypingWindowMs);
        // Cleared for unreported errors too, and before the callback, so that asked() called from
        // inside onFailure_ keeps its new time.
        askedAt_.reset();
        typingEndedAt_.reset();
        if (recent && !error->ownKey && !isShortBalance(error->error) && onFailure_) {
            onFailure_(*error);
        }
    }
}

}  // namespace zt
