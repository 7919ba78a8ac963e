/*
 * Shows folder edits at once and brings the server into line afterwards. base_ is the last set
 * taken from the server or the cache, pending_ the edits the server has not confirmed, and shown_
 * the two replayed together. An edit goes through apply, which publishes and caches it before
 * flush sends the result; a sync fetches a new base first and then flushes. restore and reset
 * switch the account and invalidate account_, so an answer meant for the previous user is dropped.
 */
#include "core/services/chat_folders_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/analytics/analytics.h"
#include "core/services/chat_services_log.h"
#include "core/services/http_service.h"
#include "core/storage/account_prefs.h"
#include "libs/prefs/keys.h"
#include "libs/prefs/preferences.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

ChatFoldersApi::~ChatFoldersApi() = default;

HttpChatFoldersApi::HttpChatFoldersApi(HttpService& http, QString profileBase, QString path, QString listKey)
    : http_(http),
      profileBase_(std::move(profileBase)),
      path_(std::move(path)),
      listKey_(std::move(listKey)) {}

// Turns other failures into ChatFoldersUnavailable, the type flush and syncStep catch around their
// requests.
QCoro::Task<ChatFolderSet> HttpChatFoldersApi::fetch() {
    try {
        ChatFolderSet set = co_await fetchOnce();
        co_return set;
    } catch (const ChatFoldersUnavailable&) {
        throw;
    } catch (const std::exception& e) {
        throw ChatFoldersUnavailable(failureText(e));
    }
}

QCoro::Task<ChatFolderSet> HttpChatFoldersApi::save(ChatFolderSet set, qint64 basedOn) {
    try {
        ChatFolderSet saved = co_await saveOnce(std::move(set), basedOn);
        co_return saved;
    } catch (const ChatFoldersUnavailable&) {
        throw;
    } catch (const ChatFoldersConflict&) {
        // Passed on as it is: flush answers a conflict by fetching and replaying, whereas
        // ChatFoldersUnavailable makes it stop.
        throw;
    } catch (const std::exception& e) {
        throw ChatFoldersUnavailable(failureText(e));
    }
}

QCoro::Task<ChatFolderSet> HttpChatFoldersApi::fetchOnce() {
    const HttpResponse response = co_await http_.get(profileBase_ + path_);
    if (response.statusCode != 200) {
        throw ChatFoldersUnavailable(u"GET "_s + QString::number(response.statusCode));
    }
    co_return ChatFolderSet::fromJson(QJsonDocument::fromJson(response.body.toUtf8()).object(), listKey_);
}

QCoro::Task<ChatFolderSet> HttpChatFoldersApi::saveOnce(ChatFolderSet set, qint64 basedOn) {
    QJsonArray folders;
    for (const ChatFolder& folder : set.folders) {
        folders.append(QJsonObject{{"id"_L1, folder.id},
                                   {"name"_L1, folder.name},
                                   {listKey_, QJsonArray::fromStringList(folder.chatIds)}});
    }
    // based_on tells the server which version the edits were replayed on; a 409 answer sends flush
    // to fetch a newer base.
    const QJsonObject body{{"folders"_L1, folders}, {"based_on"_L1, basedOn}};
    const HttpResponse response = co_await http_.put(profileBase_ + path_, body);
    if (response.statusCode == 409) {
        throw ChatFoldersConflict();
    }
    if (response.statusCode != 200) {
        throw ChatFoldersUnavailable(u"PUT "_s + QString::number(response.statusCode));
    }
    co_return ChatFolderSet::fromJson(QJsonDocument::fromJson(response.body.toUtf8()).object(), listKey_);
}

ChatFoldersService::ChatFoldersService(std::unique_ptr<ChatFoldersApi> api, prefs::Preferences& preferences,
                                       QObject* parent)
    : ChatFoldersService(Kind::chats, std::move(api), preferences, parent) {}

ChatFoldersService::ChatFoldersService(Kind kind, std::unique_ptr<ChatFoldersApi> api,
                                       prefs::Preferences& preferences, QObject* parent)
    : QObject(parent), kind_(kind), api_(std::move(api)), preferences_(preferences) {
    if (const std::optional<QString> cached = AccountPrefs::signedIn(preferences_)) {
        restore(*cached);
    }
}

ChatFoldersService::~ChatFoldersService() = default;

QString ChatFoldersService::keyStem() const {
    return kind_ == Kind::characters ? u"character_folders"_s : u"chat_folders"_s;
}

QString ChatFoldersService::cacheKey(const QString& userId) const {
    return prefs::key(QString(keyStem() + u'.'), userId);
}

QString ChatFoldersService::collapsedKey(const QString& userId) const {
    return prefs::key(QString(keyStem() + u"_collapsed."_s), userId);
}

QCoro::Task<> ChatFoldersService::load(QString userId) {
    // Loading the same user again must not restore: that would clear the edits still pending.
    if (userId_ != userId) {
        restore(userId);
    }
    co_await sync();
}

QCoro::Task<> ChatFoldersService::sync() {
    co_await queue_.run([this] { return syncStep(); });
}

