/*
 * Turns an avatar effect id into a newly built painter. A table built once pairs each id with two
 * plain settings and a factory, and the lookup scans it for an exact match and runs that factory.
 * An id the table cannot serve, or no id at all, is passed on to `ArtItems::hat`, so the table
 * takes precedence where both know an id. No painter is kept here: sharing one between views is
 * left to the caller.
 */
#include "core/cosmetics/avatar_effect_registry.h"

#include <algorithm>

#include "core/cosmetics/animal_ears/ear_kinds.h"
#include "core/cosmetics/art_items.h"
#include "core/cosmetics/avatar_art.h"
#include "core/cosmetics/avatar_effects.h"
#include "core/cosmetics/avatar_headwear/antlers_effect.h"
#include "core/cosmetics/avatar_headwear/goggles_effect.h"
#include "core/cosmetics/avatar_headwear/horns_effect.h"
#include "core/cosmetics/avatar_headwear/raincloud_effect.h"
#include "core/cosmetics/avatar_sets.h"
#include "core/cosmetics/cat/cat_effect.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/dragon/pocket_dragon_effect.h"
#include "core/cosmetics/monarch/monarch_effect.h"
#include "core/cosmetics/moon_set.h"
#include "core/cosmetics/refraction.h"
#include "core/cosmetics/rose_petals_effect.h"

namespace zt::cosmetics {

namespace {

// A painter joins by naming its factory on its line (a lambda handing it what it is given).
std::vector<AvatarEffectEntry> makeEntries() {
    // Narrows each line to four values in the field order of `AvatarEffectEntry`. The
    // initialisation is positional, so reordering the struct's fields means changing this too.
    auto entry = [](const char* id, double still, bool headRoom, AvatarEffectEntry::Make make) {
        return AvatarEffectEntry{QString::fromLatin1(id), still, headRoom, std::move(make)};
    };
    // Building the table runs none of the factories, so no painter exists until one is asked for.
    // A braced list hands its elements over as const and the vector copies them, so a factory must
    // stay copyable: a lambda that captures a move-only object would not do. One class may serve
    // several ids, as `CatEffect` does for three, differing only in the skin its lambda passes.
    return {
        entry("avatar.sparkle", 0.9, false, [] { return std::make_shared<SparkleEffect>(); }),
        entry("avatar.hearts", 1.3, false, [] { return std::make_shared<HeartsEffect>(); }),
        entry("avatar.halo", 0.55, false, [] { return std::make_shared<HaloEffect>(); }),
        entry("avatar.orbit", 0.7, false, [] { return std::make_shared<OrbitEffect>(); }),
        entry("avatar.glitch", 0.9, false,
              [] { return std::make_shared<GlitchEffect>(strokePaint(1), fillPaint(), fillPaint()); }),
        entry("avatar.foxfire", 0.6, false, [] { return std::make_shared<FoxfireEffect>(); }),
        entry("avatar.crown", 1.25, false, [] { return std::make_shared<CrownEffect>(); }),
        entry("avatar.melody", 1, false, [] { return std::make_shared<MelodyEffect>(); }),
        entry("avatar.fairies", 0.5, false, [] { return std::make_shared<FairyDustEffect>(); }),
        entry("avatar.catears", 0.2, true, [] { return std::make_shared<CatEarsEffect>(); }),
        entry("avatar.bats", 0.76, false, [] { return std::make_shared<BatSwarmEffect>(); }),
        entry("avatar.rosepetals", 3.3, false, [] { return std::make_shared<RosePetalsEffect>(); }),
        entry("avatar.holocat", 5.2, false, [] { return std::make_shared<CatEffect>(CatSkin::holo); }),
        entry("avatar.midnightcat", 5.2, false,
              [] { return std::make_shared<CatEffect>(CatSkin::midnight); }),
        entry("avatar.gingercat", 5.2, false, [] { return std::make_shared<CatEffect>(CatSkin::ginger); }),
        entry("avatar.ghosts", 0.8, false, [] { return std::make_shared<GhostsEffect>(); }),
        entry("avatar.raincloud", 2, true, [] { return std::make_shared<RaincloudEffect>(); }),
        entry("avatar.horns", 3, true, [] { return std::make_shared<HornsEffect>(fillPaint()); }),
        entry("avatar.goggles", 6.62, true, [] { return std::make_shared<GogglesEffect>(); }),
        entry("avatar.antlers", 0.8, true, [] { return std::make_shared<AntlersEffect>(); }),
        entry("avatar.monarch", 6.6, false, [] { return std::make_shared<MonarchEffect>(); }),
        entry("avatar.dragon", 1.5, true, [] { return std::make_shared<PocketDragonEffect>(); }),
        entry("avatar.puppyears", 0.6, true, [] { return std::make_shared<PuppyEarsEffect>(); }),
        entry("avatar.wolfears", 0.4, true, [] { return std::make_shared<WolfEarsEffect>(); }),
        entry("avatar.foxears", 0.5, true, [] { return std::make_shared<FoxEarsEffect>(); }),
        entry("avatar.bunnyears", 0.5, true, [] { return std::make_shared<BunnyEarsEffect>(); }),
        entry("avatar.moonphases", 2.8, false, [] { return std::make_shared<MoonPhasesEffect>(); }),
        entry("avatar.refraction", 1.6, false, [] { return std::make_shared<RefractionEffect>(); }),
        entry("avatar.moonglow", 3, false, [] { return std::make_shared<MoonglowEffect>(SparkleBatch()); }),
    };
}

}  // namespace

const std::vector<AvatarEffectEntry>& avatarEffectEntries() {
    // Built on the first call, which C++ guards against concurrent callers, and kept until the
    // program ends, so references and iterators into it stay valid after the call.
    static const std::vector<AvatarEffectEntry> entries = makeEntries();
    return entries;
}

std::shared_ptr<AvatarArt> avatarEffectArtFor(const std::optional<QString>& id) {
    if (id) {
        const auto& entries = avatarEffectEntries();
        // The comparison is case-sensitive and the first match wins, so a second line with the
        // same id would never be reached from here.
        auto it = std::find_if(entries.begin(), entries.end(),
                               [&](const AvatarEffectEntry& e) { return e.id == *id; });
        if (it != entries.end() && it->make) {
            // Each call makes a separate painter: asking twice for "avatar.midnightcat" gives two
            // `CatEffect` objects, which share no members.
            return it->make();
        }
    }
    // Reached with an empty `id` too, which is passed on as it is.
    return ArtItems::hat(id);
}

}  // namespace zt::cosmetics
