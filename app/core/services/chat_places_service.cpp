/*
 * Keeps the signed-in account's pinned and archived chats in memory, in the preferences and on the
 * server. A user's change is applied and saved locally first, then sent; a refusal puts the former
 * state back and rethrows, unless the account changed while the request ran. Local edits pass
 * through `changed`, which notes the time, signals and saves. `applyServer` merges server lists
 * around chats with a recent local change and does not note its own edits. Signals go out from
 * `publish`, which compares the current state with the last one shown.
 */
#include "core/services/chat_places_service.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

#include "core/analytics/analytics.h"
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

// The answer's `key` as a time; none when the body is not an object or the value not a number.
std::optional<QDateTime> timeIn(const HttpResponse& response, QLatin1String key, wire::EpochUnit unit) {
    const QJsonDocument doc = QJsonDocument::fromJson(response.body.toUtf8());
    if (!doc.isObject()) {
        return std::nullopt;
    }
    // The unit must match the field: pin times arrive in milliseconds and archive times in
    // seconds, so a mix-up would be wrong by a factor of 1000. A missing key gives an undefined
    // value, which counts as no time.
    return wire::instantOf(doc.object().value(key), unit);
}

// Other 2xx codes fail too. A status of 500 for "PUT pin" reads "PUT pin 500".
void expectOk(const HttpResponse& response, const QString& what) {
    if (response.statusCode != 200) {
        throw Exception::http(response.statusCode, what + u" "_s + QString::number(response.statusCode));
    }
}

}  // namespace

ChatPlacesApi::~ChatPlacesApi() = default;

HttpChatPlacesApi::HttpChatPlacesApi(HttpService& http, QString baseUrl)
    : http_(http), baseUrl_(std::move(baseUrl)) {}

// The id is passed through `pathSegment` so that it stays one part of the path; `what` is appended
// as it stands and must be a plain word.
QString HttpChatPlacesApi::address(const QString& chatId, const QString& what) const {
    return baseUrl_ + u"/chats/"_s + HttpService::pathSegment(chatId) + u"/"_s + what;
}

QCoro::Task<std::optional<QDateTime>> HttpChatPlacesApi::pin(QString chatId) {
    const HttpResponse response = co_await http_.put(address(chatId, u"pin"_s));
    // Checked before `expectOk`, which would turn it into a general HTTP error. Callers get the
    // same `PinsFull` whether the server or the local count refuses.
    if (response.statusCode == 409) {
        throw PinsFull();
    }
    expectOk(response, u"PUT pin"_s);
    // An answer without a usable time is still a success; the caller then keeps its local time.
    co_return timeIn(response, "pinned_at"_L1, wire::EpochUnit::Milliseconds);
}

QCoro::Task<> HttpChatPlacesApi::unpin(QString chatId) {
    const HttpResponse response = co_await http_.del(address(chatId, u"pin"_s));
    expectOk(response, u"DELETE pin"_s);
}

QCoro::Task<std::optional<QDateTime>> HttpChatPlacesApi::archive(QString chatId) {
    const HttpResponse response = co_await http_.put(address(chatId, u"archive"_s));
    expectOk(response, u"PUT archive"_s);
    co_return timeIn(response, "archived_at"_L1, wire::EpochUnit::Seconds);
}

QCoro::Task<> HttpChatPlacesApi::unarchive(QString chatId) {
    const HttpResponse response = co_await http_.del(address(chatId, u"archive"_s));
    expectOk(response, u"DELETE archive"_s);
}

ChatPlacesService::ChatPlacesService(std::unique_ptr<ChatPlacesApi> api, prefs::Preferences& preferences,
                                     async::Clock* clock, QObject* parent)
    : QObject(parent),
      api_(std::move(api)),
      preferences_(preferences),
      clock_(clock ? *clock : async::defaultClock()) {
    if (const std::optional<QString> cached = AccountPrefs::signedIn(preferences_)) {
        userId_ = cached;
        restore(*cached);
        // Nobody can be connected yet, but this fills the shown copies, so a later publish signals
        // real differences and not the restored state.
        publish();
    }
}

ChatPlacesService::~ChatPlacesService() = default;

QString ChatPlacesService::storageKey(const QString& userId) {
    return prefs::key(u"chat_places.", userId);
}

QDateTime ChatPlacesService::now() const {
    return clock_.now();
}

void ChatPlacesService::signedIn(const QString& userId) {
    // Signing in again as the same user must not drop the state or cut off changes still waiting
    // for an answer.
    if (userId_ == userId) {
        return;
    }
    // Turns the guards of running requests false, so a late answer for the former account cannot
    // write into the next one's state.
    account_.invalidate();
    userId_ = userId;
    pins_.clear();
    archive_.clear();
    // Change times left from the former account would keep the new account's server lists from
    // updating the same chat ids.
    changes_.clear();
    restore(userId);
    publish();
}

