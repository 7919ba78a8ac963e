#pragma once
// The profile effect registry: a new scene for a worn "profile." id, and where the profile card
// stacks it.
//
//     std::unique_ptr<SceneArt> scene = profileEffectArtFor(appearance.profileEffect);   // null: none
//     const bool behind = profileEffectBehindContent(appearance.profileEffect);
//
// The 22 built-in ids are compared in a fixed order, exactly; an id whose scene has not joined yet,
// like an unknown id, falls through to the picture scenes of the art index (`ArtItems::scene`), else
// nothing. Every call builds a new scene; a scene belongs to the one layer that asked for it. The two
// stacking questions answer a built-in scene from its line, and build a scene only for any other id.
// UI thread only.

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zt::cosmetics {

class SceneArt;

struct ProfileEffectEntry {
    using Make = std::function<std::unique_ptr<SceneArt>()>;

    QString id;
    // The scene's values as the table gives them (none: computed by the scene); for review and tests.
    std::optional<double> stillTime;
    bool needsLayer = false;
    bool behindContent = false;
    bool behindAvatar = false;
    // Makes the scene; empty until the scene's code is in.
    Make make;
};

// The built-in ids in registry order.
const std::vector<ProfileEffectEntry>& profileEffectEntries();

std::unique_ptr<SceneArt> profileEffectArtFor(const std::optional<QString>& id);
// False for an id without a scene.
bool profileEffectBehindAvatar(const std::optional<QString>& id);
bool profileEffectBehindContent(const std::optional<QString>& id);

}  // namespace zt::cosmetics
