/*
 * Keeps one user's list of direct chats: one class talks to the server, the other holds the list,
 * caches it in the preferences and announces changes. Every change of the list goes through set(),
 * which replaces it, signals, recounts the unread chats and, unless told not to, stores it under
 * the user's key. load() chooses the user and shows the cached list before it asks the server;
 * refreshNow() drops answers that were overtaken or belong to another user. The service may be
 * destroyed while a call runs, so code after a wait checks a guarded pointer before it touches
 * members.
 */
#include "features/friends/data/direct_messages_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include "core/analytics/analytics.h"
#include "core/errors/app_exception.h"
#include "core/services/http_response.h"
#include "core/services/http_service.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/prefs/keys.h"
#include "libs/prefs/preferences.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

Q_LOGGING_CATEGORY(lcDirect, "zt.direct")

namespace {

// Throws for broken JSON and also for valid JSON that is not an object, such as a list, so callers
// need no check of their own.
QJsonObject parseObject(const QString& body) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        throw Exception(u"FormatException: the answer is not a JSON object"_s);
    }
    return doc.object();
}

// Writes a chat with the field names ChatModel::fromJson reads, because restore() uses the same
// parser as the server's list. A field renamed on one side only would be lost from the cache.
QJsonObject storedChat(const Chat& chat) {
    const DirectInfo info = chat.direct.value_or(DirectInfo{});
    QJsonArray participants;
    for (const ChatMember& m : info.members) {
        QJsonObject p{{"user_id"_L1, m.id}, {"username"_L1, m.name}};
        if (m.picture) {
            p.insert("profile_picture"_L1, *m.picture);
        }
        participants.append(p);
    }
    // Times are stored in whole seconds, with 0 for a date that is not valid.
    QJsonObject o{{"chat_id"_L1, chat.id},
                  {"title"_L1, chat.title},
                  {"kind"_L1, "direct"_L1},
                  {"created_at"_L1, chat.createdAt.isValid() ? chat.createdAt.toSecsSinceEpoch() : 0},
                  {"updated_at"_L1, chat.updatedAt.isValid() ? chat.updatedAt.toSecsSinceEpoch() : 0},
                  {"message_count"_L1, chat.messageCount},
                  {"settings"_L1, QJsonObject{{"is_public"_L1, false}}},
                  {"participants"_L1, participants}};
    if (info.lastMessage) {
        o.insert("last_message"_L1, info.lastMessage->toJson());
    }
    o.insert("direct"_L1, QJsonObject{{"unread"_L1, info.unread},
                                      {"can_message"_L1, info.canMessage},
                                      {"hidden"_L1, info.hidden}});
    return o;
}

}  // namespace

// ---- HttpDirectMessagesApi ----

HttpDirectMessagesApi::HttpDirectMessagesApi(HttpService& http, QString baseUrl)
    : http_(http), baseUrl_(std::move(baseUrl)) {}

HttpDirectMessagesApi::~HttpDirectMessagesApi() = default;

// Only 200 counts as success. A missing "chats" field gives an empty list, and entries that are
// not objects are skipped.
QCoro::Task<QList<ChatModel>> HttpDirectMessagesApi::list() {
    const HttpResponse response = co_await http_.get(baseUrl_ + u"/chats/direct"_s);
    if (response.statusCode != 200) {
        throw Exception(u"GET /chats/direct %1"_s.arg(response.statusCode));
    }
    QList<ChatModel> chats;
    for (const QJsonValue& v : parseObject(response.body).value("chats"_L1).toArray()) {
        if (v.isObject()) {
            chats.append(ChatModel::fromJson(v.toObject()));
        }
    }
    co_return chats;
}

