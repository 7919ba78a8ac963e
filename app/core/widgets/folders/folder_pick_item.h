#pragma once
// One pickable item of the chat and character pickers (the copy-from sheet among them): an id, a
// title, an optional description shown under it, a thumbnail and a match test that takes the
// trimmed, lower-cased query.

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace zt {

struct FolderPickItem {
    QString id;
    QString title;
    std::optional<QString> description;
    // Builds the leading picture; empty: no picture.
    std::function<QWidget*()> thumbnail;
    // Whether the item matches a query (already trimmed and lower-cased); empty: matches the title.
    std::function<bool(const QString& query)> matches;

    bool accepts(const QString& query) const {
        return matches ? matches(query) : title.toLower().contains(query);
    }
};

// The items a picker shows for what was typed: every item for a blank query, else those that accept
// it trimmed and lower-cased, in their order.
inline QList<FolderPickItem> matchingItems(const QList<FolderPickItem>& items, const QString& typed) {
    const QString query = typed.trimmed().toLower();
    if (query.isEmpty()) {
        return items;
    }
    QList<FolderPickItem> matching;
    for (const FolderPickItem& item : items) {
        if (item.accepts(query)) {
            matching.append(item);
        }
    }
    return matching;
}

}  // namespace zt
