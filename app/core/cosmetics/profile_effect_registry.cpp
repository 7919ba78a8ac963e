/*
 * Resolves a worn effect id to a scene, and answers how the card stacks it, from one table built
 * on first use. profileEffectArtFor finds the id's line and calls its factory; an id without a
 * usable line is handed on to ArtItems::scene. The two stacking questions read the flags of that
 * same line through builtInScene, and build a throwaway scene only when there is no such line. The
 * table is not changed once built, so pointers and references into it stay good while the program
 * runs.
 */
#include "core/cosmetics/profile_effect_registry.h"

#include <algorithm>

#include "core/cosmetics/art_items.h"
#include "core/cosmetics/butterflies/butterflies_scene.h"
#include "core/cosmetics/dandelion.h"
#include "core/cosmetics/data_stream.h"
#include "core/cosmetics/jellyfish.h"
#include "core/cosmetics/light_leak.h"
#include "core/cosmetics/moon_night.h"
#include "core/cosmetics/profile_effects.h"
#include "core/cosmetics/rosefall.h"
#include "core/cosmetics/scene_art.h"
#include "core/cosmetics/sunbeams.h"

namespace zt::cosmetics {

namespace {

// A scene joins by naming its factory on its line: `made<SnowScene>`.
template <typename T>
[[maybe_unused]] std::unique_ptr<SceneArt> made() {
    return std::make_unique<T>();
}

// The three positional booleans below are needsLayer, behindContent and behindAvatar, in that
// order. "profile.aurora", for one, has true, false, true: it needs a layer and goes behind the
// avatar but not behind the content. Two of them swapped by mistake would still compile.
std::vector<ProfileEffectEntry> makeEntries() {
    auto entry = [](const char* id, std::optional<double> still, bool layer, bool content, bool avatar,
                    ProfileEffectEntry::Make make) {
        return ProfileEffectEntry{QString::fromLatin1(id), still, layer, content, avatar, std::move(make)};
    };
    // Lookups stop at the first line whose id matches, so a second line with the same id would not
    // be reached by them.
    return {
        entry("profile.snow", 3, false, false, false, made<SnowScene>),
        entry("profile.bubbles", 3, false, false, false, made<BubblesScene>),
        entry("profile.sakura", 3, false, false, false, made<PetalStormScene>),
        entry("profile.fireflies", 4.1, false, false, false, made<FirefliesScene>),
        entry("profile.embers", std::nullopt, true, false, false, made<EmbersScene>),
        entry("profile.butterflies", 2.2, false, false, false, made<ButterfliesScene>),
        entry("profile.starfall", 2.4, true, false, false, made<StarfallScene>),
        entry("profile.aurora", 5, true, false, true, made<AuroraScene>),
        entry("profile.fireworks", 1.5, true, false, false, made<FireworksScene>),
        entry("profile.lanterns", 6, false, false, false, made<LanternsScene>),
        entry("profile.confetti", 0.9, false, false, false, made<ConfettiScene>),
        entry("profile.rain", 2.2, false, false, false, made<RainScene>),
        entry("profile.nightfall", 2.4, false, false, false, made<NightfallScene>),
        entry("profile.leaves", 3.5, false, false, false, made<AutumnLeavesScene>),
        entry("profile.pumpkins", 6, false, false, false, made<PumpkinLanternsScene>),
        entry("profile.sunbeams", 7, true, true, true, made<SunbeamsScene>),
        entry("profile.jellyfish", 6.4, true, true, true, made<JellyfishScene>),
        entry("profile.dandelion", 6.5, false, false, false, made<DandelionScene>),
        entry("profile.datastream", 194.5, true, true, true, made<DataStreamScene>),
        entry("profile.lightleak", 6, true, true, true, made<LightLeakScene>),
        entry("profile.rosefall", 4, false, false, false, made<RosefallScene>),
        entry("profile.moonbeams", 4, true, true, true, made<MoonbeamsScene>),
    };
}

}  // namespace

const std::vector<ProfileEffectEntry>& profileEffectEntries() {
    // Filled by the first call and kept. builtInScene hands out pointers into this vector, so it
    // must not grow or be replaced later.
    static const std::vector<ProfileEffectEntry> entries = makeEntries();
    return entries;
}

std::unique_ptr<SceneArt> profileEffectArtFor(const std::optional<QString>& id) {
    if (id) {
        const auto& entries = profileEffectEntries();
        auto it = std::find_if(entries.begin(), entries.end(),
                               [&](const ProfileEffectEntry& e) { return e.id == *id; });
        // The factory is tested first because calling an empty std::function throws
        // std::bad_function_call.
        if (it != entries.end() && it->make) {
            return it->make();
        }
    }
    // Reached with no id, with an unknown id, or with a line that has no factory; the id is passed
    // on as it came, null included.
    return ArtItems::scene(id);
}

namespace {

// The built-in entry with a scene for the id, else null.
const ProfileEffectEntry* builtInScene(const std::optional<QString>& id) {
    if (!id) {
        return nullptr;
    }
    const auto& entries = profileEffectEntries();
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [&](const ProfileEffectEntry& e) { return e.id == *id; });
    // The address is that of the table's own element, not of a copy, so the caller has nothing to
    // free.
    return it != entries.end() && it->make ? &*it : nullptr;
}

}  // namespace

// A built-in scene's answers are its line's (each scene gives the same, as the registry's tests hold):
// building a whole scene to ask cost a card's first paint a scene's making twice over.
bool profileEffectBehindAvatar(const std::optional<QString>& id) {
    if (const ProfileEffectEntry* entry = builtInScene(id)) {
        return entry->behindAvatar;
    }
    // No line with a factory was found above, so this call can only end in ArtItems::scene. The
    // scene lives just until the return, and a null one answers false.
    const std::unique_ptr<SceneArt> scene = profileEffectArtFor(id);
    return scene != nullptr && scene->behindAvatar();
}

bool profileEffectBehindContent(const std::optional<QString>& id) {
    if (const ProfileEffectEntry* entry = builtInScene(id)) {
        return entry->behindContent;
    }
    const std::unique_ptr<SceneArt> scene = profileEffectArtFor(id);
    return scene != nullptr && scene->behindContent();
}

}  // namespace zt::cosmetics
