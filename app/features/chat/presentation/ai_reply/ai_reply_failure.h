#pragma once
// Asking for an AI reply, and telling the user when a reply they asked for failed.
//
//     const bool sent = co_await requestAiReply(screen, characterId, chatId, [&] { watch.asked(); }, socket);
//     AiReplyFailureWatch watch(chatId, room, [&](const AiErrorResponse& e) {
//         showAiReplyCouldNotAnswer(screen, e.heldBack(), [&] { askAgain(); });
//     });
//
// The service produces the reply; the client only asks and listens. An "aiError" event names no
// chat, so the watch reports one only when it plausibly answers the user's own request: within 180 s
// of asking, or within 5 s after an AI of this chat stopped typing. Errors of the user's own key and
// of a short credit balance belong to other flows and are never reported here. A completed reply of
// the chat closes the window. UI thread only; "now" comes from the injected clock.

#include <qcoro/qcorotask.h>

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "core/models/websocket_response.h"

class QWidget;

namespace zt::async {
class Clock;
}

namespace zt {

class WebSocketService;

// After the AI consent gate: false (nothing sent) without consent, when the context went away, or
// without a connection (with the no-internet notice). `onSent` runs just before the request goes out.
// No character: the service chooses who answers. The locale is sent as QLocale prints it ("en_US").
QCoro::Task<bool> requestAiReply(QWidget* context, std::optional<QString> characterId, QString chatId,
                                 std::function<void()> onSent, WebSocketService& socket);

// Whether an AI error says the balance was too short ("insufficient credits", any case).
bool isShortBalance(const QString& error);

// The top error notice of a reply that could not be given, with "Try Again" running `onRetry`.
void showAiReplyCouldNotAnswer(QWidget* context, bool heldBack, std::function<void()> onRetry);

class AiReplyFailureWatch : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kAskedWindowMs = 180'000;
    static constexpr qint64 kTypingWindowMs = 5'000;

    using OnFailure = std::function<void(const AiErrorResponse&)>;

    // Listens to `responses` of `source` (the socket, or a chat room over it) until destroyed.
    template <typename Source>
    AiReplyFailureWatch(QString chatId, Source& source, OnFailure onFailure, async::Clock& clock,
                        QObject* parent = nullptr)
        : AiReplyFailureWatch(std::move(chatId), std::move(onFailure), clock, parent) {
        subscription_ = QObject::connect(&source, &Source::responses, this,
                                         [this](const WebSocketResponsePtr& r) { handle(r); });
    }
    ~AiReplyFailureWatch() override;

    // Records that a reply was asked for now; returns that time (epoch ms).
    qint64 asked();
    void dispose();

    // One event, in order of arrival.
    void handle(const WebSocketResponsePtr& response);

private:
    AiReplyFailureWatch(QString chatId, OnFailure onFailure, async::Clock& clock, QObject* parent);

    QString chatId_;
    OnFailure onFailure_;
    async::Clock& clock_;
    QMetaObject::Connection subscription_;
    std::optional<qint64> askedAt_;
    std::optional<qint64> typingEndedAt_;
};

}  // namespace zt
