/*
 * Reads, writes and edits sets of folders. Reading enforces two rules: folder ids are unique and
 * not empty, and an item sits in at most one folder. An edit captures its arguments by value and
 * does its work only when applied: it looks its folder up in the set it is given, changes a copy
 * and returns that. The input is never altered, so the same edit can be applied again to another
 * set.
 */
#include "features/chat/domain/chat_folders.h"

#include <QJsonArray>
#include <algorithm>

#include "core/utils/text_rules.h"
#include "features/chat/domain/json_values.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

ChatFolder ChatFolder::fromJson(const QJsonObject& json, const QString& idsKey) {
    ChatFolder f;
    // A missing id becomes empty here, and ChatFolderSet::fromJson then drops the folder.
    f.id = wire::optText(json, "id"_L1).value_or(QString());
    f.name = wire::optText(json, "name"_L1).value_or(QString());
    const QJsonValue ids = json.value(idsKey);
    if (!wire::isAbsent(ids)) {
        if (!ids.isArray()) {
            throw JsonTypeError(u"\"%1\" is not a list"_s.arg(idsKey));
        }
        for (const QJsonValue& v : ids.toArray()) {
            if (v.isString()) {
                // Repeated ids are kept at this stage; ChatFolderSet::fromJson removes them, as it
                // must look across folders anyway.
                f.chatIds.append(v.toString());
            }
        }
    }
    return f;
}

QJsonObject ChatFolder::toJson(const QString& idsKey) const {
    return QJsonObject{{"id"_L1, id}, {"name"_L1, name}, {idsKey, QJsonArray::fromStringList(chatIds)}};
}

ChatFolderSet ChatFolderSet::fromJson(const QJsonObject& json, const QString& idsKey) {
    ChatFolderSet set;
    const QJsonValue folders = json.value("folders"_L1);
    // Anything but a list gives a set without folders, whereas a malformed folder inside the list
    // throws.
    if (folders.isArray()) {
        QSet<QString> folderIds;
        // Shared by all folders of the set, so it catches repeats within one folder as well as
        // between folders. With f1 listing a, b, a and f2 listing b, e, f1 keeps a, b and f2 keeps
        // e.
        QSet<QString> seen;
        for (const QJsonValue& v : folders.toArray()) {
            if (!v.isObject()) {
                continue;
            }
            ChatFolder f = ChatFolder::fromJson(v.toObject(), idsKey);
            // Must come before the ids are marked as seen; otherwise a dropped folder would claim
            // items that a later folder lists.
            if (f.id.isEmpty() || folderIds.contains(f.id)) {
                continue;
            }
            folderIds.insert(f.id);
            QStringList kept;
            for (const QString& id : f.chatIds) {
                if (!seen.contains(id)) {
                    seen.insert(id);
                    kept.append(id);
                }
            }
            f.chatIds = kept;
            set.folders.append(f);
        }
    }
    set.updatedAt = wire::wholeNumber(json.value("updated_at"_L1)).value_or(0);
    return set;
}

QJsonObject ChatFolderSet::toJson(const QString& idsKey) const {
    QJsonArray list;
    for (const ChatFolder& f : folders) {
        list.append(f.toJson(idsKey));
    }
    return QJsonObject{{"folders"_L1, list}, {"updated_at"_L1, updatedAt}};
}

// Gives a copy, so changing the result does not change the set. The first match is the only one as
// long as an item sits in one folder.
std::optional<ChatFolder> ChatFolderSet::folderOf(const QString& itemId) const {
    for (const ChatFolder& f : folders) {
        if (f.chatIds.contains(itemId)) {
            return f;
        }
    }
    return std::nullopt;
}

std::optional<ChatFolder> ChatFolderSet::folderById(const QString& folderId) const {
    for (const ChatFolder& f : folders) {
        if (f.id == folderId) {
            return f;
        }
    }
    return std::nullopt;
}

QSet<QString> ChatFolderSet::filed() const {
    QSet<QString> ids;
    for (const ChatFolder& f : folders) {
        for (const QString& id : f.chatIds) {
            ids.insert(id);
        }
    }
    return ids;
}

// The version and the order of the remaining ids stay as they were.
ChatFolderSet ChatFolderSet::prunedTo(const QSet<QString>& ids) const {
    ChatFolderSet set = *this;
    for (ChatFolder& f : set.folders) {
        f.chatIds.removeIf([&](const QString& id) { return !ids.contains(id); });
    }
    return set;
}

namespace {

qsizetype indexOfFolder(const ChatFolderSet& set, const QString& folderId) {
    for (qsizetype i = 0; i < set.folders.size(); ++i) {
        if (set.folders.at(i).id == folderId) {
            return i;
        }
    }
    return -1;
}

}  // namespace

