/*
 * Keeps the account's reply-model settings in step with the credits interface and streams answers
 * to questions about a chat over the socket. For the settings, each request that returns them goes
 * through one path: the answer is decoded, stored in the preferences, then published with the
 * current age restriction. A refused answer throws before anything is stored, so the previous
 * settings stay in force. The chat part wraps the socket's chunk stream and adds a closing chunk,
 * which separates a finished answer from a cancelled one.
 */
#include "core/ai_features/ai_services.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>
#include <array>

#include "core/analytics/analytics.h"
#include "core/services/ai_chunk_stream.h"
#include "core/services/ai_exceptions.h"
#include "core/services/http_service.h"
#include "core/services/websocket_service.h"
#include "l10n/app_localizations.h"
#include "libs/dotenv/dotenv.h"
#include "libs/prefs/preferences.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

Q_LOGGING_CATEGORY(lcModelSettings, "zt.ai.model_settings")

namespace {

// The error codes that decode() lets through to callers; a code not listed here reaches them as
// "unavailable". A new code that should have its own message needs an entry here and a branch in
// ownKeyProblemText().
constexpr std::array<QLatin1String, 11> kOwnKeyCodes{
    "key_invalid"_L1,          "key_no_credit"_L1,    "key_rate_limited"_L1, "model_not_found"_L1,
    "provider_unreachable"_L1, "provider_refused"_L1, "bad_key"_L1,          "bad_model"_L1,
    "unknown_provider"_L1,     "too_many_tries"_L1,   "own_key_under_18"_L1};

// A configuration that cannot be read counts as an unset address: the base stays empty and load()
// sends no request.
QString configuredCreditsBase() {
    try {
        return dotenv::env().get(u"CREDITS_API_URL"_s, QString());
    } catch (const std::exception&) {
        return {};
    }
}

// None for text that does not parse and also for valid JSON of another kind, such as "[]" or an
// empty body.
std::optional<QJsonObject> objectOf(const QString& body) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        return std::nullopt;
    }
    return doc.object();
}

}  // namespace

// A given base is taken as it is, even when empty; only a missing one falls back to the
// configuration. The stored copy is read here, so the settings are usable before the first answer
// arrives.
ModelSettingsService::ModelSettingsService(ContentFilterService& filter, HttpService& http,
                                           prefs::Preferences& preferences, std::optional<QString> base,
                                           QObject* parent)
    : QObject(parent),
      filter_(filter),
      http_(http),
      preferences_(preferences),
      base_(base ? *base : configuredCreditsBase()) {
    const QString key(ModelSettings::kStoreKey);
    if (const std::optional<QString> stored = preferences_.getString(key)) {
        try {
            const std::optional<QJsonObject> object = objectOf(*stored);
            if (!object) {
                throw Exception(u"not a JSON object"_s);
            }
            settings_.setValue(ModelSettings::fromJson(*object));
        } catch (const std::exception&) {
            qCInfo(lcModelSettings) << "[ModelSettings] the stored copy was damaged and is removed";
            // A damaged copy would fail in the same way at every start, so it is dropped and the
            // defaults stay until the next answer.
            preferences_.remove(key);
        }
    } else if (preferences_.contains(key)) {
        // The key exists but gave no string, so its value has another type and cannot be used.
        preferences_.remove(key);
    }
    // Runs once by hand because the signal reports only later changes; without it the seeded
    // settings would lack the restriction that applies now.
    followAge();
    connect(&filter_, &ContentFilterService::changed, this, &ModelSettingsService::followAge);
}

// The order of the checks matters. Signed out means no restriction, and a user known to be under
// 18 is restricted even before a sync. A missing age counts as "no birthdate" only once the filter
// has synced, since until then it may simply not have arrived.
ModelRestriction ModelSettingsService::restrictionOf(const ContentFilterService& filter) {
    if (!filter.userId()) {
        return ModelRestriction::none;
    }
    if (filter.knownUnder18()) {
        return ModelRestriction::under18;
    }
    if (!filter.age() && filter.synced()) {
        return ModelRestriction::noBirthdate;
    }
    return ModelRestriction::none;
}

// Replaces only the restriction and keeps the rest of the current settings, so a change of age
// needs no request.
void ModelSettingsService::followAge() {
    settings_.setValue(settings_.value().withRestriction(restrictionOf(filter_)));
}

