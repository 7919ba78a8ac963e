/*
 * Mutes and unmutes chats over HTTP and keeps, per account, the time each mute ends, with a copy
 * in the preferences. A change shows locally at once and is then sent; `begin` and `finish`
 * bracket the request, so the chat's latest change settles on the service's answer or, on failure,
 * falls back to the last confirmed end. Ends that come with chat lists are merged by
 * `applyServer`, except for chats changed here recently. `publish` derives the muted ids from the
 * ends and arms one timer for the next expiry. After an account change, late answers no longer
 * touch the state.
 */
#include "core/services/chat_mute_service.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "core/analytics/analytics.h"
#include "core/errors/app_exception.h"
#include "core/services/chat_services_log.h"
#include "core/services/http_service.h"
#include "core/storage/account_prefs.h"
#include "features/chat/domain/json_values.h"
#include "libs/async/clock.h"
#include "libs/prefs/keys.h"
#include "libs/prefs/preferences.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

QString address(const QString& base, const QString& chatId) {
    return base + u"/chats/"_s + HttpService::pathSegment(chatId) + u"/mute"_s;
}

}  // namespace

// These words are both the request's "for" value and the duration given to analytics.
QString muteDurationWire(MuteDuration duration) {
    switch (duration) {
        case MuteDuration::eightHours:
            return u"8h"_s;
        case MuteDuration::week:
            return u"1w"_s;
        case MuteDuration::always:
            break;
    }
    return u"always"_s;
}

ChatMuteApi::~ChatMuteApi() = default;

HttpChatMuteApi::HttpChatMuteApi(HttpService& http, QString baseUrl)
    : http_(http), baseUrl_(std::move(baseUrl)) {}

QCoro::Task<std::optional<QDateTime>> HttpChatMuteApi::mute(QString chatId, MuteDuration duration) {
    const QString url = address(baseUrl_, chatId);
    const QJsonObject body{{"for"_L1, muteDurationWire(duration)}};
    const HttpResponse response = co_await http_.put(url, body);
    if (response.statusCode != 200) {
        throw Exception::http(response.statusCode, u"PUT mute "_s + QString::number(response.statusCode));
    }
    const QJsonDocument doc = QJsonDocument::fromJson(response.body.toUtf8());
    // A body that is not a JSON object is treated like a missing "muted_until": the result has no
    // value and the mute still counts as accepted.
    const QJsonValue until = doc.isObject() ? doc.object().value("muted_until"_L1) : QJsonValue();
    co_return wire::instantOf(until, wire::EpochUnit::Seconds);
}

QCoro::Task<> HttpChatMuteApi::unmute(QString chatId) {
    const HttpResponse response = co_await http_.del(address(baseUrl_, chatId));
    if (response.statusCode != 200) {
        throw Exception::http(response.statusCode, u"DELETE mute "_s + QString::number(response.statusCode));
    }
}

ChatMuteService::ChatMuteService(std::unique_ptr<ChatMuteApi> api, prefs::Preferences& preferences,
                                 async::Clock* clock, QObject* parent)
    : QObject(parent),
      api_(std::move(api)),
      preferences_(preferences),
      clock_(clock ? *clock : async::defaultClock()),
      expiry_(clock_.createTimer()) {
    // When a mute runs out, publishing again drops it from the muted ids and arms the timer for
    // the next one.
    expiry_->setCallback([this] { publish(); });
    if (const std::optional<QString> cached = AccountPrefs::signedIn(preferences_)) {
        userId_ = cached;
        ends_ = restored(*cached);
        publish();
    }
}

ChatMuteService::~ChatMuteService() = default;

QString ChatMuteService::storageKey(const QString& userId) {
    return prefs::key(u"chat_mutes.", userId);
}

const QDateTime& ChatMuteService::alwaysUntil() {
    static const QDateTime until = QDateTime::fromMSecsSinceEpoch(kAlwaysUntilMs);
    return until;
}

bool ChatMuteService::isAlways(const QDateTime& end) {
    // Tests for a far year instead of one exact instant, so an endless mute is recognised even if
    // the service's end differs from `alwaysUntil`.
    return end.toLocalTime().date().year() >= 9000;
}

