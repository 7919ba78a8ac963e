#pragma once
// The user's folders of chats (and, with another ids key, of characters): an ordered list of named
// folders of item ids, stamped with the version the service gave the set. Every change is one edit
// from ChatFolderEdits, a pure function from one set to the next that finds its folder by id, so the
// folder services can replay queued edits on a newer set after a conflict.

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace zt {

struct ChatFolder {
    QString id;
    QString name;
    QStringList chatIds;  // item ids in display order

    // Throws JsonTypeError when "id" or "name" is present and not text, or the ids are not a list;
    // non-text ids are skipped.
    static ChatFolder fromJson(const QJsonObject& json, const QString& idsKey = QStringLiteral("chat_ids"));
    QJsonObject toJson(const QString& idsKey = QStringLiteral("chat_ids")) const;

    bool operator==(const ChatFolder&) const = default;
};

struct ChatFolderSet {
    QList<ChatFolder> folders;
    qint64 updatedAt = 0;  // the service's version; 0 for a set that never came from it

    // Folders with an empty or repeated id are dropped, and an id is kept only in the first folder
    // that lists it. Throws JsonTypeError on a malformed folder (see ChatFolder::fromJson).
    static ChatFolderSet fromJson(const QJsonObject& json,
                                  const QString& idsKey = QStringLiteral("chat_ids"));
    QJsonObject toJson(const QString& idsKey = QStringLiteral("chat_ids")) const;

    bool isEmpty() const { return folders.isEmpty(); }
    std::optional<ChatFolder> folderOf(const QString& itemId) const;
    std::optional<ChatFolder> folderById(const QString& folderId) const;
    QSet<QString> filed() const;

    ChatFolderSet withVersion(qint64 version) const { return {folders, version}; }
    ChatFolderSet withFolders(const QList<ChatFolder>& newFolders) const { return {newFolders, updatedAt}; }
    // Every folder keeps only the ids in `ids` (folders stay, also when emptied).
    ChatFolderSet prunedTo(const QSet<QString>& ids) const;

    bool operator==(const ChatFolderSet&) const = default;
};

using ChatFolderEdit = std::function<ChatFolderSet(const ChatFolderSet&)>;

class ChatFolderEdits {
public:
    ChatFolderEdits() = delete;

    static constexpr int kMaxFolders = 50;
    static constexpr int kMaxNameGraphemes = 40;

    // Each edit keeps the version, and gives the set unchanged when its folder is missing.
    static ChatFolderEdit create(const QString& folderId, const QString& name);
    static ChatFolderEdit rename(const QString& folderId, const QString& name);
    static ChatFolderEdit delete_(const QString& folderId);
    static ChatFolderEdit move(const QString& folderId, int index);
    // Gaps are counted between folders (0 … number of folders), as a drag and drop gives them.
    static ChatFolderEdit moveToGap(const QString& folderId, int gap);
    // Appends the ids the folder lacks and takes them out of every other folder.
    static ChatFolderEdit addChats(const QString& folderId, const QStringList& ids);
    static ChatFolderEdit removeChat(const QString& itemId);

    // Control characters become blanks, white-space runs one blank, trimmed, cut to 40 graphemes
    // and trimmed again.
    static QString cleanName(const QString& text);
};

}  // namespace zt