// The id is taken by value, so it lives in the coroutine while the request runs. A 403 gets an
// exception type of its own, so callers can tell "not friends" from other failures; 200 and 201
// are both accepted, and "created" in the body says whether the chat is new.
QCoro::Task<DirectOpenResult> HttpDirectMessagesApi::open(QString userId) {
    const QJsonObject body{{"user_id"_L1, userId}};
    const HttpResponse response = co_await http_.post(baseUrl_ + u"/chats/direct"_s, body);
    if (response.statusCode == 403) {
        throw DirectMessageNotFriends();
    }
    if (response.statusCode != 200 && response.statusCode != 201) {
        throw Exception(u"POST /chats/direct %1"_s.arg(response.statusCode));
    }
    const QJsonObject answer = parseObject(response.body);
    DirectOpenResult result;
    result.chat = ChatModel::fromJson(answer);
    result.created = answer.value("created"_L1).toBool(false);
    co_return result;
}

QCoro::Task<void> HttpDirectMessagesApi::hide(QString chatId) {
    const HttpResponse response =
        co_await http_.put(baseUrl_ + u"/chats/"_s + HttpService::pathSegment(chatId) + u"/hide"_s);
    if (response.statusCode != 200) {
        throw Exception(u"PUT hide %1"_s.arg(response.statusCode));
    }
}

// ---- DirectMessagesService ----

DirectMessagesService::DirectMessagesService(std::unique_ptr<HttpDirectMessagesApi> api,
                                             prefs::Preferences& preferences, async::Clock* clock,
                                             QObject* parent)
    : QObject(parent),
      api_(std::move(api)),
      preferences_(preferences),
      clock_(clock ? *clock : async::defaultClock()) {
    // Shows the last user's stored chats at once, before load() is called. They are not saved
    // again, as they have just been read from the same place.
    const std::optional<QString> cached = preferences_.getString(u"cached_user_id"_s);
    if (cached && !cached->isEmpty()) {
        userId_ = *cached;
        set(restore(*cached), false);
    }
}

DirectMessagesService::~DirectMessagesService() = default;

// One key per user, so accounts on the same device do not see each other's lists.
QString DirectMessagesService::cacheKey(const QString& userId) {
    return prefs::key(u"direct_chats.", userId);
}

QJsonArray DirectMessagesService::toStored(const QList<Chat>& chats) {
    QJsonArray stored;
    for (const Chat& chat : chats) {
        stored.append(storedChat(chat));
    }
    return stored;
}

// Gives an empty list when nothing is stored or the text cannot be read. It does not pass the
// failure on, as the constructor calls it too and a damaged cache must not stop the service from
// starting.
QList<Chat> DirectMessagesService::restore(const QString& userId) const {
    QList<Chat> chats;
    const std::optional<QString> kept = preferences_.getString(cacheKey(userId));
    if (!kept) {
        return chats;
    }
    try {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(kept->toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !doc.isArray()) {
            // Caught just below, so bad JSON and a chat that cannot be parsed end the same way:
            // logged, and the whole cache ignored.
            throw Exception(u"not a JSON list"_s);
        }
        for (const QJsonValue& v : doc.array()) {
            if (v.isObject()) {
                chats.append(ChatModel::fromJson(v.toObject()));
            }
        }
    } catch (...) {
        qCWarning(lcDirect).noquote()
            << u"⚠️ [DM] cache unreadable: "_s + failureText(std::current_exception());
        return {};
    }
    return chats;
}

// The list is replaced before the signal, so listeners already read the new one; the unread count
// follows after it. Without a user there is no key, and nothing is stored.
void DirectMessagesService::set(QList<Chat> chats, bool save) {
    chats_ = std::move(chats);
    Q_EMIT chatsChanged();
    recount();
    if (save && userId_) {
        const QString text =
            QString::fromUtf8(QJsonDocument(toStored(chats_)).toJson(QJsonDocument::Compact));
        // The store writes on the next turn and logs a failed write itself.
        preferences_.setString(cacheKey(*userId_), text);
    }
}

// Counts over visible(), so hidden and blocked chats do not add to the number, and muted ones are
// left out when a mute test is set. The signal goes out only when the number differs from the last
// one.
void DirectMessagesService::recount() {
    int n = 0;
    for (const Chat& chat : visible()) {
        if (chat.direct && chat.direct->unread && !(muteTest_ && muteTest_(chat.id))) {
            ++n;
        }
    }
    if (n != unreadCount_) {
        unreadCount_ = n;
        Q_EMIT unreadCountChanged(n);
    }
}