// Memory is emptied without a save, so the stored places stay in the preferences for the next
// sign-in of that user.
void ChatPlacesService::reset() {
    account_.invalidate();
    userId_.reset();
    pins_.clear();
    archive_.clear();
    changes_.clear();
    publish();
}

int ChatPlacesService::pinnedIn(bool direct) const {
    return static_cast<int>(std::count_if(pins_.cbegin(), pins_.cend(),
                                          [direct](const ChatPin& pin) { return pin.direct == direct; }));
}

// The chat is taken by value because the coroutine uses it after the wait, when a caller's object
// might be gone.
QCoro::Task<> ChatPlacesService::pin(Chat chat) {
    if (pins_.contains(chat.id)) {
        co_return;
    }
    const bool direct = chat.kind == ChatKind::direct;
    // The limit holds for direct and other chats separately. It is checked before anything is
    // changed or sent, so a refusal here needs no rollback.
    if (pinnedIn(direct) >= kMaxPinsPerKind) {
        throw PinsFull();
    }
    // Pinning takes the chat out of the archive; its old time is kept here because the rollback
    // needs it.
    const std::optional<QDateTime> archived =
        archive_.contains(chat.id) ? std::optional<QDateTime>(archive_.value(chat.id)) : std::nullopt;
    setPin(chat.id, ChatPin{now(), direct});
    setArchive(chat.id, std::nullopt);
    // Taken before the wait, so that it is tied to the account the change was made for.
    const async::Guard guard(account_.token());
    try {
        const std::optional<QDateTime> pinnedAt = co_await api_->pin(chat.id);
        // The server's time replaces the local one because pins are sorted by it; a device clock
        // that is off would otherwise decide the order.
        if (guard && pinnedAt) {
            setPin(chat.id, ChatPin{*pinnedAt, direct});
        }
    } catch (const std::exception& e) {
        chatServicesWarning(u"[Places] pin failed: "_s + failureText(e));
        // After a switch of account there is nothing to put back, but the caller still gets the
        // error.
        if (guard) {
            setPin(chat.id, std::nullopt);
            setArchive(chat.id, archived);
        }
        throw;
    }
    Analytics::chatPinned(direct);
    // Reported after success, and only if the pin really moved the chat out of the archive.
    if (archived) {
        Analytics::chatUnarchived(u"pin"_s);
    }
}

QCoro::Task<> ChatPlacesService::unpin(Chat chat) {
    if (!pins_.contains(chat.id)) {
        co_return;
    }
    // The whole pin is kept, not just the fact of it: with its old time a refused unpin returns to
    // its former place in the order.
    const ChatPin before = pins_.value(chat.id);
    setPin(chat.id, std::nullopt);
    const async::Guard guard(account_.token());
    try {
        co_await api_->unpin(chat.id);
    } catch (const std::exception& e) {
        chatServicesWarning(u"[Places] unpin failed: "_s + failureText(e));
        if (guard) {
            setPin(chat.id, before);
        }
        throw;
    }
    Analytics::chatUnpinned(chat.kind == ChatKind::direct);
}

QCoro::Task<> ChatPlacesService::archive(Chat chat) {
    // Only groups can be archived; for other kinds the call ends quietly, without a request or an
    // error.
    if (chat.kind != ChatKind::group || archive_.contains(chat.id)) {
        co_return;
    }
    // Archiving drops the pin, so the mirror image of `pin` applies: the old pin is remembered and
    // restored on refusal.
    const std::optional<ChatPin> pinned =
        pins_.contains(chat.id) ? std::optional<ChatPin>(pins_.value(chat.id)) : std::nullopt;
    setArchive(chat.id, now());
    setPin(chat.id, std::nullopt);
    const async::Guard guard(account_.token());
    try {
        const std::optional<QDateTime> archivedAt = co_await api_->archive(chat.id);
        if (guard && archivedAt) {
            setArchive(chat.id, *archivedAt);
        }
    } catch (const std::exception& e) {
        chatServicesWarning(u"[Places] archive failed: "_s + failureText(e));
        if (guard) {
            setArchive(chat.id, std::nullopt);
            setPin(chat.id, pinned);
        }
        throw;
    }
    Analytics::chatArchived();
}

QCoro::Task<> ChatPlacesService::unarchive(Chat chat) {
    if (!archive_.contains(chat.id)) {
        co_return;
    }
    const QDateTime before = archive_.value(chat.id);
    setArchive(chat.id, std::nullopt);
    const async::Guard guard(account_.token());
    try {
        co_await api_->unarchive(chat.id);
    } catch (const std::exception& e) {
        chatServicesWarning(u"[Places] unarchive failed: "_s + failureText(e));
        if (guard) {
            setArchive(chat.id, before);
        }
        throw;
    }
    Analytics::chatUnarchived(u"hold_menu"_s);
}

