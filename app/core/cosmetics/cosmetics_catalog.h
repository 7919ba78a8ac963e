#pragma once
// The cosmetics catalogue as the rest of the application asks it: which kind of cosmetic an item
// id is. The catalogue is loaded at start and registered in the service locator; callers probe the
// registration before use.

#include <QHash>
#include <QString>
#include <optional>

namespace zt {

enum class CosmeticKind {
    border,
    avatarEffect,
    profileEffect,
    bubble,
    cardFrame,
    nameplate,
    nameFont,
    nameFrame
};

// The kind's wire name ("border", "avatar_effect", …, "nameplate", "name_font", "name_frame").
QString wireName(CosmeticKind kind);
std::optional<CosmeticKind> cosmeticKindFromWire(const QString& name);

class CosmeticsCatalog {
public:
    // `items`: the catalogue's items by id; `artItems`: the picture cosmetics by id.
    explicit CosmeticsCatalog(QHash<QString, CosmeticKind> items = {},
                              QHash<QString, CosmeticKind> artItems = {});

    // The id when the catalogue's item of that id has that kind, or else the picture cosmetic of
    // that id has it; none otherwise (also for no id).
    std::optional<QString> known(const std::optional<QString>& id, CosmeticKind kind) const;

private:
    QHash<QString, CosmeticKind> items_;
    QHash<QString, CosmeticKind> artItems_;
};

}  // namespace zt
