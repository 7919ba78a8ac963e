/*
 * Translates chat messages, in batches for chats with automatic translation on and singly when the
 * user asks, and keeps one result per message. On the automatic path requestAuto marks a message
 * pending and queues it, a timer starts sendBatch, and sendChunk asks the API and stores the
 * answers; translateNow does the same for one message without the queue. Results go through
 * setHolder, which signals changes. Settings are stored per account, so signedIn must come before
 * they can be read or saved. reset raises generation_, and answers asked for under an earlier
 * generation no longer change the messages.
 */
#include "features/chat/data/services/translation_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <cmath>

#include "core/analytics/analytics.h"
#include "core/services/credits_service.h"
#include "core/services/http_service.h"
#include "features/chat/domain/json_values.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/async/guard.h"
#include "libs/prefs/keys.h"
#include "libs/prefs/preferences.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(lcTranslation, "zt.chat.translation")

// A count or price: whole, from 0 up, within 32 bits; anything else reads as not sent.
std::optional<int> wholeNumber(const QJsonValue& value) {
    return wire::countInt(value);
}

// Never gives pending, which is a state set only on this side while an answer is awaited.
TranslationStatus statusNamed(const QString& name) {
    if (name == "translated"_L1) {
        return TranslationStatus::translated;
    }
    if (name == "limited"_L1) {
        return TranslationStatus::limited;
    }
    if (name == "failed"_L1) {
        return TranslationStatus::failed;
    }
    // "same", and any status this client does not know: nothing to show.
    return TranslationStatus::same;
}

std::optional<QString> optionalText(const QJsonValue& value) {
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

MessageTranslation pending(const QString& target) {
    return MessageTranslation{target, TranslationStatus::pending, std::nullopt, std::nullopt, false};
}

// Per account, then per chat: neither id can reach into another key.
QString accountChatKey(QStringView prefix, const QString& userId, const QString& chatId) {
    const QString account = prefs::key(prefix, userId) + QLatin1Char('.');
    return prefs::key(account, chatId);
}

}  // namespace

// ---- values

std::optional<AutoTranslate> AutoTranslate::fromJsonText(const QString& text) {
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject()) {
        return std::nullopt;
    }
    const QJsonValue target = doc.object().value("target"_L1);
    const QJsonValue since = doc.object().value("since"_L1);
    if (!target.isString() || !since.isDouble()) {
        return std::nullopt;
    }
    const double ms = since.toDouble();
    // Accepts whole milliseconds only: 1700000000000 passes, 1.5 does not. A stored text that
    // fails a check reads as no setting, which means automatic translation is off.
    if (!std::isfinite(ms) || std::floor(ms) != ms) {
        return std::nullopt;
    }
    return AutoTranslate{target.toString(), QDateTime::fromMSecsSinceEpoch(qint64(ms))};
}

QString AutoTranslate::toJsonText() const {
    const QJsonObject json{{"target"_L1, target}, {"since"_L1, since.toMSecsSinceEpoch()}};
    return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
}

TranslationQuota TranslationQuota::fromJson(const QJsonValue& json) {
    TranslationQuota quota;
    // A value that is not an object becomes an empty one, so the defaults stay. Fields are taken
    // singly: with a daily_free of 20 and a pack_size that is text, only dailyFree changes.
    const QJsonObject object = json.toObject();
    quota.dailyFree = wholeNumber(object.value("daily_free"_L1)).value_or(quota.dailyFree);
    quota.packSize = wholeNumber(object.value("pack_size"_L1)).value_or(quota.packSize);
    quota.packPrice = wholeNumber(object.value("pack_price"_L1)).value_or(quota.packPrice);
    return quota;
}

// ---- the routes

HttpTranslationApi::HttpTranslationApi(HttpService& http, QString baseUrl)
    : http_(http), baseUrl_(std::move(baseUrl)) {}

HttpTranslationApi::~HttpTranslationApi() = default;