// Drops the pin on this device without a request. As the change time is noted, a server list that
// still has the pin does not bring it back while the change is recent.
void ChatPlacesService::forget(const QString& chatId) {
    if (pins_.contains(chatId)) {
        setPin(chatId, std::nullopt);
    }
}

void ChatPlacesService::onNewMessage(const QString& chatId, const QString& senderId) {
    // The user's own message leaves the chat archived; one from somebody else brings it back,
    // locally and without a request.
    if (archive_.contains(chatId) && senderId != userId_.value_or(QString())) {
        setArchive(chatId, std::nullopt);
    }
}

void ChatPlacesService::applyServer(const QList<Chat>& chats, bool direct) {
    const qint64 nowMs = clock_.nowMs();
    QSet<QString> listed;
    for (const Chat& chat : chats) {
        listed.insert(chat.id);
    }
    bool any = false;
    for (auto it = pins_.begin(); it != pins_.end();) {
        // The list covers one kind only. Without the comparison of kinds, a list of direct chats
        // would drop every group pin as missing.
        if (it.value().direct == direct && !listed.contains(it.key()) &&
            !changes_.changedRecently(it.key(), nowMs)) {
            // `erase` returns the next entry, so the iterator is advanced only in the other
            // branch; doing both would skip one.
            it = pins_.erase(it);
            any = true;
        } else {
            ++it;
        }
    }
    // Archive entries do not record a kind and are made for groups, so a list of direct chats must
    // not judge them as missing.
    if (!direct) {
        for (auto it = archive_.begin(); it != archive_.end();) {
            if (!listed.contains(it.key()) && !changes_.changedRecently(it.key(), nowMs)) {
                it = archive_.erase(it);
                any = true;
            } else {
                ++it;
            }
        }
    }
    for (const Chat& chat : chats) {
        if (changes_.changedRecently(chat.id, nowMs)) {
            continue;
        }
        if (!chat.pinnedAt) {
            // The removal stands first on purpose: with `any` in front, short-circuiting would
            // skip it as soon as an earlier chat had changed something.
            any = pins_.remove(chat.id) > 0 || any;
        } else {
            const ChatPin pin{*chat.pinnedAt, chat.kind == ChatKind::direct};
            // Equal values are left untouched, so a list that brings nothing new causes neither a
            // signal nor a write.
            if (!pins_.contains(chat.id) || pins_.value(chat.id) != pin) {
                pins_.insert(chat.id, pin);
                any = true;
            }
        }
        if (chat.kind == ChatKind::direct || !chat.archivedAt) {
            any = archive_.remove(chat.id) > 0 || any;
        } else if (!archive_.contains(chat.id) || archive_.value(chat.id) != *chat.archivedAt) {
            archive_.insert(chat.id, *chat.archivedAt);
            any = true;
        }
    }
    // Calls these two directly instead of `changed`: noting the server's values as local changes
    // would make the next list be ignored for those chats.
    if (any) {
        publish();
        save();
    }
}

// Oldest pin first, then the other chats in their given order. With b pinned at 200 and a at 100,
// the list c, b, a becomes a, b, c.
QList<Chat> ChatPlacesService::sortPinnedFirst(const QList<Chat>& chats,
                                               const QHash<QString, ChatPin>& pins) {
    QList<Chat> pinned;
    for (const Chat& chat : chats) {
        if (pins.contains(chat.id)) {
            pinned.append(chat);
        }
    }
    if (pinned.isEmpty()) {
        return chats;
    }
    std::stable_sort(pinned.begin(), pinned.end(), [&pins](const Chat& a, const Chat& b) {
        const QDateTime at = pins.value(a.id).at;
        const QDateTime bt = pins.value(b.id).at;
        if (at != bt) {
            return at < bt;
        }
        // Equal times are decided by id, so the order does not depend on how the list came in.
        return a.id < b.id;
    });
    QList<Chat> ordered = pinned;
    for (const Chat& chat : chats) {
        if (!pins.contains(chat.id)) {
            ordered.append(chat);
        }
    }
    return ordered;
}

