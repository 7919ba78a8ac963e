#pragma once
// One pickable item of the chat and character pickers (the copy-from sheet among them): an id, a
// title, an optional description shown under it, a thumbnail and a match test that takes the
// trimmed, lower-cased query.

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

}  // namespace zt