QCoro::Task<TranslateResult> HttpTranslationApi::translate(QString chatId, QStringList messageIds,
                                                           QString target, QStringList names) {
    const QString url = baseUrl_ + u"/chats/"_s + HttpService::pathSegment(chatId) + u"/translate"_s;
    const QJsonObject body{{"message_ids"_L1, QJsonArray::fromStringList(messageIds)},
                           {"target"_L1, target},
                           {"names"_L1, QJsonArray::fromStringList(names)}};
    const HttpResponse response = co_await http_.post(url, body);
    // Any status but 200 fails the whole call. Faults in single entries are milder: they are
    // skipped below, and callers treat an id without an entry as failed.
    if (response.statusCode != 200) {
        throw TranslationException(u"translate "_s + QString::number(response.statusCode), false,
                                   response.statusCode);
    }
    const QJsonObject answer = QJsonDocument::fromJson(response.body.toUtf8()).object();
    TranslateResult result;
    for (const QJsonValue& value : answer.value("translations"_L1).toArray()) {
        const QJsonObject entry = value.toObject();
        const QJsonValue id = entry.value("message_id"_L1);
        if (!value.isObject() || !id.isString()) {
            continue;
        }
        // The target is the one asked for, not one read from the answer, so later comparisons with
        // the chat's setting hold.
        result.translations.insert(
            id.toString(), MessageTranslation{target, statusNamed(entry.value("status"_L1).toString()),
                                              optionalText(entry.value("text"_L1)),
                                              optionalText(entry.value("source"_L1)), false});
    }
    result.quota = TranslationQuota::fromJson(answer.value("quota"_L1));
    co_return result;
}

QCoro::Task<TranslationQuota> HttpTranslationApi::buyMore() {
    const HttpResponse response = co_await http_.post(baseUrl_ + u"/translations/more"_s);
    // Tested before the general case, since only this failure carries the flag for missing
    // credits, by which a caller can tell it from other failures.
    if (response.statusCode == 402) {
        throw TranslationException(u"Not enough credits"_s, true, 402);
    }
    if (response.statusCode != 200) {
        throw TranslationException(u"more "_s + QString::number(response.statusCode), false,
                                   response.statusCode);
    }
    const QJsonObject answer = QJsonDocument::fromJson(response.body.toUtf8()).object();
    co_return TranslationQuota::fromJson(answer.value("quota"_L1));
}

// ---- the service

const QStringList& TranslationService::languages() {
    static const QStringList codes{u"en"_s, u"pt"_s, u"es"_s, u"fr"_s, u"de"_s,
                                   u"it"_s, u"ru"_s, u"ja"_s, u"ko"_s, u"zh"_s};
    return codes;
}

TranslationService::TranslationService(std::unique_ptr<HttpTranslationApi> api,
                                       prefs::Preferences& preferences, async::Clock* clock, QObject* parent)
    : QObject(parent),
      api_(std::move(api)),
      preferences_(preferences),
      clock_(clock ? *clock : async::defaultClock()),
      quota_(std::make_unique<QuotaHolder>()) {
    // The timer is only created here; requestAuto starts it. The batch runs detached because a
    // timer callback has nobody to await it.
    batchTimer_ = clock_.createTimer([this] { async::detach(sendBatch(), u"Translation"_s); });
}

TranslationService::~TranslationService() = default;

// Reads userId_ without a check, as languageKey does too, so callers must first make sure that an
// account is signed in.
QString TranslationService::autoKey(const QString& chatId) const {
    return accountChatKey(u"chat_translate.", *userId_, chatId);
}

QString TranslationService::languageKey(const QString& chatId) const {
    return accountChatKey(u"chat_translate_lang.", *userId_, chatId);
}

