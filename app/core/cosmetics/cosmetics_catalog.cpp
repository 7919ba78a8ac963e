/*
 * Builds the catalogue from JSON and answers lookups by id and by kind. The loader reads the asset
 * text and hands the parsed object to fromJson, which checks each entry and passes the accepted
 * ones to the constructor. The list keeps order and repeats for display, while a hash beside it
 * serves id lookups, so whatever grows one must grow the other. Offers and wearability checks also
 * consult the process-wide ArtItems index, so their answers depend on what that index holds at the
 * time of the call.
 */
#include "core/cosmetics/cosmetics_catalog.h"

#include <QJsonDocument>
#include <cmath>

#include "core/content/content_assets.h"
#include "core/cosmetics/art_items.h"
#include "core/errors/format_exception.h"
#include "features/chat/domain/json_values.h"

namespace zt {

namespace {

struct Wire {
    CosmeticKind kind;
    const char* name;
    const char* value;
    const char* prefix;
};

// One row per CosmeticKind, and a new kind needs its row here. The prefix cannot be derived from
// the name: avatar_effect goes with "avatar." and name_font with "font.".
constexpr Wire kWire[] = {
    {CosmeticKind::border, "border", "border", "border."},
    {CosmeticKind::avatarEffect, "avatar_effect", "avatarEffect", "avatar."},
    {CosmeticKind::profileEffect, "profile_effect", "profileEffect", "profile."},
    {CosmeticKind::bubble, "bubble", "bubble", "bubble."},
    {CosmeticKind::cardFrame, "card_frame", "cardFrame", "card."},
    {CosmeticKind::nameplate, "nameplate", "nameplate", "nameplate."},
    {CosmeticKind::nameFont, "name_font", "nameFont", "font."},
    {CosmeticKind::nameFrame, "name_frame", "nameFrame", "frame."},
};

const Wire& wireOf(CosmeticKind kind) {
    for (const Wire& wire : kWire) {
        if (wire.kind == kind) {
            return wire;
        }
    }
    // Every declared kind has a row, so only a value cast from outside the enum gets here, and it
    // reads as border.
    return kWire[0];
}

// The index counts from 0, so the third entry is reported as item 2. Being noreturn, a call ends
// the entry's checks, and the code after it may rely on the checked value.
[[noreturn]] void broken(qsizetype index, const char* what) {
    throw FormatException(QStringLiteral("catalogue item %1: %2").arg(index).arg(QLatin1String(what)));
}

}  // namespace

QString wireName(CosmeticKind kind) {
    return QString::fromLatin1(wireOf(kind).name);
}

std::optional<CosmeticKind> cosmeticKindFromWire(const QString& name) {
    for (const Wire& wire : kWire) {
        if (name == QLatin1String(wire.name)) {
            return wire.kind;
        }
    }
    return std::nullopt;
}

QString toString(CosmeticKind kind) {
    return QStringLiteral("CosmeticKind.") + QLatin1String(wireOf(kind).value);
}

QString idPrefix(CosmeticKind kind) {
    return QString::fromLatin1(wireOf(kind).prefix);
}

CosmeticsCatalog::CosmeticsCatalog(QList<CosmeticItem> items, NewItems newItems, int animatedPictureCredits)
    : items_(std::move(items)),
      newItems_(std::move(newItems)),
      animatedPictureCredits_(animatedPictureCredits) {
    // Inserting replaces an earlier entry with the same id, so the hash finds the later one while
    // the list keeps both.
    for (const CosmeticItem& item : items_) {
        index_.insert(item.id, item);
    }
}

QCoro::Task<std::shared_ptr<CosmeticsCatalog>> CosmeticsCatalog::load(AssetSource* source) {
    // A QCoro task starts running when it is called, so the new-items list loads while the
    // catalogue text is being read; its result is awaited only once the catalogue has parsed.
    QCoro::Task<NewItems> newItems = NewItems::load();
    AssetSource& from = source ? *source : ContentAssets::builtIn();
    const QString text = co_await from.loadString(kPath);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        throw FormatException(QStringLiteral("%1 is not a JSON object").arg(kPath));
    }
    NewItems fresh = co_await std::move(newItems);
    co_return fromJson(document.object(), std::move(fresh));
}