// Signing in the same account again returns early, so its running requests stay valid.
void ChatMuteService::signedIn(const QString& userId) {
    if (userId_ == userId) {
        return;
    }
    // Cuts off requests still running for the earlier account before the state is replaced.
    // `changes_` is cleared too, or that account's recent edits would keep `applyServer` from
    // updating the same chats.
    account_.invalidate();
    userId_ = userId;
    ends_ = restored(userId);
    changes_.clear();
    pending_.clear();
    publish();
}

// Clears memory only. Nothing is saved, so the account's stored mutes are there at its next
// sign-in.
void ChatMuteService::reset() {
    account_.invalidate();
    userId_.reset();
    ends_.clear();
    changes_.clear();
    pending_.clear();
    publish();
}

// Compares with the clock on each call, so a mute that has ended reads as unmuted even before the
// timer has fired.
bool ChatMuteService::isMuted(const QString& chatId) const {
    const auto it = ends_.constFind(chatId);
    return it != ends_.constEnd() && it.value().toMSecsSinceEpoch() > clock_.nowMs();
}

std::optional<QDateTime> ChatMuteService::mutedUntil(const QString& chatId) const {
    if (!isMuted(chatId)) {
        return std::nullopt;
    }
    return ends_.value(chatId);
}

// The end shown until the service answers: 8 × 3,600,000 ms is 28,800,000, and 7 × 86,400,000 ms
// is 604,800,000.
QDateTime ChatMuteService::localEnd(MuteDuration duration) const {
    switch (duration) {
        case MuteDuration::eightHours:
            return QDateTime::fromMSecsSinceEpoch(clock_.nowMs() + 28'800'000);
        case MuteDuration::week:
            return QDateTime::fromMSecsSinceEpoch(clock_.nowMs() + 604'800'000);
        case MuteDuration::always:
            break;
    }
    return alwaysUntil();
}

// Has to run before `setLocal`, since it remembers the end shown so far as the one to fall back
// to. With another change of the chat already running it keeps the older value, because the shown
// end is then still unconfirmed.
quint64 ChatMuteService::begin(const QString& chatId) {
    Changes& changes = pending_[chatId];
    if (changes.running == 0) {
        changes.confirmed =
            ends_.contains(chatId) ? std::optional<QDateTime>(ends_.value(chatId)) : std::nullopt;
    }
    ++changes.running;
    return ++changes.latest;
}

// Example: a mute is change 1 and an unmute soon after is change 2. If 1 succeeds first, its end
// is only remembered as confirmed. If 2 then fails, that end is shown and the chat is muted again.
void ChatMuteService::finish(const QString& chatId, quint64 change, bool confirmed,
                             const std::optional<QDateTime>& end) {
    const auto it = pending_.find(chatId);
    // No entry means there is nothing left to settle for this chat.
    if (it == pending_.end()) {
        return;
    }
    Changes& changes = it.value();
    if (confirmed) {
        changes.confirmed = end;
    }
    // Only the latest change of the chat decides what shows: an older answer, whether a success or a
    // failure, arriving after a newer change was made never overwrites it.
    if (change == changes.latest) {
        setLocal(chatId, changes.confirmed);
    }
    if (--changes.running == 0) {
        pending_.erase(it);
    }
}

QCoro::Task<> ChatMuteService::mute(QString chatId, MuteDuration duration, bool direct, QString source) {
    const quint64 change = begin(chatId);
    setLocal(chatId, localEnd(duration));
    const async::Guard guard(account_.token());
    try {
        const std::optional<QDateTime> until = co_await api_->mute(chatId, duration);
        if (guard) {
            // The service's end wins. Without one, the end is computed again from the time of the
            // answer.
            finish(chatId, change, true, until ? *until : localEnd(duration));
        }
    } catch (...) {
        chatServicesWarning(u"[Mute] mute failed: "_s + failureText(std::current_exception()));
        if (guard) {
            finish(chatId, change, false, std::nullopt);
        }
        // Rethrown after the state is settled, so the caller learns of the failure and no
        // analytics event is sent.
        throw;
    }
    Analytics::chatMuted(direct, muteDurationWire(duration), source);
}