// Creates an empty holder on first use. Holders are never removed, not even by reset, and each has
// its own allocation, so a returned reference stays good while the map grows.
TranslationService::TranslationHolder& TranslationService::watch(const QString& messageId) {
    std::unique_ptr<TranslationHolder>& holder = translations_[messageId];
    if (!holder) {
        holder = std::make_unique<TranslationHolder>();
    }
    return *holder;
}

// Unlike watch, this creates nothing. A message never seen and one whose holder was emptied both
// give nullopt.
std::optional<MessageTranslation> TranslationService::of(const QString& messageId) const {
    const auto it = translations_.find(messageId);
    return it == translations_.end() ? std::nullopt : it->second->value();
}

void TranslationService::setHolder(const QString& messageId, std::optional<MessageTranslation> translation) {
    TranslationHolder& holder = watch(messageId);
    // An unchanged value gives no signal. Otherwise the value is stored before the signal goes
    // out, so a slot that asks for the message reads the new state.
    if (holder.value() == translation) {
        return;
    }
    holder.setValue(std::move(translation));
    Q_EMIT translationChanged(messageId);
}

TranslationService::AutoHolder& TranslationService::autoFor(const QString& chatId) {
    std::unique_ptr<AutoHolder>& holder = autos_[chatId];
    if (!holder) {
        holder = std::make_unique<AutoHolder>();
    }
    // Tracked apart from autos_ because reset forgets what was read but keeps the holders.
    // Preferences are therefore read once per chat and account, and without an account the setting
    // is empty.
    if (!autosRead_.contains(chatId)) {
        autosRead_.insert(chatId);
        std::optional<AutoTranslate> stored;
        if (userId_) {
            if (const std::optional<QString> text = preferences_.getString(autoKey(chatId))) {
                stored = AutoTranslate::fromJsonText(*text);
            }
        }
        holder->setValue(stored);
    }
    return *holder;
}

QCoro::Task<> TranslationService::setAuto(QString chatId, std::optional<QString> language) {
    // Choosing a setting, on or off, also lifts the pause that the daily limit put on this chat.
    paused_.remove(chatId);
    AutoHolder& holder = autoFor(chatId);
    if (!language) {
        holder.setValue(std::nullopt);
        // Only the setting is removed. The language key stays, so languageFor still offers the
        // last language once automatic translation is off.
        if (userId_) {
            preferences_.remove(autoKey(chatId));
        }
        Analytics::translationAutoChanged(false);
        co_return;
    }
    // A change of language keeps the start time: on in English at 10:00 and switched to Portuguese
    // at 11:00, messages from 10:00 on still qualify. Switching off forgets it, so the next start
    // is the current time.
    const QDateTime since = holder.value() ? holder.value()->since : clock_.now();
    const AutoTranslate setting{*language, since};
    holder.setValue(setting);
    if (userId_) {
        preferences_.setString(autoKey(chatId), setting.toJsonText());
        preferences_.setString(languageKey(chatId), *language);
    }
    Analytics::translationAutoChanged(true, *language);
    co_return;
}

QString TranslationService::languageFor(const QString& chatId, const QString& fallback) const {
    if (!userId_) {
        return fallback;
    }
    const std::optional<QString> stored = preferences_.getString(languageKey(chatId));
    // A stored code that is not in the list of languages counts as none, and the fallback is used.
    return stored && languages().contains(*stored) ? *stored : fallback;
}