void ChatFoldersService::reset() {
    // Invalidated first, so a request under way drops its answer. userId_ goes before
    // setCollapsed, which would otherwise save an empty list over the user's. The cached folders
    // stay in the preferences for the next restore.
    account_.invalidate();
    userId_.reset();
    unsaved_ = false;
    pending_.clear();
    base_ = ChatFolderSet{};
    publishShown();
    liveIds_ = nullptr;
    setCollapsed({});
}

QCoro::Task<bool> ChatFoldersService::create(QString folderId, QString name) {
    // True means the folders changed here, not that the server has them: apply returns true after
    // a failed send as well.
    const bool changed = co_await apply(ChatFolderEdits::create(folderId, name));
    if (changed) {
        kind_ == Kind::characters ? Analytics::characterFolderCreated() : Analytics::chatFolderCreated();
    }
    co_return changed;
}

QCoro::Task<bool> ChatFoldersService::rename(QString folderId, QString name) {
    co_return co_await apply(ChatFolderEdits::rename(folderId, name));
}

QCoro::Task<bool> ChatFoldersService::move(QString folderId, int index) {
    co_return co_await apply(ChatFolderEdits::move(folderId, index));
}

QCoro::Task<bool> ChatFoldersService::moveToGap(QString folderId, int gap) {
    co_return co_await apply(ChatFolderEdits::moveToGap(folderId, gap));
}

QCoro::Task<bool> ChatFoldersService::addChats(QString folderId, QStringList chatIds, QString source) {
    const bool changed = co_await apply(ChatFolderEdits::addChats(folderId, chatIds));
    if (changed) {
        const int count = static_cast<int>(chatIds.size());
        kind_ == Kind::characters ? Analytics::characterFolderCharactersAdded(count, source)
                                  : Analytics::chatFolderChatsAdded(count, source);
    }
    co_return changed;
}

QCoro::Task<bool> ChatFoldersService::delete_(QString folderId, int withChats) {
    // Dropped from the collapsed set first, so the id of a deleted folder does not linger in the
    // saved list.
    QSet<QString> collapsed = collapsed_;
    collapsed.remove(folderId);
    setCollapsed(collapsed);
    const bool changed = co_await apply(ChatFolderEdits::delete_(folderId));
    if (changed) {
        kind_ == Kind::characters ? Analytics::characterFolderDeleted()
                                  : Analytics::chatFolderDeleted(withChats);
    }
    co_return changed;
}

QCoro::Task<bool> ChatFoldersService::removeChat(QString chatId) {
    co_return co_await apply(ChatFolderEdits::removeChat(chatId));
}

void ChatFoldersService::toggleCollapsed(const QString& folderId) {
    QSet<QString> collapsed = collapsed_;
    if (!collapsed.remove(folderId)) {
        collapsed.insert(folderId);
    }
    setCollapsed(collapsed);
}

QCoro::Task<bool> ChatFoldersService::apply(ChatFolderEdit edit) {
    const ChatFolderSet candidate = pruned(edit(shown_));
    if (candidate == shown_) {
        co_return false;
    }
    // The edit itself is kept, not its result, so that it can be replayed on a newer base after a
    // conflict. The cache is written before the send, so a restart in between still finds the
    // changed folders.
    pending_.append(std::move(edit));
    unsaved_ = true;
    publishShown();
    writeCache();
    try {
        co_await queue_.run([this] { return flush(); });
    } catch (const std::exception& e) {
        // The edit stays on this device; the next flush or sync sends it.
        chatServicesWarning(u"Chat folders: not sent: "_s + failureText(e));
    }
    co_return true;
}

QCoro::Task<> ChatFoldersService::flush() {
    if (!userId_) {
        co_return;
    }
    // Checked after a request before members are touched: restore or reset may have run meanwhile
    // and cleared pending_ for another account.
    const async::Guard guard(account_.token());
    int conflicts = 0;
    while (!pending_.isEmpty()) {
        // Edits can be appended while the save is under way. With 2 pending here and a third added
        // meanwhile, success removes the first 2, unsaved_ stays true and the next round sends the
        // third.
        const qsizetype count = pending_.size();
        const ChatFolderSet result = pruned(replayed(count));
        std::optional<ChatFolderSet> saved;
        try {
            ChatFolderSet answer = co_await api_->save(result, base_.updatedAt);
            saved = std::move(answer);
        } catch (const ChatFoldersConflict&) {
            // Fetched and replayed below.
        } catch (const ChatFoldersUnavailable& e) {
            if (guard) {
                chatServicesWarning(u"Chat folders: kept on this device: "_s + e.describe());
            }
            // pending_ and unsaved_ are left as they are, so the next flush sends these edits
            // again.
            co_return;
        }
        if (!guard) {
            co_return;
        }
        if (saved) {
            base_ = *saved;
            pending_.remove(0, count);
            unsaved_ = !pending_.isEmpty();
            publishShown();
            writeCache();
            continue;
        }
        ++conflicts;
        // Counted over the whole flush, not reset by a successful save. With a limit of 2, the
        // first two conflicts lead to a fetch and the third gives up, the edits staying in
        // pending_.
        if (conflicts > kMaxConflicts) {
            chatServicesWarning(u"Chat folders: gave up after %1 conflicts"_s.arg(conflicts));
            co_return;
        }
        std::optional<ChatFolderSet> fetched;
        try {
            ChatFolderSet answer = co_await api_->fetch();
            fetched = std::move(answer);
        } catch (const ChatFoldersUnavailable&) {
            co_return;
        }
        if (!guard) {
            co_return;
        }
        base_ = *fetched;
        publishShown();
    }
}

