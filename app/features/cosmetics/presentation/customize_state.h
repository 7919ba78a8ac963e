#pragma once
// The unsaved choices of the customize screen, kept apart from the saved appearance they are
// compared with.
//
//     CustomizeChoices choices(false);
//     choices.adopt(saved, catalog);               // ids the catalogue no longer knows become none
//     choices.choose(CosmeticKind::border, id);
//     if (choices.dirty()) co_await appearance.updateMine(choices.changes());   // only what changed
//
// The categories of the screen, in order: the profile, then border, avatar effect, profile effect,
// card frame, bubble and nameplate (card frame before bubble). Which items a category lists
// depends on the shop's mode (`customizeItemsOf`); the tile strips are laid out by
// `CustomizeStrip`.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

#include "core/cosmetics/appearance.h"
#include "core/cosmetics/appearance_service.h"
#include "core/cosmetics/cosmetics_catalog.h"

namespace zt {

struct Character;
struct CharacterStyleChange;

// Index → kind (none for the profile category).
inline constexpr std::array<std::optional<CosmeticKind>, 7> kCustomizeCategories = {
    std::nullopt,
    CosmeticKind::border,
    CosmeticKind::avatarEffect,
    CosmeticKind::profileEffect,
    CosmeticKind::cardFrame,
    CosmeticKind::bubble,
    CosmeticKind::nameplate};
// The category of a kind; 0 (the profile) for none and for kinds without a category.
int customizeCategoryOf(std::optional<CosmeticKind> kind);

class CustomizeChoices {
public:
    explicit CustomizeChoices(bool character = false) : character_(character) {}

    // The saved appearance and every choice taken from it (unknown ids become none).
    void adopt(const ProfileAppearance& saved, const CosmeticsCatalog& catalog);
    const ProfileAppearance& saved() const { return saved_; }
    // The saved appearance changed without touching the choices (a banner or switch answer).
    void setSaved(ProfileAppearance saved) { saved_ = std::move(saved); }

    std::optional<QString> chosen(CosmeticKind kind) const;
    std::optional<QString> savedOf(CosmeticKind kind) const;
    void choose(CosmeticKind kind, std::optional<QString> id);
    bool bannerHidden() const { return bannerHidden_; }
    void setBannerHidden(bool hidden) { bannerHidden_ = hidden; }
    const QString& bio() const { return bio_; }
    void setBio(QString bio) { bio_ = std::move(bio); }
    // The bio as it would be saved.
    QString bioDraft() const { return bio_.trimmed(); }
    bool isCharacter() const { return character_; }

    bool dirty() const;
    // The chosen ids in the order border, avatar effect, profile effect, card frame, bubble, nameplate.
    QStringList wornIds() const;
    // Only what differs from the saved appearance: a choice of none as "", the banner-hidden flag
    // and (for the user) the trimmed bio only when changed.
    AppearanceUpdate changes() const;
    CharacterStyleChange characterChanges() const;

    // The saved appearance of a character: its cosmetics and banner, no bio.
    static ProfileAppearance fromCharacter(const Character& character);
    // `saved` with the banner url, framing and hidden flag of `answer`.
    ProfileAppearance withBanner(const ProfileAppearance& answer) const;

private:
    std::optional<QString>* field(CosmeticKind kind);
    const std::optional<QString>* field(CosmeticKind kind) const;

    bool character_;
    ProfileAppearance saved_;
    std::optional<QString> border_;
    std::optional<QString> avatarEffect_;
    std::optional<QString> profileEffect_;
    std::optional<QString> cardFrame_;
    std::optional<QString> bubble_;
    std::optional<QString> nameplate_;
    bool bannerHidden_ = false;
    QString bio_;
};

// What the shop knows for the listing.
struct CustomizeShopView {
    bool shop = false;
    QSet<QString> owned;
    std::optional<QSet<QString>> offered;
    std::function<int(const QString&)> priceOf;
};

// The catalogue's items of `kind` the category lists. Shop mode: owned, worn (chosen or saved) or
// free; catalogue mode: owned, or offered (everything before any offer list is known).
QList<CosmeticItem> customizeItemsOf(CosmeticKind kind, const CosmeticsCatalog& catalog,
                                     const CustomizeShopView& shop, const std::optional<QString>& chosen,
                                     const std::optional<QString>& saved);

// The tile strip: floor((W + 10) / 94) columns within 2..6, tiles 132 high with 10 between them.
struct CustomizeStrip {
    static constexpr double kGap = 10;
    static constexpr double kTileHeight = 132;
    static int columns(double width);
    static double tileWidth(double width);
};

}  // namespace zt
