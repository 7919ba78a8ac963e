#pragma once
// Translation of other people's chat lines into a language the user picks: one line on request, or every
// new line of a chat automatically, against a daily quota the service grants and credits top up.
//
//     ValueNotifier<std::optional<MessageTranslation>>& shown = translations.watch(message.messageId);
//     translations.requestAuto(message, myUserId, names);          // a row after it is drawn
//     MessageTranslation now = co_await translations.translateNow(message, "fr", names);
//     co_await translations.setAuto(chatId, "de");                  // std::nullopt turns it off
//
// - Automatic requests wait 300 ms after the first one, then go per chat in chunks of 20, one chunk after
//   the other. They never surface an error: a failed line shows nothing and is asked again only once its
//   last failure is 120 s old. The first "limited" answer pauses the chat's automatic translation (and
//   `limitReached` names it once) until `setAuto` for that chat, `buyMore` or the next account.
// - `translateNow` and `buyMore` pass their failures on (a TranslationException for a refused answer).
// - The automatic setting ("chat_translate.<user>.<chat>") and the last language chosen for a chat
//   ("chat_translate_lang.<user>.<chat>") are kept per account; the translations live in memory only.
// - `signedIn` with another account, and `reset`, forget everything held in memory; answers of requests
//   made before are dropped. Holders handed out stay valid (they show none), so rows can keep listening.
// UI thread only; the clock gives "now" and the batch timer.

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>

#include "core/errors/app_exception.h"
#include "core/utils/value_notifier.h"
#include "features/chat/domain/message.h"

namespace zt::prefs {
class Preferences;
}

namespace zt::async {
class Clock;
class Timer;
}  // namespace zt::async

namespace zt {

class HttpService;

// A chat's automatic translation: into `target`, for lines created from `since` on.
struct AutoTranslate {
    QString target;
    QDateTime since;  // local time

    // {"target": code, "since": epoch ms}; anything else (no string target, no whole-number since) is none.
    static std::optional<AutoTranslate> fromJsonText(const QString& text);
    QString toJsonText() const;

    bool operator==(const AutoTranslate&) const = default;
};

struct TranslationQuota {
    int dailyFree = 200;
    int packSize = 100;
    int packPrice = 5;  // credits

    // "daily_free", "pack_size", "pack_price"; a missing or non-numeric field (or object) keeps its default.
    static TranslationQuota fromJson(const QJsonValue& json);

    bool operator==(const TranslationQuota&) const = default;
};

struct TranslateResult {
    QHash<QString, MessageTranslation> translations;  // by message id
    TranslationQuota quota;
};

// A refused translation request; `notEnoughCredits` when buying more needs credits the user lacks.
class TranslationException : public Exception {
public:
    TranslationException(QString message, bool notEnoughCredits, std::optional<int> status = std::nullopt)
        : Exception(std::move(message), FailureKind::http, status), notEnoughCredits_(notEnoughCredits) {}
    QString typeName() const override { return QStringLiteral("TranslationException"); }
    bool notEnoughCredits() const { return notEnoughCredits_; }

private:
    bool notEnoughCredits_;
};

// The translation routes of the chat interface.
class HttpTranslationApi {
public:
    // `baseUrl`: CHAT_API_URL ("" when absent).
    HttpTranslationApi(HttpService& http, QString baseUrl);
    virtual ~HttpTranslationApi();

    // POST /chats/<id>/translate. Entries without a string "message_id" are skipped; an unknown status
    // reads as `same`. A status other than 200 throws TranslationException("translate <status>").
    virtual QCoro::Task<TranslateResult> translate(QString chatId, QStringList messageIds, QString target,
                                                   QStringList names);
    // POST /translations/more: 402 throws TranslationException("Not enough credits", true); another
    // status than 200 TranslationException("more <status>").
    virtual QCoro::Task<TranslationQuota> buyMore();

private:
    HttpService& http_;
    QString baseUrl_;
};

class TranslationService : public QObject {
    Q_OBJECT
public:
    using TranslationHolder = ValueNotifier<std::optional<MessageTranslation>>;
    using AutoHolder = ValueNotifier<std::optional<AutoTranslate>>;
    using QuotaHolder = ValueNotifier<std::optional<TranslationQuota>>;