// Leaves out hidden chats and those whose other member is blocked. A chat without direct info has
// neither mark and stays in.
QList<Chat> DirectMessagesService::visible() const {
    QList<Chat> shown;
    const QString userId = me();
    for (const Chat& chat : chats_) {
        if (chat.direct) {
            if (chat.direct->hidden) {
                continue;
            }
            const std::optional<ChatMember> other = chat.direct->otherFor(userId);
            if (other && blocked_.contains(other->id)) {
                continue;
            }
        }
        shown.append(chat);
    }
    return shown;
}

void DirectMessagesService::setLoaded(bool loaded) {
    if (loaded_ != loaded) {
        loaded_ = loaded;
        Q_EMIT loadedChanged(loaded);
    }
}

// Works on a copy and hands it to set(), so each call signals and saves, even when no chat has
// this id.
void DirectMessagesService::update(const QString& chatId,
                                   const std::function<DirectInfo(const DirectInfo&)>& change) {
    QList<Chat> next = chats_;
    for (Chat& chat : next) {
        if (chat.id == chatId && chat.direct) {
            chat.direct = change(*chat.direct);
        }
    }
    set(std::move(next));
}

// Keeps a chat read when the server's list has not caught up with this device. With a mark at
// second 100, a last message from second 100 or earlier counts as read, while one from second 101
// leaves the chat unread.
Chat DirectMessagesService::keepRead(const Chat& chat) const {
    if (!chat.direct || !chat.direct->unread || !chat.direct->lastMessage) {
        return chat;
    }
    const auto mark = readMarks_.constFind(chat.id);
    if (mark == readMarks_.constEnd() || chat.direct->lastMessage->createdAt > *mark) {
        return chat;
    }
    Chat copy = chat;
    copy.direct = chat.direct->copyWith(false);
    return copy;
}

QCoro::Task<void> DirectMessagesService::load(QString userId) {
    QPointer<DirectMessagesService> alive(this);
    // A different user starts afresh: what was learned about unknown chats and the refresh time
    // belong to the previous one. The same user again keeps all that and only refreshes.
    if (userId_ != userId) {
        userId_ = userId;
        setLoaded(false);
        knownNotDirect_.clear();
        waiting_.clear();
        lastRefreshStartMs_.reset();
        set(restore(userId), false);
    }
    co_await refreshNow();
}

void DirectMessagesService::refresh() {
    QPointer<DirectMessagesService> alive(this);
    // The guarded pointer is passed as a parameter and not captured: parameters are kept in the
    // coroutine, while captures would go away with the lambda.
    auto run = [](QPointer<DirectMessagesService> self) -> QCoro::Task<void> {
        if (self) {
            co_await self->refreshNow();
        }
    };
    async::detach(run(alive), u"DirectMessages"_s);
}

QCoro::Task<void> DirectMessagesService::refreshNow() {
    if (!userId_) {
        co_return;
    }
    QPointer<DirectMessagesService> alive(this);
    const QString user = *userId_;
    const qint64 number = ++requested_;
    // Only the ids already waiting when the request starts are judged by its answer. One that
    // arrives during the call may be too new for that list and keeps waiting.
    const QSet<QString> asked = waiting_;
    const qint64 startedMs = clock_.monotonicMs();
    try {
        const QList<ChatModel> answer = co_await api_->list();
        // Answers can arrive out of order: if request 2 is applied first, applied_ is 2 and the
        // late answer 1 is dropped. The same happens after a switch of user or a reset().
        if (!alive || userId_ != user || number < applied_) {
            co_return;
        }
        applied_ = number;
        lastRefreshStartMs_ = startedMs;
        QSet<QString> returned;
        QList<Chat> chats;
        chats.reserve(answer.size());
        for (const ChatModel& chat : answer) {
            returned.insert(chat.id);
            chats.append(chat);
        }
        // An id that was asked about and is not in the list is no direct chat. Remembering it
        // stops later messages of that chat from causing another refresh.
        for (const QString& id : asked) {
            if (!returned.contains(id)) {
                knownNotDirect_.insert(id);
            }
            waiting_.remove(id);
        }
        // The handler gets the list as the server sent it, before the local read marks are
        // applied.
        if (serverChatsHandler_) {
            serverChatsHandler_(chats);
        }
        QList<Chat> kept;
        kept.reserve(chats.size());
        for (const Chat& chat : chats) {
            kept.append(keepRead(chat));
        }
        setLoaded(true);
        set(std::move(kept));
    } catch (...) {
        // A failure is only logged: the list stays, the waiting ids stay for the next refresh, and
        // load() does not throw because of it.
        qCWarning(lcDirect).noquote()
            << u"⚠️ [DM] list failed: "_s + failureText(std::current_exception());
    }
}

