/*
 * Holds the draft of a profile's cosmetic choices beside the saved appearance and works out what
 * differs between them. A saved appearance, or a character turned into one, goes in through
 * adopt(), which resets both sides; choose() then changes only the draft. dirty() and the change
 * builders compare the two sides, so they mean something only after adopt(). Free-standing helpers
 * pick which catalog items to list and size the tiles they sit in.
 */
#include "features/cosmetics/presentation/customize_state.h"

#include <algorithm>
#include <cmath>

#include "features/character/data/services/character_service.h"
#include "features/character/domain/character.h"

namespace zt {

namespace {

// Drives adopt(), dirty() and wornIds(), and sets the order of the ids wornIds() returns. Each
// kind here needs a case in both field() and savedField(), because adopt() dereferences their
// results without a null check.
constexpr CosmeticKind kWornOrder[] = {CosmeticKind::border,        CosmeticKind::avatarEffect,
                                       CosmeticKind::profileEffect, CosmeticKind::cardFrame,
                                       CosmeticKind::bubble,        CosmeticKind::nameplate};

// A choice as the service is told it: omitted when saved, "" for none.
std::optional<QString> changeOf(const std::optional<QString>& chosen, const std::optional<QString>& saved) {
    if (chosen == saved) {
        return std::nullopt;
    }
    // Taking a choice off must still reach the service: saved "a" with nothing chosen gives an
    // engaged optional holding an empty string, while nullopt would read as unchanged.
    return chosen.value_or(QString());
}

const std::optional<QString>* savedField(const ProfileAppearance& a, CosmeticKind kind) {
    switch (kind) {
        case CosmeticKind::border:
            return &a.border;
        case CosmeticKind::avatarEffect:
            return &a.avatarEffect;
        case CosmeticKind::profileEffect:
            return &a.profileEffect;
        case CosmeticKind::cardFrame:
            return &a.cardFrame;
        case CosmeticKind::bubble:
            return &a.bubble;
        case CosmeticKind::nameplate:
            return &a.nameplate;
        default:
            return nullptr;
    }
}

}  // namespace

int customizeCategoryOf(std::optional<CosmeticKind> kind) {
    if (!kind) {
        return 0;
    }
    // Starts at 1 because index 0 is the answer both for no kind and for a kind that has no
    // category.
    for (size_t i = 1; i < kCustomizeCategories.size(); ++i) {
        if (kCustomizeCategories[i] == kind) {
            return int(i);
        }
    }
    return 0;
}

std::optional<QString>* CustomizeChoices::field(CosmeticKind kind) {
    // Reuses the const switch so the mapping lives in one place; casting const away is legal
    // because this overload runs on a non-const object.
    return const_cast<std::optional<QString>*>(std::as_const(*this).field(kind));
}

const std::optional<QString>* CustomizeChoices::field(CosmeticKind kind) const {
    switch (kind) {
        case CosmeticKind::border:
            return &border_;
        case CosmeticKind::avatarEffect:
            return &avatarEffect_;
        case CosmeticKind::profileEffect:
            return &profileEffect_;
        case CosmeticKind::cardFrame:
            return &cardFrame_;
        case CosmeticKind::bubble:
            return &bubble_;
        case CosmeticKind::nameplate:
            return &nameplate_;
        default:
            return nullptr;
    }
}

// Overwrites the whole draft, so unsaved choices are lost. saved_ keeps the ids as given while the
// draft takes what the catalog returns, so where the two differ dirty() is true straight away.
void CustomizeChoices::adopt(const ProfileAppearance& saved, const CosmeticsCatalog& catalog) {
    saved_ = saved;
    for (const CosmeticKind kind : kWornOrder) {
        *field(kind) = catalog.known(*savedField(saved, kind), kind);
    }
    bannerHidden_ = saved.bannerHidden;
    bio_ = saved.bio.value_or(QString());
}

std::optional<QString> CustomizeChoices::chosen(CosmeticKind kind) const {
    const std::optional<QString>* f = field(kind);
    return f != nullptr ? *f : std::nullopt;
}

std::optional<QString> CustomizeChoices::savedOf(CosmeticKind kind) const {
    const std::optional<QString>* f = savedField(saved_, kind);
    return f != nullptr ? *f : std::nullopt;
}

// A kind without a field is ignored; nullopt as the id clears the choice.
void CustomizeChoices::choose(CosmeticKind kind, std::optional<QString> id) {
    if (std::optional<QString>* f = field(kind)) {
        *f = std::move(id);
    }
}

bool CustomizeChoices::dirty() const {
    for (const CosmeticKind kind : kWornOrder) {
        if (chosen(kind) != savedOf(kind)) {
            return true;
        }
    }
    if (bannerHidden_ != saved_.bannerHidden) {
        return true;
    }
    // An unset saved bio equals an empty draft. For a character the bio never counts as a change.
    return !character_ && bioDraft() != saved_.bio.value_or(QString());
}

QStringList CustomizeChoices::wornIds() const {
    QStringList ids;
    for (const CosmeticKind kind : kWornOrder) {
        if (const std::optional<QString> id = chosen(kind)) {
            ids.append(*id);
        }
    }
    return ids;
}

// Fields equal to the saved ones stay unset, so the update carries differences only. Its
// conditions must match those in dirty(), or a draft could look changed yet send nothing.
AppearanceUpdate CustomizeChoices::changes() const {
    AppearanceUpdate update;
    update.border = changeOf(border_, saved_.border);
    update.avatarEffect = changeOf(avatarEffect_, saved_.avatarEffect);
    update.profileEffect = changeOf(profileEffect_, saved_.profileEffect);
    update.cardFrame = changeOf(cardFrame_, saved_.cardFrame);
    update.bubble = changeOf(bubble_, saved_.bubble);
    update.nameplate = changeOf(nameplate_, saved_.nameplate);
    if (bannerHidden_ != saved_.bannerHidden) {
        update.bannerHidden = bannerHidden_;
    }
    if (!character_ && bioDraft() != saved_.bio.value_or(QString())) {
        update.bio = bioDraft();
    }
    return update;
}

// Carries over everything changes() found except the bio, which a character's change does not take
// from here.
CharacterStyleChange CustomizeChoices::characterChanges() const {
    const AppearanceUpdate update = changes();
    CharacterStyleChange change;
    change.border = update.border;
    change.avatarEffect = update.avatarEffect;
    change.profileEffect = update.profileEffect;
    change.cardFrame = update.cardFrame;
    change.bubble = update.bubble;
    change.nameplate = update.nameplate;
    change.bannerHidden = update.bannerHidden;
    return change;
}

ProfileAppearance CustomizeChoices::fromCharacter(const Character& character) {
    ProfileAppearance a;
    a.border = character.border;
    a.avatarEffect = character.avatarEffect;
    a.profileEffect = character.profileEffect;
    a.cardFrame = character.cardFrame;
    a.bubble = character.bubble;
    a.nameplate = character.nameplate;
    a.bannerUrl = character.bannerUrl;
    a.bannerFraming = character.bannerFraming;
    a.bannerHidden = character.bannerHidden;
    return a;
}

// Takes only the banner fields from the answer and the rest from saved_, leaving this object and
// its draft untouched. Passing the result to adopt() would still reset the draft.
ProfileAppearance CustomizeChoices::withBanner(const ProfileAppearance& answer) const {
    ProfileAppearance next = saved_;
    next.bannerUrl = answer.bannerUrl;
    next.bannerFraming = answer.bannerFraming;
    next.bannerHidden = answer.bannerHidden;
    return next;
}

QList<CosmeticItem> customizeItemsOf(CosmeticKind kind, const CosmeticsCatalog& catalog,
                                     const CustomizeShopView& shop, const std::optional<QString>& chosen,
                                     const std::optional<QString>& saved) {
    QList<CosmeticItem> listed;
    for (const CosmeticItem& item : catalog.ofKind(kind)) {
        const bool owned = shop.owned.contains(item.id);
        bool keep = false;
        if (shop.shop) {
            // Worn items stay listed even when not owned; an unset chosen or saved id matches no
            // item.
            const bool worn = item.id == chosen || item.id == saved;
            keep = owned || worn || (shop.priceOf && shop.priceOf(item.id) == 0);
        } else {
            // With no offered set, every item of the kind is listed; otherwise an item must be
            // owned or offered.
            keep = owned || !shop.offered || shop.offered->contains(item.id);
        }
        if (keep) {
            listed.append(item);
        }
    }
    return listed;
}

int CustomizeStrip::columns(double width) {
    // n tiles have n - 1 gaps, so adding one gap to the width lets each tile count as tile plus
    // gap, at least 94 wide unless the lower limit applies. A sum of 376 gives 4 columns, 100
    // gives 1 raised to 2, and 940 gives 10 cut to 6.
    return std::clamp(int(std::floor((width + kGap) / 94)), 2, 6);
}

double CustomizeStrip::tileWidth(double width) {
    const int n = columns(width);
    // Shares out what the gaps leave, so the row fills the width exactly; n is at least 2, so the
    // division is defined.
    return (width - (n - 1) * kGap) / n;
}

}  // namespace zt
