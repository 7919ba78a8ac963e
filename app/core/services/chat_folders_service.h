#pragma once
// The user's folders of chats (ChatFoldersService) and of characters (CharacterFoldersService, the
// same service over the character-folder interface).
//
//     bool added = co_await folders.create(QUuid::createUuid().toString(QUuid::WithoutBraces), name);
//     folders.setLiveIds([&list] { return list.freshIds(); });   // prunes ids that no longer exist
//
// Local first: an edit (a ChatFolderEdits function) changes the shown set at once and is cached,
// marked unsaved, under "<stem>." + user id; then one serial queue per service sends it. A save names
// the version it was based on ("based_on"); a 409 fetches the server's set and replays the pending
// edits on it (at most three times in one flush). When the service cannot be reached the edits stay
// on this device, unsaved, and go with the next flush or sync; after a restart with unsaved folders
// the first sync pushes the device's set over the server's. Edit operations complete once their
// flush has ended and answer whether the shown set changed; failures of the flush only log.
//
// The shown set is the base (the last set the server gave, or the cache) with the pending edits
// replayed on it. `collapsed` is device only ("<stem>_collapsed." + user id). The account of
// "cached_user_id" is restored at construction without a sync; `reset` clears memory only.
// UI thread only; work queued for an earlier account stops at its next step.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "core/errors/app_exception.h"
#include "features/chat/domain/chat_folders.h"
#include "libs/async/guard.h"
#include "libs/async/serial_queue.h"

namespace zt::prefs {
class Preferences;
}

namespace zt {

class HttpService;

// The service could not be reached, answered neither 200 nor 409, or sent an unreadable set.
class ChatFoldersUnavailable : public Exception {
public:
    explicit ChatFoldersUnavailable(QString message) : Exception(std::move(message)) {}
    QString typeName() const override { return QStringLiteral("ChatFoldersUnavailable"); }
    // "ChatFoldersUnavailable(" + message + ")".
    QString describe() const { return typeName() + u'(' + message() + u')'; }
};

// The set changed on the service since the version a save was based on.
class ChatFoldersConflict : public Exception {
public:
    ChatFoldersConflict() : Exception(QStringLiteral("ChatFoldersConflict")) {}
    QString typeName() const override { return QStringLiteral("ChatFoldersConflict"); }
};

class ChatFoldersApi {
public:
    virtual ~ChatFoldersApi();
    virtual QCoro::Task<ChatFolderSet> fetch() = 0;
    // The saved set with its new version; ChatFoldersConflict when `basedOn` is stale.
    virtual QCoro::Task<ChatFolderSet> save(ChatFolderSet set, qint64 basedOn) = 0;
};

// GET and PUT <profile base><path>; the folders' ids travel under `listKey` ("chat_ids" or
// "character_ids"). Every failure but a conflict becomes ChatFoldersUnavailable.
class HttpChatFoldersApi final : public ChatFoldersApi {
public:
    HttpChatFoldersApi(HttpService& http, QString profileBase, QString path, QString listKey);
    const QString& path() const { return path_; }
    const QString& listKey() const { return listKey_; }

    QCoro::Task<ChatFolderSet> fetch() override;
    QCoro::Task<ChatFolderSet> save(ChatFolderSet set, qint64 basedOn) override;

private:
    QCoro::Task<ChatFolderSet> fetchOnce();
    QCoro::Task<ChatFolderSet> saveOnce(ChatFolderSet set, qint64 basedOn);

    HttpService& http_;
    QString profileBase_;
    QString path_;
    QString listKey_;
};

class ChatFoldersService : public QObject {
    Q_OBJECT
public:
    using LiveIds = std::function<QSet<QString>()>;

    static constexpr int kMaxConflicts = 3;

    ChatFoldersService(std::unique_ptr<ChatFoldersApi> api, prefs::Preferences& preferences,
                       QObject* parent = nullptr);
    ~ChatFoldersService() override;

    // "chat_folders" here, "character_folders" for the characters' service.
    QString keyStem() const;
    QString cacheKey(const QString& userId) const;
    QString collapsedKey(const QString& userId) const;

    // Restores the account's folders when it is another account, then syncs.
    QCoro::Task<> load(QString userId);
    // Fetches the server's set and sends what is pending (queued).
    QCoro::Task<> sync();
    void reset();
    const std::optional<QString>& userId() const { return userId_; }

    QCoro::Task<bool> create(QString folderId, QString name);
    QCoro::Task<bool> rename(QString folderId, QString name);
    QCoro::Task<bool> move(QString folderId, int index);
    QCoro::Task<bool> moveToGap(QString folderId, int gap);
    // `source` only reaches analytics ("drag", "sheet", "menu").
    QCoro::Task<bool> addChats(QString folderId, QStringList chatIds, QString source);
    // `withChats` (analytics only): how many of its chats the caller removed with the folder.
    QCoro::Task<bool> delete_(QString folderId, int withChats = 0);
    QCoro::Task<bool> removeChat(QString chatId);

    void toggleCollapsed(const QString& folderId);
    bool isCollapsed(const QString& folderId) const { return collapsed_.contains(folderId); }

    // The ids that exist now; an empty set (or none installed) prunes nothing.
    void setLiveIds(LiveIds liveIds) { liveIds_ = std::move(liveIds); }
    bool hasLiveIds() const { return static_cast<bool>(liveIds_); }

    const ChatFolderSet& folders() const { return shown_; }
    const QSet<QString>& collapsed() const { return collapsed_; }
    bool hasUnsaved() const { return unsaved_; }
    int pendingCount() const { return static_cast<int>(pending_.size()); }
    // Completes once everything queued so far has run.
    async::SharedResult<void> idle() const { return queue_.idle(); }

Q_SIGNALS:
    void foldersChanged();
    void collapsedChanged();

protected:
    enum class Kind { chats, characters };
    ChatFoldersService(Kind kind, std::unique_ptr<ChatFoldersApi> api, prefs::Preferences& preferences,
                       QObject* parent);

private:
    QCoro::Task<bool> apply(ChatFolderEdit edit);
    QCoro::Task<> flush();
    QCoro::Task<> syncStep();
    ChatFolderSet pruned(const ChatFolderSet& set) const;
    ChatFolderSet replayed(qsizetype count) const;
    void publishShown();
    void setCollapsed(const QSet<QString>& ids);
    void writeCache() const;
    void restore(const QString& userId);

    Kind kind_;
    std::unique_ptr<ChatFoldersApi> api_;
    prefs::Preferences& preferences_;
    std::optional<QString> userId_;
    ChatFolderSet base_;
    QList<ChatFolderEdit> pending_;
    bool unsaved_ = false;
    ChatFolderSet shown_;
    QSet<QString> collapsed_;
    LiveIds liveIds_;
    async::SerialQueue queue_;
    async::Lifetime account_;
};

}  // namespace zt