// The same order as above, but it moves the shared handles around instead of copying whole chats.
ChatList ChatPlacesService::sortPinnedFirst(const ChatList& chats, const QHash<QString, ChatPin>& pins) {
    QList<SharedChat> pinned;
    for (const SharedChat& chat : chats.shared()) {
        if (pins.contains(chat->id)) {
            pinned.append(chat);
        }
    }
    if (pinned.isEmpty()) {
        return chats;
    }
    std::stable_sort(pinned.begin(), pinned.end(), [&pins](const SharedChat& a, const SharedChat& b) {
        const QDateTime at = pins.value(a->id).at;
        const QDateTime bt = pins.value(b->id).at;
        if (at != bt) {
            return at < bt;
        }
        return a->id < b->id;
    });
    ChatList ordered(pinned);
    // Room for the full list at once, as the unpinned chats are appended to the pinned ones.
    ordered.reserve(chats.size());
    for (const SharedChat& chat : chats.shared()) {
        if (!pins.contains(chat->id)) {
            ordered.append(chat);
        }
    }
    return ordered;
}

void ChatPlacesService::setPin(const QString& chatId, const std::optional<ChatPin>& pin) {
    if (pin) {
        pins_.insert(chatId, *pin);
    } else {
        pins_.remove(chatId);
    }
    // Runs even if the map did not change, and for rollbacks too, so a restored chat also counts
    // as just changed.
    changed(chatId);
}

void ChatPlacesService::setArchive(const QString& chatId, const std::optional<QDateTime>& at) {
    if (at) {
        archive_.insert(chatId, *at);
    } else {
        archive_.remove(chatId);
    }
    changed(chatId);
}

void ChatPlacesService::changed(const QString& chatId) {
    // Noted before the signals go out, so a slot that merges a server list already finds this chat
    // protected.
    changes_.note(chatId, clock_.nowMs());
    publish();
    save();
}

void ChatPlacesService::publish() {
    if (pins_ != shownPins_) {
        // The copy is updated before the signal, so a slot that leads to another publish does not
        // signal the same difference again.
        shownPins_ = pins_;
        Q_EMIT pinsChanged();
    }
    // Only the ids are compared here: a new archive time for the same chat gives no signal,
    // whereas a new pin time does, because it can move the chat.
    const QSet<QString> archived(archive_.keyBegin(), archive_.keyEnd());
    if (archived != shownArchived_) {
        shownArchived_ = archived;
        Q_EMIT archivedIdsChanged();
    }
}

void ChatPlacesService::save() const {
    // Without an account there is no key to save under.
    if (!userId_) {
        return;
    }
    QJsonObject pins;
    for (auto it = pins_.cbegin(); it != pins_.cend(); ++it) {
        pins.insert(it.key(), QJsonObject{{"at"_L1, it.value().at.toMSecsSinceEpoch()},
                                          {"direct"_L1, it.value().direct}});
    }
    QJsonObject archived;
    for (auto it = archive_.cbegin(); it != archive_.cend(); ++it) {
        // Whole seconds, the unit in which the server sends archive times; 5,999 ms is saved as 5.
        // Pins keep their milliseconds because their order depends on them.
        archived.insert(it.key(), it.value().toMSecsSinceEpoch() / 1000);
    }
    const QJsonObject stored{{"pins"_L1, pins}, {"archived"_L1, archived}};
    preferences_.setString(storageKey(*userId_),
                           QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact)));
}

// Adds to the maps without clearing or publishing, so callers start with empty maps and publish
// afterwards.
void ChatPlacesService::restore(const QString& userId) {
    const std::optional<QString> stored = preferences_.getString(storageKey(userId));
    if (!stored) {
        return;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8(), &error);
    // Also catches valid JSON of another shape, such as an array, where the parser reports no
    // error and the log says "not an object".
    if (!doc.isObject()) {
        chatServicesWarning(u"[Places] cache unreadable: "_s + (error.error != QJsonParseError::NoError
                                                                    ? error.errorString()
                                                                    : u"not an object"_s));
        return;
    }
    const QJsonObject pins = doc.object().value("pins"_L1).toObject();
    for (auto it = pins.constBegin(); it != pins.constEnd(); ++it) {
        const QJsonObject entry = it.value().toObject();
        const std::optional<QDateTime> at =
            wire::instantOf(entry.value("at"_L1), wire::EpochUnit::Milliseconds);
        // One bad entry is skipped and the rest still load. `toObject` on another type gives an
        // empty object, so reading "at" before this check does no harm.
        if (!it.value().isObject() || !at) {
            continue;
        }
        pins_.insert(it.key(), ChatPin{*at, wire::isTrue(entry.value("direct"_L1))});
    }
    const QJsonObject archived = doc.object().value("archived"_L1).toObject();
    for (auto it = archived.constBegin(); it != archived.constEnd(); ++it) {
        // An entry whose time cannot be read is left out alone, as with the pins.
        if (const std::optional<QDateTime> at = wire::instantOf(it.value(), wire::EpochUnit::Seconds)) {
            archive_.insert(it.key(), *at);
        }
    }
}

}  // namespace zt