QCoro::Task<> ChatFoldersService::syncStep() {
    if (!userId_) {
        co_return;
    }
    const async::Guard guard(account_.token());
    const ChatFolderSet before = shown_;
    std::optional<ChatFolderSet> fetched;
    try {
        ChatFolderSet answer = co_await api_->fetch();
        fetched = std::move(answer);
    } catch (const ChatFoldersUnavailable& e) {
        if (guard) {
            chatServicesWarning(u"Chat folders: sync skipped: "_s + e.describe());
        }
        co_return;
    }
    if (!guard) {
        co_return;
    }
    // Only restore leaves unsaved_ set without edits, because the cache holds the resulting
    // folders and not the steps to them. A single edit that ignores the folders it is given takes
    // their place: with the server at version 8, the folders in `before` are given version 8 and
    // sent as based on 8.
    if (unsaved_ && pending_.isEmpty()) {
        // Folders changed on this device before a restart go over the server's.
        pending_.append([before](const ChatFolderSet& set) { return before.withVersion(set.updatedAt); });
    }
    base_ = *fetched;
    publishShown();
    // Written before the flush, with unsaved_ still set while edits wait, so a failed send is
    // remembered across a restart.
    writeCache();
    co_await flush();
}

ChatFolderSet ChatFoldersService::pruned(const ChatFolderSet& set) const {
    if (!liveIds_) {
        return set;
    }
    const QSet<QString> live = liveIds_();
    // An empty live set counts as not known, not as no chat left: the folders stay whole.
    return live.isEmpty() ? set : set.prunedTo(live);
}

ChatFolderSet ChatFoldersService::replayed(qsizetype count) const {
    ChatFolderSet set = base_;
    for (qsizetype i = 0; i < count && i < pending_.size(); ++i) {
        set = pending_.at(i)(set);
    }
    return set.withVersion(base_.updatedAt);
}

// Must follow each change of base_ or pending_, or shown_ goes stale. The signal is sent only when
// the result differs.
void ChatFoldersService::publishShown() {
    const ChatFolderSet next = replayed(pending_.size());
    if (next != shown_) {
        shown_ = next;
        Q_EMIT foldersChanged();
    }
}

void ChatFoldersService::setCollapsed(const QSet<QString>& ids) {
    if (userId_) {
        // QSet has no fixed order; sorting gives the same stored list for the same ids.
        QStringList list(ids.cbegin(), ids.cend());
        list.sort();
        preferences_.setStringList(collapsedKey(*userId_), list);
    }
    if (ids != collapsed_) {
        collapsed_ = ids;
        Q_EMIT collapsedChanged();
    }
}

void ChatFoldersService::writeCache() const {
    if (!userId_) {
        return;
    }
    // The cache uses "chat_ids" here and in restore, whatever key the server's form has, so the
    // two must change together.
    QJsonObject cached = shown_.toJson(u"chat_ids"_s);
    cached.insert("unsaved"_L1, unsaved_);
    preferences_.setString(cacheKey(*userId_),
                           QString::fromUtf8(QJsonDocument(cached).toJson(QJsonDocument::Compact)));
}

void ChatFoldersService::restore(const QString& userId) {
    account_.invalidate();
    userId_ = userId;
    pending_.clear();
    unsaved_ = false;
    ChatFolderSet set;
    if (const std::optional<QString> cached = preferences_.getString(cacheKey(userId))) {
        try {
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(cached->toUtf8(), &error);
            // A parse error and valid JSON of another shape, such as a list, both end in the
            // handler below. It starts empty and clears unsaved_, so the next sync does not push
            // an empty set over the server's folders.
            if (!doc.isObject()) {
                throw Exception(error.error != QJsonParseError::NoError ? error.errorString()
                                                                        : u"not an object"_s);
            }
            set = ChatFolderSet::fromJson(doc.object(), u"chat_ids"_s);
            unsaved_ = doc.object().value("unsaved"_L1).toBool(false);
        } catch (const std::exception& e) {
            chatServicesWarning(u"Chat folders: unreadable cache: "_s + failureText(e));
            set = ChatFolderSet{};
            unsaved_ = false;
        }
    }
    // The cached set serves as the base until a sync brings the server's; with pending_ empty,
    // shown_ follows it directly.
    base_ = set;
    publishShown();
    const QStringList collapsed = preferences_.getStringList(collapsedKey(userId)).value_or(QStringList());
    const QSet<QString> ids(collapsed.cbegin(), collapsed.cend());
    // Set directly, since setCollapsed would write back the list just read.
    if (ids != collapsed_) {
        collapsed_ = ids;
        Q_EMIT collapsedChanged();
    }
}

}  // namespace zt
