#pragma once
// The avatar border registry: a new painter for a border id, and how far a border reaches below the
// avatar (so a profile card leaves room for it).
//
//     std::shared_ptr<AvatarArt> art = borderArtFor(look.border);   // null: wear nothing
//     const double gap = gapBelowDressedAvatar(look.border, 54);
//
// Ids are tried in a fixed order (27 built-in ids); an id whose painter has not joined yet, like an
// unknown id, falls through to the picture borders of the art index (`ArtItems::border`), else
// nothing. The registry keeps nothing: each call makes a new painter, owned by the caller. Reach is
// counted only for ids that give a painter. UI thread only.

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zt::cosmetics {

class AvatarArt;

struct BorderEntry {
    using Make = std::function<std::shared_ptr<AvatarArt>()>;

    QString id;
    // How far the border reaches below the avatar circle at radius 60 (scaled up beyond 60); none for
    // a border whose reach comes from its picture.
    std::optional<double> reach;
    // The painter's still time as the table gives it (the storm's and the wave's are computed by the
    // painters themselves); for review and tests.
    std::optional<double> stillTime;
    // Makes the painter; empty until the painter's code is in.
    Make make;
};

// The built-in ids in registry order.
const std::vector<BorderEntry>& borderEntries();

std::shared_ptr<AvatarArt> borderArtFor(const std::optional<QString>& id);
double borderReachBelow(const std::optional<QString>& id, double radius);
// 8 when the border reaches nothing below, else max(8, reach + 4).
double gapBelowDressedAvatar(const std::optional<QString>& id, double radius);

}  // namespace zt::cosmetics
