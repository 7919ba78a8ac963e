#include "core/cosmetics/cosmetics_catalog.h"

namespace zt {

namespace {

struct Wire {
    CosmeticKind kind;
    const char* name;
};

constexpr Wire kWire[] = {
    {CosmeticKind::border, "border"},
    {CosmeticKind::avatarEffect, "avatar_effect"},
    {CosmeticKind::profileEffect, "profile_effect"},
    {CosmeticKind::bubble, "bubble"},
    {CosmeticKind::cardFrame, "card_frame"},
    {CosmeticKind::nameplate, "nameplate"},
    {CosmeticKind::nameFont, "name_font"},
    {CosmeticKind::nameFrame, "name_frame"},
};

}  // namespace

QString wireName(CosmeticKind kind) {
    for (const Wire& wire : kWire) {
        if (wire.kind == kind) {
            return QString::fromLatin1(wire.name);
        }
    }
    return {};
}

std::optional<CosmeticKind> cosmeticKindFromWire(const QString& name) {
    for (const Wire& wire : kWire) {
        if (name == QLatin1String(wire.name)) {
            return wire.kind;
        }
    }
    return std::nullopt;
}

CosmeticsCatalog::CosmeticsCatalog(QHash<QString, CosmeticKind> items, QHash<QString, CosmeticKind> artItems)
    : items_(std::move(items)), artItems_(std::move(artItems)) {}

std::optional<QString> CosmeticsCatalog::known(const std::optional<QString>& id, CosmeticKind kind) const {
    if (!id || id->isEmpty()) {
        return std::nullopt;
    }
    if (const auto item = items_.constFind(*id); item != items_.constEnd() && *item == kind) {
        return id;
    }
    if (const auto art = artItems_.constFind(*id); art != artItems_.constEnd() && *art == kind) {
        return id;
    }
    return std::nullopt;
}

}  // namespace zt