// Age is measured from the start of the last successful request. Without one for this user, it
// refreshes at once.
void DirectMessagesService::refreshIfOlderThan() {
    if (lastRefreshStartMs_ && clock_.monotonicMs() - *lastRefreshStartMs_ < kFreshForMs) {
        return;
    }
    refresh();
}

// Opening makes the chat visible and writable and puts it first. nullopt in copyWith() leaves a
// value as it is, here the unread mark.
QCoro::Task<Chat> DirectMessagesService::open(QString userId, QString via) {
    QPointer<DirectMessagesService> alive(this);
    const DirectOpenResult result = co_await api_->open(userId);
    Chat answered = result.chat;
    answered.direct = answered.direct.value_or(DirectInfo{}).copyWith(std::nullopt, true, false);
    if (!alive) {
        co_return answered;
    }
    Chat first = answered;
    QList<Chat> next;
    next.reserve(chats_.size() + 1);
    for (const Chat& chat : chats_) {
        if (chat.id == answered.id) {
            // A chat already in the list keeps its local data, such as the last message, instead
            // of being replaced by the answer.
            first = chat;
            first.direct = chat.direct.value_or(DirectInfo{}).copyWith(std::nullopt, true, false);
        } else {
            next.append(chat);
        }
    }
    next.prepend(first);
    set(std::move(next));
    if (result.created) {
        Analytics::directMessageStarted(via);
    }
    // Read again from the list, as listeners of the change may have altered it; the answer itself
    // is the fallback.
    co_return byId(answered.id).value_or(answered);
}

// Hides the chat at once and asks the server afterwards. On failure the old mark returns and the
// exception goes on to the caller; forgetHook_ runs only after a success.
QCoro::Task<void> DirectMessagesService::hide(QString chatId) {
    QPointer<DirectMessagesService> alive(this);
    const std::optional<Chat> before = byId(chatId);
    update(chatId, [](const DirectInfo& info) { return info.copyWith(std::nullopt, std::nullopt, true); });
    try {
        co_await api_->hide(chatId);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        qCWarning(lcDirect).noquote() << u"⚠️ [DM] hide failed: "_s + failureText(failure);
        // Only this chat's hidden mark goes back: whatever arrived while the call ran stays.
        if (alive && before && before->direct) {
            const bool wasHidden = before->direct->hidden;
            update(chatId, [wasHidden](const DirectInfo& info) {
                return info.copyWith(std::nullopt, std::nullopt, wasHidden);
            });
        }
        std::rethrow_exception(failure);
    }
    if (alive && forgetHook_) {
        forgetHook_(chatId);
    }
}

void DirectMessagesService::markRead(const QString& chatId) {
    const std::optional<Chat> chat = byId(chatId);
    if (!chat || !chat->direct) {
        return;
    }
    // The mark is set even when the chat already counts as read, so that a list still on its way
    // cannot make it unread again.
    if (chat->direct->lastMessage) {
        readMarks_.insert(chatId, chat->direct->lastMessage->createdAt);
    }
    if (chat->direct->unread) {
        update(chatId, [](const DirectInfo& info) { return info.copyWith(false); });
    }
}

