#pragma once
// The cosmetics catalogue: every cosmetic the client can show or sell, read once at start from
// "assets/cosmetics/catalog.json" and later grown by the shop's offers of picture items.
//
//     std::shared_ptr<CosmeticsCatalog> catalog = co_await CosmeticsCatalog::load();
//     catalog->ofKind(CosmeticKind::bubble);              // display order, new items first
//     catalog->known(look.border, CosmeticKind::border);  // the id when it may be worn there
//
// One instance lives for the process in the service locator; callers probe the registration first.
// Entries are never removed or changed; `addOffers` only appends, and raises `revision` when it did.
// UI thread only.

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "core/onboarding/new_items.h"

namespace zt {

class AssetSource;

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
// The first kind whose wire name is `name`; none for any other text.
std::optional<CosmeticKind> cosmeticKindFromWire(const QString& name);
// "CosmeticKind.border", "CosmeticKind.avatarEffect", …
QString toString(CosmeticKind kind);
// The id prefix of the kind's items ("border.", "avatar.", …, "font.", "frame.").
QString idPrefix(CosmeticKind kind);

struct CosmeticItem {
    QString id;
    CosmeticKind kind = CosmeticKind::border;
    QString name;
    int price = 0;  // credits

    bool operator==(const CosmeticItem&) const = default;
};

class CosmeticsCatalog : public QObject {
    Q_OBJECT

public:
    static inline const QString kPath = QStringLiteral("assets/cosmetics/catalog.json");
    static constexpr int kDefaultAnimatedPictureCredits = 15;

    explicit CosmeticsCatalog(QList<CosmeticItem> items = {}, NewItems newItems = {},
                              int animatedPictureCredits = kDefaultAnimatedPictureCredits);

    // Reads the file from the build's own assets (default: ContentAssets::builtIn()) beside the
    // new-items list. Throws when the file is missing, is not a JSON object, or has a broken entry.
    static QCoro::Task<std::shared_ptr<CosmeticsCatalog>> load(AssetSource* source = nullptr);
    // Entries of an absent or unknown kind are skipped; any other fault throws FormatException.
    static std::shared_ptr<CosmeticsCatalog> fromJson(const QJsonObject& json, NewItems newItems);

    // Appends the offers (elements of any type) that are picture items of the art index with the
    // same kind and that the catalogue does not have yet; answers what it added.
    QList<CosmeticItem> addOffers(const QJsonArray& offers);

    // The id when the catalogue's item of that id has that kind, or else the picture item of that
    // id has it; none otherwise (also for no id).
    std::optional<QString> known(const std::optional<QString>& id, CosmeticKind kind) const;
    std::optional<CosmeticItem> byId(const std::optional<QString>& id) const;
    // The items of the kind in file order, those the new-items list names first.
    QList<CosmeticItem> ofKind(CosmeticKind kind) const;

    const QList<CosmeticItem>& items() const { return items_; }
    const NewItems& newItems() const { return newItems_; }
    int animatedPictureCredits() const { return animatedPictureCredits_; }
    // Raised by one whenever `addOffers` added at least one item.
    int revision() const { return revision_; }

Q_SIGNALS:
    void revisionChanged(int revision);

private:
    QList<CosmeticItem> items_;
    QHash<QString, CosmeticItem> index_;  // a repeated id: the later entry
    NewItems newItems_;
    int animatedPictureCredits_;
    int revision_ = 0;
};

}  // namespace zt
