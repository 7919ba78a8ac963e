/*
 * Maps a border id to a freshly made painter and to the room the border needs below the avatar.
 * Both questions search one table, built on first use, and fall back to the art index when the
 * table has no answer. The reach lookup first checks that the id gives a painter, and the gap is
 * derived from that reach, so layout and drawing agree on which ids count.
 */
#include "core/cosmetics/borders/border_registry.h"

#include <algorithm>

#include "core/cosmetics/art_items.h"
#include "core/cosmetics/avatar_art.h"
#include "core/cosmetics/borders/arcane_border.h"
#include "core/cosmetics/borders/aurora_border.h"
#include "core/cosmetics/borders/band_borders.h"
#include "core/cosmetics/borders/ember_border.h"
#include "core/cosmetics/borders/frost_border.h"
#include "core/cosmetics/borders/horizon_border.h"
#include "core/cosmetics/borders/jack_o_lantern_border.h"
#include "core/cosmetics/borders/koi_border.h"
#include "core/cosmetics/borders/small_borders.h"
#include "core/cosmetics/borders/storm_border.h"
#include "core/cosmetics/borders/thorn_rose_border.h"
#include "core/cosmetics/borders_angel/angel_wings_border.h"
#include "core/cosmetics/borders_sets/clockwork_border.h"
#include "core/cosmetics/borders_sets/cloud_nine_border.h"
#include "core/cosmetics/borders_sets/crescent_border.h"
#include "core/cosmetics/borders_sets/dragon_coil_border.h"
#include "core/cosmetics/borders_sets/holly_border.h"
#include "core/cosmetics/borders_sets/toadstool_border.h"
#include "core/cosmetics/borders_sets/wave_border.h"
#include "core/cosmetics/moon_set.h"

namespace zt::cosmetics {

namespace {

// A painter joins by naming its factory on its line: `made<AuroraBorder>` for a plain constructor, a
// lambda for a palette variant (`[] { return std::make_shared<EmberBorder>(soulfirePalette()); }`).
template <typename T>
[[maybe_unused]] std::shared_ptr<AvatarArt> made() {
    return std::make_shared<T>();
}

// An absent reach or still time differs from a small one: the angel wings' still time of 0.0 is a
// real value, while the storm and the wave have none. The lunar halo has no reach, which sends
// borderReachBelow on to its later sources.
std::vector<BorderEntry> makeEntries() {
    auto entry = [](const char* id, std::optional<double> reach, std::optional<double> still,
                    BorderEntry::Make make) {
        return BorderEntry{QString::fromLatin1(id), reach, still, std::move(make)};
    };
    return {
        entry("border.aurora", 22, 2.0, made<AuroraBorder>),
        entry("border.neon", 22, 1.2, made<NeonBorder>),
        entry("border.ember", 17, 2.35, made<EmberBorder>),
        entry("border.frost", 23, 0.55, made<FrostBorder>),
        entry("border.sakura", 25.5, 1.6, made<SakuraBorder>),
        entry("border.gold", 20, 0.35, made<GoldBorder>),
        entry("border.galaxy", 16.5, 1.0, made<GalaxyBorder>),
        entry("border.storm", 34.5, std::nullopt, made<StormBorder>),
        entry("border.soulfire", 17, 2.35, [] { return std::make_shared<EmberBorder>(soulfirePalette()); }),
        entry("border.arcane", 27, 0.3, made<ArcaneBorder>),
        entry("border.horizon", 26, 1.4, made<HorizonBorder>),
        entry("border.koi", 20, 1.1, made<KoiBorder>),
        entry("border.fairylights", 17, 0.8, made<FairyLightsBorder>),
        entry("border.sweetheart", 31.5, 0.35, made<SweetheartBorder>),
        entry("border.thornrose", 26.5, 1.1, made<ThornRoseBorder>),
        entry("border.prism", 15.5, 0.3, made<PrismBorder>),
        entry("border.jackolantern", 18.5, 0.9, made<JackOLanternBorder>),
        entry("border.cloudnine", 16, 2.0, made<CloudNineBorder>),
        entry("border.dragoncoil", 20.5, 7.8, made<DragonCoilBorder>),
        entry("border.holly", 18, 0.6, made<HollyBorder>),
        entry("border.crescent", 21, 1.4, made<CrescentBorder>),
        entry("border.lunarhalo", std::nullopt, 2.2, made<LunarHaloBorder>),
        entry("border.clockwork", 20.5, 1.3, made<ClockworkBorder>),
        entry("border.wave", 11.5, std::nullopt, made<WaveBorder>),
        entry("border.toadstool", 20, 1.0, made<ToadstoolBorder>),
        entry("border.angelwings", 1, 0.0, made<AngelWingsBorder>),
        entry("border.whitethorn", 26.5, 1.1,
              [] { return std::make_shared<ThornRoseBorder>(whitethornPalette()); }),
    };
}

// The pointer goes into the static table, which is const once built, so it stays valid after the
// call.
const BorderEntry* entryOf(const QString& id) {
    const auto& entries = borderEntries();
    auto it = std::find_if(entries.begin(), entries.end(), [&](const BorderEntry& e) { return e.id == id; });
    return it == entries.end() ? nullptr : &*it;
}

}  // namespace

const std::vector<BorderEntry>& borderEntries() {
    static const std::vector<BorderEntry> entries = makeEntries();
    return entries;
}

std::shared_ptr<AvatarArt> borderArtFor(const std::optional<QString>& id) {
    if (id) {
        // Both tests are needed, since calling an empty std::function throws. An entry without a
        // factory is treated like an unknown id.
        if (const BorderEntry* e = entryOf(*id); e != nullptr && e->make) {
            return e->make();
        }
    }
    return ArtItems::border(id);
}

double borderReachBelow(const std::optional<QString>& id, double radius) {
    // Makes a painter only to learn whether one exists, then discards it, so each call for a set
    // id costs a construction.
    if (!id || !borderArtFor(id)) {
        return 0;
    }
    if (const BorderEntry* e = entryOf(*id); e != nullptr && e->reach) {
        // Below radius 60 the reach stays at its table value: the holly's 18 is still 18 at radius
        // 54, and becomes 27 at radius 90.
        return *e->reach * std::max(1.0, radius / 60);
    }
    // A picture ring gives its reach as a fraction of the radius, so unlike the table values it
    // also shrinks for small avatars; 0.2 at radius 50 gives 11 with the extra unit.
    if (const ArtItem* item = ArtItems::byId(id); item != nullptr && item->ring) {
        return item->ring->reachBelow * radius + 1;
    }
    // The id has a painter but no reach of its own, so the general bound for avatar art is used
    // rather than 0, which would mean nothing is worn.
    return AvatarArt::reachBeyond(radius);
}

double gapBelowDressedAvatar(const std::optional<QString>& id, double radius) {
    const double reach = borderReachBelow(id, radius);
    // At radius 54 the angel wings' reach of 1 still gives 8, since 1 + 4 is less, while the
    // holly's 18 gives 22.
    return reach == 0 ? 8 : std::max(8.0, reach + 4);
}

}  // namespace zt::cosmetics