// Only status 200 with a JSON object passes. Status 400 with {"error":"bad_key"} throws "bad_key";
// status 502 with an HTML page, or 200 with "[]", throws "unavailable". It is static and uses no
// member, so it can run after the service is gone.
QJsonObject ModelSettingsService::decode(int statusCode, const QString& body) {
    const std::optional<QJsonObject> object = objectOf(body);
    if (statusCode == 200 && object) {
        return *object;
    }
    const QJsonValue error = object ? object->value("error"_L1) : QJsonValue();
    QString code = u"unavailable"_s;
    if (error.isString()) {
        for (const QLatin1String known : kOwnKeyCodes) {
            if (error.toString() == known) {
                code = known;
            }
        }
    }
    // Only the error field: the rest of an answer about a key is never written down.
    qCInfo(lcModelSettings).noquote() << u"[ModelSettings] Model settings refused (%1): %2"_s.arg(statusCode)
                                             .arg(error.isString() ? error.toString() : QString());
    throw ModelKeyException(code);
}

// decode() comes first because it throws on a refusal, before the store or the settings are
// touched. The answer is stored without the local restriction, which is worked out afresh at each
// start, and listeners are told last, when the stored copy is already up to date.
ModelSettings ModelSettingsService::read(int statusCode, const QString& body) {
    const ModelSettings answer = ModelSettings::fromJson(decode(statusCode, body));
    preferences_.setString(QString(ModelSettings::kStoreKey),
                           QString::fromUtf8(QJsonDocument(answer.toJson()).toJson(QJsonDocument::Compact)));
    settings_.setValue(answer.withRestriction(restrictionOf(filter_)));
    return settings_.value();
}

QCoro::Task<ModelSettings> ModelSettingsService::load() {
    if (base_.isEmpty()) {
        co_return settings_.value();
    }
    // The service can be destroyed while the request is under way. The guarded pointer is checked
    // before any member is used again; if the service is gone, the caller gets default settings
    // and nothing is stored.
    QPointer<ModelSettingsService> self(this);
    const HttpResponse response = co_await http_.get(url(u"/model-key"_s));
    if (!self) {
        co_return ModelSettings{};
    }
    co_return read(response.statusCode, response.body);
}

// The parameters are taken by value so that they live in the coroutine and stay valid across the
// wait.
QCoro::Task<ModelSettings> ModelSettingsService::saveKey(std::optional<QString> apiKey, QString model,
                                                         QString provider) {
    QJsonObject body{{"provider"_L1, provider}, {"model"_L1, model}};
    // An empty key is left out rather than sent as "", so that the request means "keep the stored
    // key".
    if (apiKey && !apiKey->isEmpty()) {
        body.insert("api_key"_L1, *apiKey);
    }
    QPointer<ModelSettingsService> self(this);
    const HttpResponse response = co_await http_.put(url(u"/model-key"_s), body);
    if (!self) {
        co_return ModelSettings{};
    }
    co_return read(response.statusCode, response.body);
}

QCoro::Task<ModelSettings> ModelSettingsService::removeKey() {
    QPointer<ModelSettingsService> self(this);
    const HttpResponse response = co_await http_.del(url(u"/model-key"_s));
    if (!self) {
        co_return ModelSettings{};
    }
    co_return read(response.statusCode, response.body);
}

QCoro::Task<ModelSettings> ModelSettingsService::pickCharacterModel(std::optional<QString> model) {
    // No choice is sent as an explicit JSON null, so the "model" field is present in both cases.
    const QJsonObject body{{"model"_L1, model ? QJsonValue(*model) : QJsonValue(QJsonValue::Null)}};
    QPointer<ModelSettingsService> self(this);
    const HttpResponse response = co_await http_.put(url(u"/model-key/character-model"_s), body);
    if (!self) {
        co_return ModelSettings{};
    }
    co_return read(response.statusCode, response.body);
}