// Decides whether a message has text worth sending. Own, system, deleted, dice, coin, unsent and
// failed messages are out; the rest need two letters once mentions, custom emoji and links are
// taken away. So "ok" qualifies, while "k!" or a message holding nothing but a link does not.
bool TranslationService::canTranslate(const Message& message, const std::optional<QString>& myUserId) {
    if (message.messageType == MessageType::system || (myUserId && message.userId == *myUserId) ||
        message.deleted || message.diceRoll || message.coinFlip || message.status == MessageStatus::sending ||
        message.status == MessageStatus::failed) {
        return false;
    }
    static const QRegularExpression emoji(
        u":([es]:)?([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}):"_s,
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression links(uR"(\[[^\]\n]*\]\([^)\s]+\)|https?://\S+)"_s);
    // Counts letters of any script, which needs the Unicode option; digits, punctuation and
    // ordinary emoji are not letters.
    static const QRegularExpression letter(u"\\p{L}"_s, QRegularExpression::UseUnicodePropertiesOption);
    QString text = message.content;
    for (const Mention& mention : mentionsIn(text, message.mentions)) {
        // A space takes the place of what is removed, so the words on either side do not run
        // together and a later pattern cannot match across the gap.
        text.replace(mention.token(), u" "_s);
    }
    text.replace(emoji, u" "_s);
    text.replace(links, u" "_s);
    QRegularExpressionMatchIterator letters = letter.globalMatch(text);
    int count = 0;
    // Stops at the second letter, so a long message is not scanned to its end.
    while (letters.hasNext() && count < 2) {
        letters.next();
        ++count;
    }
    return count >= 2;
}

void TranslationService::requestAuto(const Message& message, const std::optional<QString>& myUserId,
                                     const QStringList& names) {
    const std::optional<AutoTranslate> setting = autoFor(message.chatId).value();
    // Messages from before the setting's start are left alone, so turning it on does not translate
    // the whole history.
    if (!setting || paused_.contains(message.chatId) || message.createdAt < setting->since) {
        return;
    }
    // A message pending, translated or found to be the same in this language is not asked for
    // again. One held in another language goes on and is requested anew.
    if (const std::optional<MessageTranslation> held = of(message.messageId);
        held && held->target == setting->target) {
        if (held->status != TranslationStatus::failed) {
            return;
        }
        const auto failed = failedAt_.constFind(message.messageId);
        // A failed message waits kRetryAfterMs before its next try. The monotonic clock keeps this
        // wait independent of changes to the system time.
        if (failed != failedAt_.cend() && clock_.monotonicMs() - *failed < kRetryAfterMs) {
            return;
        }
    }
    if (!canTranslate(message, myUserId)) {
        return;
    }
    // Marked before the batch is sent, so that a second request for the same message stops at the
    // check for a held translation.
    setHolder(message.messageId, pending(setting->target));
    // queue_ is a hash without order, so queueOrder_ remembers which chat came first. The check
    // has to come before the access below, which creates the entry.
    if (!queue_.contains(message.chatId)) {
        queueOrder_.append(message.chatId);
    }
    QStringList& ids = queue_[message.chatId];
    if (!ids.contains(message.messageId)) {
        ids.append(message.messageId);
    }
    QStringList& known = names_[message.chatId];
    for (const QString& name : names) {
        if (!known.contains(name)) {
            known.append(name);
        }
    }
    // A running timer is not restarted. The delay counts from the first queued message, so a
    // steady flow of messages cannot postpone the batch.
    if (!batchTimer_->isActive()) {
        batchTimer_->startSingleShot(kBatchDelayMs);
    }
}

void TranslationService::markFailed(const QString& messageId, const QString& target) {
    failedAt_.insert(messageId, clock_.monotonicMs());
    setHolder(messageId,
              MessageTranslation{target, TranslationStatus::failed, std::nullopt, std::nullopt, false});
}

QCoro::Task<> TranslationService::sendBatch() {
    batchTimer_->cancel();
    // Both are emptied before the first wait. Messages that arrive while this batch is being sent
    // start a queue and a timer of their own.
    const QStringList order = std::exchange(queueOrder_, {});
    const QHash<QString, QStringList> queued = std::exchange(queue_, {});
    const quint64 generation = generation_;
    const async::Guard guard(this);
    for (const QString& chatId : order) {
        const QStringList ids = queued.value(chatId);
        // Read when sending, not when queueing, so a language changed in between is the one asked
        // for.
        const std::optional<AutoTranslate> setting = autoFor(chatId).value();
        if (!setting) {
            // Automatic translation was switched off after these were queued. Their pending marks
            // are taken back, as no answer will come to replace them.
            for (const QString& id : ids) {
                setHolder(id, std::nullopt);
            }
            continue;
        }
        // With chunks of k, 2k + 1 messages go out as k, k and 1. Each chunk is awaited before the
        // next is sent.
        for (qsizetype at = 0; at < ids.size(); at += kChunkSize) {
            QCoro::Task<> chunk =
                sendChunk(chatId, ids.mid(at, kChunkSize), setting->target, names_.value(chatId), generation);
            co_await std::move(chunk);
            // The service may be gone after the wait, so the guard is asked before generation_ is
            // read. After a reset the rest of the batch is dropped, since it belongs to the former
            // account.
            if (!guard || generation != generation_) {
                co_return;
            }
        }
    }
}

QCoro::Task<> TranslationService::sendChunk(QString chatId, QStringList ids, QString target,
                                            QStringList names, quint64 generation) {
    const async::Guard guard(this);
    std::optional<TranslateResult> result;
    QString failure;
    try {
        QCoro::Task<TranslateResult> asking = api_->translate(chatId, ids, target, names);
        result = co_await std::move(asking);
    } catch (const std::exception& e) {
        // The failure is kept as text and not passed on, so one failed chunk does not stop the
        // chunks and chats after it.
        failure = failureText(e);
    }
    if (!guard || generation != generation_) {
        co_return;
    }
    if (!result) {
        qCWarning(lcTranslation).noquote() << "⚠️ [translate] auto: " + failure;
        // The whole chunk is marked failed, which ends the pending state and records the time from
        // which a retry is counted.
        for (const QString& id : ids) {
            markFailed(id, target);
        }
        co_return;
    }
    quota_->setValue(result->quota);
    int translated = 0;
    bool limited = false;
    for (const QString& id : ids) {
        const auto entry = result->translations.constFind(id);
        // An id that the answer leaves out counts as failed; otherwise the message would stay
        // pending and never be asked for again. The cases that read entry are reached only when it
        // exists.
        const TranslationStatus status =
            entry == result->translations.cend() ? TranslationStatus::failed : entry->status;
        switch (status) {
            case TranslationStatus::translated:
                ++translated;
                setHolder(id, *entry);
                break;
            case TranslationStatus::same:
                setHolder(id, *entry);
                break;
            case TranslationStatus::limited:
                limited = true;
                // Emptied, not marked failed, so once the pause is lifted requestAuto can ask for
                // the message again without the retry delay.
                setHolder(id, std::nullopt);
                break;
            case TranslationStatus::pending:  // the reader never makes it; treated as a failure
            case TranslationStatus::failed:
                markFailed(id, target);
                break;
        }
    }
    if (translated > 0) {
        Analytics::messagesTranslated(translated, true, target);
    }
    // The signal goes out once per pause: if two chunks of a chat both come back limited, the
    // second finds the chat already paused.
    if (limited && !paused_.contains(chatId)) {
        paused_.insert(chatId);
        qCInfo(lcTranslation).noquote() << "[translate] daily quota reached, pausing chat " + chatId;
        Q_EMIT limitReached(chatId);
    }
}

QCoro::Task<MessageTranslation> TranslationService::translateNow(Message message, QString target,
                                                                 QStringList names) {
    // The choice of language is remembered before the request, so it is kept even when the
    // translation fails.
    if (userId_) {
        preferences_.setString(languageKey(message.chatId), target);
    }
    if (const std::optional<MessageTranslation> held = of(message.messageId);
        held && held->target == target &&
        (held->status == TranslationStatus::translated || held->status == TranslationStatus::same)) {
        // Text already held in this language is shown again without a new request. copyWith(false)
        // switches from the original back to the translation.
        const MessageTranslation shown = held->copyWith(false);
        setHolder(message.messageId, shown);
        co_return shown;
    }
    setHolder(message.messageId, pending(target));
    const quint64 generation = generation_;
    const async::Guard guard(this);
    std::optional<TranslateResult> answer;
    // Kept so that the pending mark can be cleared before the caller receives the original
    // exception.
    std::exception_ptr failure;
    try {
        QCoro::Task<TranslateResult> asking =
            api_->translate(message.chatId, QStringList{message.messageId}, target, names);
        answer = co_await std::move(asking);
    } catch (...) {
        failure = std::current_exception();
    }
    // False when the service is gone or the account has changed. The caller still gets its result
    // or failure, but holders and quota are left untouched.
    const bool current = guard && generation == generation_;
    if (failure) {
        if (current) {
            setHolder(message.messageId, std::nullopt);
        }
        qCWarning(lcTranslation).noquote() << "⚠️ [translate] " + failureText(failure);
        std::rethrow_exception(failure);
    }
    const MessageTranslation result = answer->translations.value(
        message.messageId,
        MessageTranslation{target, TranslationStatus::failed, std::nullopt, std::nullopt, false});
    if (current) {
        quota_->setValue(answer->quota);
        if (result.status == TranslationStatus::translated) {
            setHolder(message.messageId, result);
            Analytics::messagesTranslated(1, false, target);
        } else {
            // Same, limited and failed are not kept for a single request; the message returns to
            // having no translation, and the caller learns the status from the returned value.
            setHolder(message.messageId, std::nullopt);
        }
    }
    co_return result;
}

void TranslationService::toggleOriginal(const QString& messageId) {
    const std::optional<MessageTranslation> held = of(messageId);
    // Only a translated message has two texts to switch between; for pending, failed or missing
    // ones this does nothing.
    if (held && held->status == TranslationStatus::translated) {
        setHolder(messageId, held->copyWith(!held->showingOriginal));
    }
}

QCoro::Task<TranslationQuota> TranslationService::buyMore() {
    const async::Guard guard(this);
    const TranslationQuota bought = co_await api_->buyMore();
    if (guard) {
        quota_->setValue(bought);
        // The new quota is shared by all chats, so each pause ends. Messages that met the limit
        // have empty holders and can be requested again.
        paused_.clear();
    }
    // Stands outside the guard, since the purchase has happened even if the service is gone by
    // now; it uses only the local result.
    Analytics::creditsSpent(CreditItem::translations, bought.packPrice);
    co_return bought;
}

void TranslationService::signedIn(const QString& userId) {
    const std::optional<QString> next = userId.isEmpty() ? std::nullopt : std::optional<QString>(userId);
    // The same account signing in again keeps its translations and queue. An empty id was turned
    // into nullopt above and counts as signed out.
    if (next == userId_) {
        return;
    }
    // Has to come before the assignment, because reset clears userId_ as its last step.
    reset();
    userId_ = next;
}

void TranslationService::reset() {
    // Makes requests still under way stale: sendBatch, sendChunk and translateNow compare this
    // number after their waits.
    ++generation_;
    batchTimer_->cancel();
    queueOrder_.clear();
    queue_.clear();
    names_.clear();
    paused_.clear();
    failedAt_.clear();
    // The ids are gathered first and signalled after the loop, because a slot may call watch and
    // insert into the map being walked.
    QStringList cleared;
    for (auto& [id, holder] : translations_) {
        if (holder->value()) {
            holder->setValue(std::nullopt);
            cleared.append(id);
        }
    }
    for (const QString& id : cleared) {
        Q_EMIT translationChanged(id);
    }
    // The chat holders stay (rows may hold them) but are read again from the next account's preferences.
    autosRead_.clear();
    // Emptied at once so that the former account's settings are not seen; the next autoFor fills
    // the same holder again.
    for (auto& [id, holder] : autos_) {
        holder->setValue(std::nullopt);
    }
    quota_->setValue(std::nullopt);
    userId_.reset();
}

}  // namespace zt