std::shared_ptr<CosmeticsCatalog> CosmeticsCatalog::fromJson(const QJsonObject& json, NewItems newItems) {
    // A missing key gives an undefined value, which is no array either, so an empty object is
    // refused here.
    const QJsonValue entries = json.value(QStringLiteral("items"));
    if (!entries.isArray()) {
        throw FormatException(QStringLiteral("catalogue \"items\" must be an array"));
    }
    QList<CosmeticItem> items;
    const QJsonArray list = entries.toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (!list.at(i).isObject()) {
            broken(i, "not an object");
        }
        const QJsonObject entry = list.at(i).toObject();
        const QJsonValue kind = entry.value(QStringLiteral("kind"));
        // An absent or null kind passes and is skipped further down; a kind of another type, such
        // as 3, fails the whole file.
        if (!kind.isUndefined() && !kind.isNull() && !kind.isString()) {
            broken(i, "\"kind\" is not a text");
        }
        const QJsonValue id = entry.value(QStringLiteral("id"));
        const QJsonValue name = entry.value(QStringLiteral("name"));
        const QJsonValue price = entry.value(QStringLiteral("price"));
        if (!id.isString() || !name.isString()) {
            broken(i, "\"id\" and \"name\" must be texts");
        }
        // A price is a whole number of credits from 0 up within 32 bits.
        const std::optional<int> credits = wire::countInt(price);
        if (!credits) {
            broken(i, "\"price\" must be a whole number of credits");
        }
        // Both keys are optional and only their type is checked; neither value is stored in the
        // item.
        for (const char* key : {"season", "added"}) {
            const QJsonValue value = entry.value(QLatin1String(key));
            if (!value.isUndefined() && !value.isNull() && !value.isString()) {
                broken(i, "\"season\" and \"added\" must be texts");
            }
        }
        const std::optional<CosmeticKind> parsed =
            kind.isString() ? cosmeticKindFromWire(kind.toString()) : std::nullopt;
        // The skip comes after the field checks, so an entry of an unknown kind still fails the
        // file when its id, name, price, season or added is malformed.
        if (!parsed) {
            continue;
        }
        items.append(CosmeticItem{id.toString(), *parsed, name.toString(), *credits});
    }
    int animatedCredits = kDefaultAnimatedPictureCredits;
    const QJsonValue credits = json.value(QStringLiteral("animated_picture_credits"));
    // Unlike an item's price, an absent or unreadable value here keeps the default instead of
    // throwing.
    if (const std::optional<int> given = wire::countInt(credits)) {
        animatedCredits = *given;
    }
    return std::make_shared<CosmeticsCatalog>(std::move(items), std::move(newItems), animatedCredits);
}

QList<CosmeticItem> CosmeticsCatalog::addOffers(const QJsonArray& offers) {
    QList<CosmeticItem> added;
    for (const QJsonValue& value : offers) {
        if (!value.isObject()) {
            continue;
        }
        const QJsonObject offer = value.toObject();
        const QJsonValue id = offer.value(QStringLiteral("id"));
        const QJsonValue name = offer.value(QStringLiteral("name"));
        const QJsonValue credits = offer.value(QStringLiteral("credits"));
        const QJsonValue kindText = offer.value(QStringLiteral("kind"));
        const std::optional<CosmeticKind> kind =
            kindText.isString() ? cosmeticKindFromWire(kindText.toString()) : std::nullopt;
        const std::optional<int> price = wire::countInt(credits);
        if (!id.isString() || !name.isString() || !price) {
            continue;
        }
        // An id already present keeps its catalogue name and price. The index grows inside this
        // loop, so a second offer of the same id in one batch is dropped too.
        if (!kind || index_.contains(id.toString())) {
            continue;
        }
        const ArtItem* art = ArtItems::byId(id.toString());
        if (art == nullptr || art->kind != *kind) {
            continue;
        }
        const CosmeticItem item{id.toString(), *kind, name.toString(), *price};
        items_.append(item);
        index_.insert(item.id, item);
        added.append(item);
    }
    // Raised once per call, after the last append, so a listener that reads the catalogue sees the
    // whole batch.
    if (!added.isEmpty()) {
        ++revision_;
        Q_EMIT revisionChanged(revision_);
    }
    return added;
}

std::optional<QString> CosmeticsCatalog::known(const std::optional<QString>& id, CosmeticKind kind) const {
    if (!id) {
        return std::nullopt;
    }
    if (const auto item = index_.constFind(*id); item != index_.constEnd() && item->kind == kind) {
        return id;
    }
    // Reached also when the catalogue has the id under another kind, so the art index can still
    // accept it for the kind asked.
    if (const ArtItem* art = ArtItems::byId(id); art != nullptr && art->kind == kind) {
        return id;
    }
    return std::nullopt;
}

std::optional<CosmeticItem> CosmeticsCatalog::byId(const std::optional<QString>& id) const {
    if (!id) {
        return std::nullopt;
    }
    const auto item = index_.constFind(*id);
    return item == index_.constEnd() ? std::nullopt : std::optional(*item);
}

QList<CosmeticItem> CosmeticsCatalog::ofKind(CosmeticKind kind) const {
    QList<CosmeticItem> ofThatKind;
    for (const CosmeticItem& item : items_) {
        if (item.kind == kind) {
            ofThatKind.append(item);
        }
    }
    // The new-items list is keyed by wire name, so the kind is passed as text such as
    // "avatar_effect".
    return NewItems::newFirst(newItems_, wireName(kind), ofThatKind,
                              [](const CosmeticItem& item) { return item.id; });
}

}  // namespace zt