ChatFolderEdit ChatFolderEdits::create(const QString& folderId, const QString& name) {
    return [folderId, name](const ChatFolderSet& set) {
        // Checked when the edit is applied, not when it is made, so replaying it on a set that
        // already has the folder adds no second one. The set is also returned as it is once it
        // holds 50 folders.
        if (indexOfFolder(set, folderId) >= 0 || set.folders.size() >= kMaxFolders) {
            return set;
        }
        ChatFolderSet out = set;
        out.folders.append(ChatFolder{folderId, cleanName(name), {}});
        return out;
    };
}

ChatFolderEdit ChatFolderEdits::rename(const QString& folderId, const QString& name) {
    return [folderId, name](const ChatFolderSet& set) {
        const qsizetype i = indexOfFolder(set, folderId);
        if (i < 0) {
            return set;
        }
        ChatFolderSet out = set;
        out.folders[i].name = cleanName(name);
        return out;
    };
}

ChatFolderEdit ChatFolderEdits::delete_(const QString& folderId) {
    return [folderId](const ChatFolderSet& set) {
        ChatFolderSet out = set;
        out.folders.removeIf([&](const ChatFolder& f) { return f.id == folderId; });
        return out;
    };
}

ChatFolderEdit ChatFolderEdits::move(const QString& folderId, int index) {
    return [folderId, index](const ChatFolderSet& set) {
        const qsizetype from = indexOfFolder(set, folderId);
        if (from < 0) {
            return set;
        }
        ChatFolderSet out = set;
        const ChatFolder folder = out.folders.takeAt(from);
        // The index is a position in the list without the folder, and its end is a valid place. Of
        // three folders two are left at this point, so an index of 99 becomes 2 and the folder
        // goes last.
        const qsizetype to = std::clamp<qsizetype>(index, 0, out.folders.size());
        out.folders.insert(to, folder);
        return out;
    };
}

ChatFolderEdit ChatFolderEdits::moveToGap(const QString& folderId, int gap) {
    return [folderId, gap](const ChatFolderSet& set) {
        // In a, b, c, moving a from position 0 to gap 3 gives index 2, the end. Gaps 0 and 1 lie
        // on either side of a, and both give index 0, so it stays where it is.
        const qsizetype at = indexOfFolder(set, folderId);
        if (at < 0) {
            return set;
        }
        // Taking the folder out shifts every later gap down by one.
        return move(folderId, at < gap ? gap - 1 : gap)(set);
    };
}

ChatFolderEdit ChatFolderEdits::addChats(const QString& folderId, const QStringList& ids) {
    return [folderId, ids](const ChatFolderSet& set) {
        const qsizetype target = indexOfFolder(set, folderId);
        // Returns before anything is taken out; with no target, the ids would vanish from their
        // old folders and land nowhere.
        if (target < 0) {
            return set;
        }
        // Used for quick lookups when removing; the list itself is still needed below to append in
        // the caller's order.
        const QSet<QString> moving(ids.begin(), ids.end());
        ChatFolderSet out = set;
        for (qsizetype i = 0; i < out.folders.size(); ++i) {
            QStringList& list = out.folders[i].chatIds;
            if (i == target) {
                for (const QString& id : ids) {
                    // An id already in the folder keeps its place, and one repeated in `ids` is
                    // added once.
                    if (!list.contains(id)) {
                        list.append(id);
                    }
                }
            } else {
                list.removeIf([&](const QString& id) { return moving.contains(id); });
            }
        }
        return out;
    };
}

ChatFolderEdit ChatFolderEdits::removeChat(const QString& itemId) {
    return [itemId](const ChatFolderSet& set) {
        ChatFolderSet out = set;
        for (ChatFolder& f : out.folders) {
            f.chatIds.removeAll(itemId);
        }
        return out;
    };
}

QString ChatFolderEdits::cleanName(const QString& text) {
    QString s = text;
    for (QChar& c : s) {
        const char16_t u = c.unicode();
        // Only control characters are replaced, each a single code unit, so surrogate pairs stay
        // whole.
        if (u <= 0x1F || (u >= 0x7F && u <= 0x9F)) {
            c = QLatin1Char(' ');
        }
    }
    // Tidying comes before the cut so that runs of blanks do not use up the limit. The cut can
    // leave a blank at the end, hence the second trim: 39 letters, a blank and more text are cut
    // to 40 graphemes, then trimmed to 39.
    return TextRules::leftGraphemes(TextRules::tidy(s), kMaxNameGraphemes).trimmed();
}

}  // namespace zt
