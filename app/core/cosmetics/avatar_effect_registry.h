#pragma once
// The avatar effect registry: a new painter for a worn "avatar." id.
//
//     std::shared_ptr<AvatarArt> effect = avatarEffectArtFor(look.avatarEffect);   // null: none
//
// The 29 built-in ids are compared in a fixed order, exactly (case and spaces count); an id whose
// painter has not joined yet, like an unknown id, falls through to the picture hats of the art index
// (`ArtItems::hat`), else nothing. Each call makes a new painter, owned by the caller; sharing them
// between views is the pair cache's work (`SharedAvatarArts`). UI thread only.

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zt::cosmetics {

class AvatarArt;

struct AvatarEffectEntry {
    using Make = std::function<std::shared_ptr<AvatarArt>()>;

    QString id;
    // The painter's still time and head-room flag as the table gives them; for review and tests.
    double stillTime = 0;
    bool hasHeadRoom = false;
    // Makes the painter; empty until the painter's code is in.
    Make make;
};

// The built-in ids in registry order.
const std::vector<AvatarEffectEntry>& avatarEffectEntries();

std::shared_ptr<AvatarArt> avatarEffectArtFor(const std::optional<QString>& id);

}  // namespace zt::cosmetics