    static constexpr qint64 kBatchDelayMs = 300;
    static constexpr int kChunkSize = 20;
    static constexpr qint64 kRetryAfterMs = 120000;

    // The target languages offered, in this order.
    static const QStringList& languages();

    // The clock defaults to the default clock.
    TranslationService(std::unique_ptr<HttpTranslationApi> api, prefs::Preferences& preferences,
                       async::Clock* clock = nullptr, QObject* parent = nullptr);
    ~TranslationService() override;

    // The message's translation (none at first); the same holder for the life of the service.
    TranslationHolder& watch(const QString& messageId);
    std::optional<MessageTranslation> of(const QString& messageId) const;
    // The chat's automatic setting, read from the account's preferences on first use.
    AutoHolder& autoFor(const QString& chatId);
    QuotaHolder& quota() { return *quota_; }

    // None turns automatic translation off; a code turns it on, or changes its language keeping `since`.
    QCoro::Task<> setAuto(QString chatId, std::optional<QString> language);
    // The language last chosen for the chat when it is one of `languages()`, else `fallback`.
    QString languageFor(const QString& chatId, const QString& fallback) const;

    // False for system lines, own lines, deleted ones, dice rolls and coin flips, lines still sending or
    // failed, and lines with fewer than two letters once mentions, emoji codes and links are taken out.
    static bool canTranslate(const Message& message, const std::optional<QString>& myUserId);

    // Queues the line when the chat translates automatically (see above); `names` are the chat's people
    // and characters, which the service keeps as they are.
    void requestAuto(const Message& message, const std::optional<QString>& myUserId,
                     const QStringList& names);
    // A one-off translation; a line already shown in `target` answers at once (and shows the translation
    // again). The holder keeps only a translated result; the result tells same, limited and failed apart.
    QCoro::Task<MessageTranslation> translateNow(Message message, QString target, QStringList names);
    // Between the translated text and the original, for translated lines only.
    void toggleOriginal(const QString& messageId);
    // Buys one pack of translations; un-pauses every chat.
    QCoro::Task<TranslationQuota> buyMore();

    void signedIn(const QString& userId);
    void reset();
    const std::optional<QString>& userId() const { return userId_; }
    bool isPaused(const QString& chatId) const { return paused_.contains(chatId); }

Q_SIGNALS:
    // A chat whose automatic translation the quota paused.
    void limitReached(const QString& chatId);
    // A message's translation changed (arrived, failed, switched between original and translation).
    void translationChanged(const QString& messageId);

private:
    void setHolder(const QString& messageId, std::optional<MessageTranslation> translation);
    void markFailed(const QString& messageId, const QString& target);
    QCoro::Task<> sendBatch();
    QCoro::Task<> sendChunk(QString chatId, QStringList ids, QString target, QStringList names,
                            quint64 generation);
    QString autoKey(const QString& chatId) const;
    QString languageKey(const QString& chatId) const;

    std::unique_ptr<HttpTranslationApi> api_;
    prefs::Preferences& preferences_;
    async::Clock& clock_;
    std::unique_ptr<async::Timer> batchTimer_;
    std::optional<QString> userId_;
    quint64 generation_ = 0;  // bumped by reset: answers of an earlier account are dropped

    std::map<QString, std::unique_ptr<TranslationHolder>> translations_;
    std::map<QString, std::unique_ptr<AutoHolder>> autos_;
    QSet<QString> autosRead_;  // chats whose holder holds this account's setting
    std::unique_ptr<QuotaHolder> quota_;

    QStringList queueOrder_;             // chats in the order they were first queued
    QHash<QString, QStringList> queue_;  // chat → its queued message ids, in queue order
    QHash<QString, QStringList> names_;  // every name collected per chat
    QSet<QString> paused_;
    QHash<QString, qint64> failedAt_;  // message id → monotonic ms of its last automatic failure
};

}  // namespace zt