QCoro::Task<> ChatMuteService::unmute(QString chatId, bool direct, QString source) {
    const quint64 change = begin(chatId);
    setLocal(chatId, std::nullopt);
    const async::Guard guard(account_.token());
    try {
        co_await api_->unmute(chatId);
        if (guard) {
            finish(chatId, change, true, std::nullopt);
        }
    } catch (...) {
        chatServicesWarning(u"[Mute] unmute failed: "_s + failureText(std::current_exception()));
        if (guard) {
            finish(chatId, change, false, std::nullopt);
        }
        throw;
    }
    Analytics::chatUnmuted(direct, source);
}

// A list may have been fetched before a local change reached the service, so chats changed
// recently keep their local end.
void ChatMuteService::applyServer(const QList<Chat>& chats) {
    const qint64 nowMs = clock_.nowMs();
    bool any = false;
    for (const Chat& chat : chats) {
        if (changes_.changedRecently(chat.id, nowMs)) {
            continue;
        }
        if (!chat.mutedUntil) {
            // The removal stands left of `||` so that it runs for each such chat. The other way
            // round, it would be skipped once `any` is true.
            any = ends_.remove(chat.id) > 0 || any;
        } else if (!ends_.contains(chat.id) || ends_.value(chat.id) != *chat.mutedUntil) {
            ends_.insert(chat.id, *chat.mutedUntil);
            any = true;
        }
    }
    if (any) {
        publish();
        save();
    }
}

void ChatMuteService::setLocal(const QString& chatId, const std::optional<QDateTime>& end) {
    if (end) {
        ends_.insert(chatId, *end);
    } else {
        ends_.remove(chatId);
    }
    // Noted for answers and fallbacks as well as for the user's own changes, so each of them
    // restarts the time in which `applyServer` skips the chat.
    changes_.note(chatId, clock_.nowMs());
    publish();
    save();
}

void ChatMuteService::publish() {
    expiry_->cancel();
    const qint64 nowMs = clock_.nowMs();
    QSet<QString> muted;
    std::optional<qint64> earliest;
    for (auto it = ends_.cbegin(); it != ends_.cend(); ++it) {
        const qint64 endMs = it.value().toMSecsSinceEpoch();
        // An ended mute is only left out of the muted ids here. Its entry stays in `ends_`.
        if (endMs <= nowMs) {
            continue;
        }
        muted.insert(it.key());
        // Endless mutes never set the timer. With ends 5 and 60 minutes away, it is armed for the
        // first, and the publish it triggers arms it for the second.
        if (!isAlways(it.value()) && (!earliest || endMs < *earliest)) {
            earliest = endMs;
        }
    }
    if (earliest) {
        // The extra second makes sure the end has passed when the callback runs.
        expiry_->startSingleShot(*earliest - nowMs + 1000);
    }
    // The signal follows the set of ids, not the ends, so lengthening a running mute emits
    // nothing.
    if (muted != mutedIds_) {
        mutedIds_ = muted;
        Q_EMIT mutesChanged();
    }
}

void ChatMuteService::save() const {
    if (!userId_) {
        return;
    }
    const qint64 nowMs = clock_.nowMs();
    QJsonObject stored;
    for (auto it = ends_.cbegin(); it != ends_.cend(); ++it) {
        const qint64 endMs = it.value().toMSecsSinceEpoch();
        if (endMs > nowMs) {
            // Stored in whole seconds, the unit `restored` reads. The division drops the rest, so
            // an end can come back up to 999 ms earlier.
            stored.insert(it.key(), endMs / 1000);
        }
    }
    preferences_.setString(storageKey(*userId_),
                           QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact)));
}

QHash<QString, QDateTime> ChatMuteService::restored(const QString& userId) const {
    const std::optional<QString> stored = preferences_.getString(storageKey(userId));
    if (!stored) {
        return {};
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8(), &error);
    // Valid JSON of another shape, such as an array, is refused as well. The parser reports no
    // error then, hence the text of its own.
    if (!doc.isObject()) {
        chatServicesWarning(u"[Mute] cache unreadable: "_s + (error.error != QJsonParseError::NoError
                                                                  ? error.errorString()
                                                                  : u"not an object"_s));
        return {};
    }
    const qint64 nowMs = clock_.nowMs();
    QHash<QString, QDateTime> ends;
    const QJsonObject object = doc.object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const std::optional<QDateTime> end = wire::instantOf(it.value(), wire::EpochUnit::Seconds);
        if (end && end->toMSecsSinceEpoch() > nowMs) {
            ends.insert(it.key(), *end);
        }
    }
    return ends;
}

}  // namespace zt