// Brings the chat up to date from the message alone, without asking the server. Only an unknown
// chat needs a refresh, and then this message shows up through the list.
void DirectMessagesService::onNewMessage(const DirectNewMessage& message) {
    const std::optional<Chat> found = byId(message.chatId);
    if (!found) {
        if (isGroupChat(message.chatId) || knownNotDirect_.contains(message.chatId)) {
            return;
        }
        waiting_.insert(message.chatId);
        if (!refreshTimer_) {
            refreshTimer_ = clock_.createTimer([this] { refresh(); });
        }
        // Waits a little before refreshing, so that a burst of messages from unknown chats can
        // share one request.
        refreshTimer_->startSingleShot(kUnknownChatDebounceMs);
        return;
    }
    // Whole seconds, as the list keeps them.
    const QDateTime created = QDateTime::fromSecsSinceEpoch(message.createdAtMs / 1000);
    DirectLastMessage last;
    last.messageId = message.messageId;
    last.userId = message.senderId;
    last.preview = previewOf(message.content);
    last.createdAt = created;
    last.attachment = message.attachmentKind;
    last.characterId = message.characterId;
    last.characterName = message.characterName;
    if (message.viewing) {
        readMarks_.insert(message.chatId, created);
    }
    // The user's own messages do not make a chat unread, even when sent from elsewhere; others do
    // unless the chat is open on screen.
    const bool unread = message.senderId == me() ? false : !message.viewing;

    Chat moved = *found;
    moved.updatedAt = created;
    // A new message brings a hidden chat back, while the permission to write stays as it was.
    moved.direct = found->direct.value_or(DirectInfo{}).copyWith(unread, std::nullopt, false, last);
    QList<Chat> next;
    next.reserve(chats_.size());
    next.append(moved);
    for (const Chat& chat : chats_) {
        if (chat.id != message.chatId) {
            next.append(chat);
        }
    }
    set(std::move(next));
}

void DirectMessagesService::markCannotMessage(const QString& chatId) {
    update(chatId, [](const DirectInfo& info) { return info.copyWith(std::nullopt, false); });
}

// Blocked chats stay in the list and are only filtered by visible(), so they return when the block
// is lifted.
void DirectMessagesService::setBlocked(const QSet<QString>& userIds) {
    blocked_ = userIds;
    recount();
}

// Gives a copy; changing it does not change the list, which is what update() is for.
std::optional<Chat> DirectMessagesService::byId(const QString& chatId) const {
    for (const Chat& chat : chats_) {
        if (chat.id == chatId) {
            return chat;
        }
    }
    return std::nullopt;
}

// Clearing the user also makes a refresh that is still running drop its answer. The emptied list
// is not saved, so the stored one is there for the next load().
void DirectMessagesService::reset() {
    if (refreshTimer_) {
        refreshTimer_->cancel();
    }
    userId_.reset();
    setLoaded(false);
    readMarks_.clear();
    knownNotDirect_.clear();
    waiting_.clear();
    lastRefreshStartMs_.reset();
    blocked_.clear();
    set({}, false);
}

// Joins all white space to single spaces and shortens by visible characters, so a combined emoji
// is not split. If the limit were 5, "abcde" would stay whole and "abcdef" would become "abcd…":
// the cut is remembered after the fourth character, and the ellipsis takes the fifth place.
QString DirectMessagesService::previewOf(const QString& text) {
    static const QRegularExpression space(u"\\s+"_s);
    const QString joined = text.split(space, Qt::SkipEmptyParts).join(u' ');
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, joined);
    int clusters = 0;
    qsizetype cut = -1;
    while (finder.toNextBoundary() != -1) {
        ++clusters;
        if (clusters == kPreviewLength - 1) {
            cut = finder.position();
        }
        if (clusters > kPreviewLength) {
            return joined.left(cut) + QChar(0x2026);
        }
    }
    return joined;
}

}  // namespace zt
