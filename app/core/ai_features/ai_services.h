#pragma once
// The AI services the shell builds, starts and resets: the content filter, the AI region, the AI
// choice, the summary stream and the AI drafts (their own headers), the reply-model settings, and the
// questions about a chat.

#include <qcoro/qcorotask.h>

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "core/ai_consent/ai_features_service.h"
#include "core/ai_consent/ai_region.h"
#include "core/ai_draft/ai_draft_service.h"
#include "core/ai_features/model_settings.h"
#include "core/content_filter/content_filter_service.h"
#include "core/services/ai/ai_service.h"
#include "core/utils/bool_notifier.h"
#include "core/utils/value_notifier.h"

namespace zt::prefs {
class Preferences;
}

namespace zt {

class AppLocalizations;
class CreditsService;
class HttpService;
class WebSocketService;

// The reply-model settings of the account on the credits interface (CREDITS_API_URL "/model-key"):
// the providers an own key can come from, the stored key's summary, the character models and the
// picked one. The last answer is kept under "model_settings_v1" (one copy per installation) and seeds
// `settings` at the next start; the restriction follows the content filter's age state for the whole
// life of the service, without a request.
//
//     ModelSettings s = co_await service.saveKey(key, model, provider);   // throws ModelKeyException
//
// Every call that reaches the service answers the new settings after storing and publishing them.
// A refused call (status other than 200, or no JSON object) throws ModelKeyException with one of the
// known own-key codes or "unavailable"; transport failures and answers of the wrong kinds propagate.
// Either way the settings and the stored copy stay. Calls are not serialised: the last answer to
// arrive wins. Request bodies carry the key and are never logged. UI thread only.
class ModelSettingsService : public QObject {
    Q_OBJECT
public:
    // `base` none: CREDITS_API_URL of the loaded configuration (empty when unset: no requests).
    ModelSettingsService(ContentFilterService& filter, HttpService& http, prefs::Preferences& preferences,
                         std::optional<QString> base = std::nullopt, QObject* parent = nullptr);

    // GET "/model-key"; without a base, the current settings at once.
    QCoro::Task<ModelSettings> load();
    // PUT "/model-key" {"provider", "model", "api_key"}; no "api_key" when `apiKey` is none or empty,
    // which changes the stored key's model. The service tests the key with the provider first.
    QCoro::Task<ModelSettings> saveKey(std::optional<QString> apiKey, QString model, QString provider);
    // DELETE "/model-key".
    QCoro::Task<ModelSettings> removeKey();
    // PUT "/model-key/character-model" {"model"}; none goes back to the standard model.
    QCoro::Task<ModelSettings> pickCharacterModel(std::optional<QString> model);
    // POST "/model-key/models": the provider's model ids for `apiKey` (none or empty: the stored key).
    // The settings are not touched.
    QCoro::Task<QStringList> listModels(std::optional<QString> apiKey, QString provider);
    // The defaults with the restriction in force now; the stored copy removed.
    void reset();

    // The current settings (the stored copy, else the defaults, until the service answers).
    ModelSettingsNotifier& settings() { return settings_; }
    // The restriction the filter's age state gives.
    static ModelRestriction restrictionOf(const ContentFilterService& filter);
    // The object of a 200 answer; else throws ModelKeyException with the answer's known code or
    // "unavailable".
    static QJsonObject decode(int statusCode, const QString& body);

private:
    QString url(const QString& path) const { return base_ + path; }
    ModelSettings read(int statusCode, const QString& body);
    void followAge();

    ContentFilterService& filter_;
    HttpService& http_;
    prefs::Preferences& preferences_;
    QString base_;
    ModelSettingsNotifier settings_;
};

// The text for an own-key error code (unknown codes: "Something went wrong").
QString ownKeyProblemText(const AppLocalizations& texts, const QString& code);

// One earlier turn of a questions conversation, sent as history: {"role", "content"}.
struct AiQaConversationMessage {
    QString role;  // "user" or "assistant"
    QString content;

    QJsonObject toJson() const;
    bool operator==(const AiQaConversationMessage&) const = default;
};

// One piece of a streamed answer; the closing piece is done and empty.
struct AiQaStreamChunk {
    QString text;
    bool done = false;

    bool operator==(const AiQaStreamChunk&) const = default;
};

// A streamed answer, read piece by piece: each `next()` the next chunk, the done chunk once the answer
// is complete, then none. Throws what the socket request throws (not connected, send failed, an AI
// error, ModelKeyException, InsufficientCreditsException, the 90 s idle time-out). `cancel` stops
// listening; a waiting `next()` then answers none. Read by one caller at a time.
class AiQaAnswerStream {
public:
    virtual ~AiQaAnswerStream() = default;
    virtual QCoro::Task<std::optional<AiQaStreamChunk>> next() = 0;
    virtual void cancel() = 0;
};

// Questions about a chat, answered by the AI over the realtime socket ("aiQa" → "aiChunk"… "aiDone").
class AiQaService {
public:
    explicit AiQaService(WebSocketService& socket) : socket_(&socket) {}
    virtual ~AiQaService() = default;

    // Sends nothing until the first `next()`. A complete answer is counted as "question_asked".
    virtual std::unique_ptr<AiQaAnswerStream> askQuestionStream(QString chatId,
                                                                QList<AiQaConversationMessage> history,
                                                                QString locale, QString question);

protected:
    // For fakes that answer without a socket.
    AiQaService() = default;

private:
    WebSocketService* socket_ = nullptr;
};

}  // namespace zt