// Needs no guarded pointer: after the wait it uses only the static decode() and local values.
QCoro::Task<QStringList> ModelSettingsService::listModels(std::optional<QString> apiKey, QString provider) {
    QJsonObject body{{"provider"_L1, provider}};
    if (apiKey && !apiKey->isEmpty()) {
        body.insert("api_key"_L1, *apiKey);
    }
    const HttpResponse response = co_await http_.post(url(u"/model-key/models"_s), body);
    const QJsonObject answer = decode(response.statusCode, response.body);
    const QJsonValue models = answer.value("models"_L1);
    QStringList out;
    // A missing or null list means no models, while a value of another kind is an error. Within a
    // list, entries that are not strings are skipped: ["a", 3, "b"] gives "a" and "b".
    if (models.isUndefined() || models.isNull()) {
        co_return out;
    }
    if (!models.isArray()) {
        throw Exception(u"Malformed model list: \"models\" is not a list"_s);
    }
    for (const QJsonValue& m : models.toArray()) {
        if (m.isString()) {
            out.append(m.toString());
        }
    }
    co_return out;
}

// The restriction is worked out again instead of being reset, because it depends on the filter's
// user and not on the settings being cleared.
void ModelSettingsService::reset() {
    settings_.setValue(ModelSettings{}.withRestriction(restrictionOf(filter_)));
    preferences_.remove(QString(ModelSettings::kStoreKey));
}

// Codes without a branch here, including "unavailable" from decode(), end in the general text.
QString ownKeyProblemText(const AppLocalizations& texts, const QString& code) {
    if (code == "key_invalid"_L1) {
        return texts.ownKeyErrorInvalid();
    }
    if (code == "key_no_credit"_L1) {
        return texts.ownKeyErrorNoCredit();
    }
    if (code == "key_rate_limited"_L1) {
        return texts.ownKeyErrorRateLimited();
    }
    if (code == "model_not_found"_L1) {
        return texts.ownKeyErrorModel();
    }
    if (code == "provider_unreachable"_L1) {
        return texts.ownKeyErrorUnreachable();
    }
    if (code == "provider_refused"_L1) {
        return texts.ownKeyErrorRefused();
    }
    if (code == "bad_key"_L1) {
        return texts.ownKeyErrorBadKey();
    }
    if (code == "bad_model"_L1) {
        return texts.ownKeyErrorBadModel();
    }
    if (code == "too_many_tries"_L1) {
        return texts.ownKeyErrorTooMany();
    }
    if (code == "own_key_under_18"_L1) {
        return texts.ownKeyUnder18();
    }
    return texts.somethingWentWrong();
}

QJsonObject AiQaConversationMessage::toJson() const {
    return {{"role"_L1, role}, {"content"_L1, content}};
}

namespace {

// The socket's chunks, then the closing chunk once the service said the answer is complete.
class SocketAnswerStream final : public AiQaAnswerStream {
public:
    explicit SocketAnswerStream(AiChunkStream stream) : stream_(std::move(stream)) {}

    // Passes on each chunk as not done. When the socket stream ends, the first call gives the
    // empty done chunk, or none after a cancel, and later calls give none. An exception from the
    // stream leaves through here, so a failed answer gets no done chunk and is not counted.
    QCoro::Task<std::optional<AiQaStreamChunk>> next() override {
        if (ended_) {
            co_return std::nullopt;
        }
        QCoro::Task<std::optional<AiChunkResponse>> reading = stream_.next();
        const std::optional<AiChunkResponse> chunk = co_await std::move(reading);
        if (chunk) {
            co_return AiQaStreamChunk{chunk->text, false};
        }
        // Set before the cancel check, so that after either ending the socket stream is not read
        // again and a question is counted at most once.
        ended_ = true;
        if (cancelled_) {
            co_return std::nullopt;
        }
        Analytics::questionAsked();
        co_return AiQaStreamChunk{QString(), true};
    }
    void cancel() override {
        // Set before the stream is cancelled: a waiting next() may resume during that call, and
        // without the flag it would report a complete answer.
        cancelled_ = true;
        stream_.cancel();
    }

private:
    AiChunkStream stream_;
    bool ended_ = false;
    bool cancelled_ = false;
};

}  // namespace

// The history keeps its order, oldest or newest first as the caller gave it. This uses the socket
// pointer, which is null after the protected constructor, so a fake built that way has to override
// this method.
std::unique_ptr<AiQaAnswerStream> AiQaService::askQuestionStream(QString chatId,
                                                                 QList<AiQaConversationMessage> history,
                                                                 QString locale, QString question) {
    QJsonArray turns;
    for (const AiQaConversationMessage& m : history) {
        turns.append(m.toJson());
    }
    return std::make_unique<SocketAnswerStream>(
        socket_->requestAiQa(std::move(chatId), turns, std::move(locale), std::move(question)));
}

}  // namespace zt
