/*
 * Turns a decoration id into a new frame painter and describes the card that painter draws on. A
 * lookup goes through the override map, then the fixed table, then the picture items, and stops at
 * the first usable factory. CardShape settles its radius once when built; its other methods
 * compute from the stored values. The table is built at first use and constant afterwards, while
 * the override map stays open to changes.
 */
#include "core/cosmetics/card_art.h"

#include <algorithm>
#include <cmath>

#include "core/cosmetics/art_items.h"
#include "core/cosmetics/card_frames_a.h"
#include "core/cosmetics/cathedral_frame.h"
#include "core/cosmetics/cherry_blossom_frame.h"
#include "core/cosmetics/foil_edge_frame.h"
#include "core/cosmetics/gearworks_frame.h"
#include "core/cosmetics/grimoire_frame.h"
#include "core/cosmetics/moon_set.h"
#include "core/cosmetics/neon_frame.h"
#include "core/cosmetics/quest_log_frame.h"
#include "core/cosmetics/seafoam_frame.h"
#include "core/cosmetics/starlight_frame.h"
#include "core/cosmetics/string_lights_frame.h"
#include "core/theme/contrast.h"

namespace zt::cosmetics {

// ---- CardShape ----

CardShape::CardShape(QSizeF size, double radius, QColor surface, KeepClear keepClear)
    : size_(size),
      radius_(std::min(radius, std::min(size.width(), size.height()) / 2)),
      surface_(std::move(surface)),
      keepClear_(std::move(keepClear)) {
    // Negated so that NaN, for which every comparison is false, lands here with negative radii and
    // empty cards. A 340 x 480 card asked for radius 200 has already been cut to 170.
    if (!(radius_ > 0)) {
        radius_ = 0;
    }
}

const std::vector<QRectF>& CardShape::keepClear() const {
    // Static because a reference is returned: it must outlive the call even when the shape has no
    // list.
    static const std::vector<QRectF> none;
    return keepClear_ ? *keepClear_ : none;
}

canvas::RRect CardShape::rrect() const {
    return canvas::RRect::fromRectAndRadius(rect(), radius_);
}

double CardShape::scale() const {
    const double shortest = std::min(size_.width(), size_.height());
    // A 340 x 480 card gives 1; a shortest side of 100 (0.29) is raised to 0.4, one of 680 (2.0)
    // cut to 1.6.
    return std::clamp(shortest / 340.0, 0.4, 1.6);
}

bool CardShape::isDark() const {
    return relativeLuminance(surface_) < 0.3;
}

bool CardShape::clearOf(QPointF point) const {
    for (const QRectF& r : keepClear()) {
        const double a = r.width() / 2, b = r.height() / 2;
        const QPointF c = r.center();
        // Offsets in units of the half axes, so the ellipse becomes the unit circle. For a rect 80
        // x 40 at the origin, (60, 30) gives 0.25 + 0.25 and is inside; the corner (80, 40) gives
        // 1 + 1 and stays clear.
        const double dx = (point.x() - c.x()) / a, dy = (point.y() - c.y()) / b;
        if (dx * dx + dy * dy <= 1) {  // NaN and infinity (a flat rect) never count as inside
            return false;
        }
    }
    return true;
}

// ---- CardArt ----

CardArt::~CardArt() = default;

void CardArt::paintFront(canvas::Canvas&, const CardShape&, double) {}
void CardArt::paintBack(canvas::Canvas&, const CardShape&) {}

// ---- Registry ----

namespace {

template <typename T>
std::shared_ptr<CardArt> made() {
    return std::make_shared<T>();
}

std::vector<CardEntry> makeEntries() {
    auto entry = [](const char* id, CardArtFactory make) {
        return CardEntry{QString::fromLatin1(id), std::move(make)};
    };
    // One row of the table per line.
    // clang-format off
    return {
        entry("card.gilded", made<GildedFrame>),
        entry("card.briar", made<BriarRoseFrame>),
        entry("card.frost", made<HoarfrostFrame>),
        entry("card.neon", made<NeonFrame>),
        entry("card.starlight", made<StarlightFrame>),
        entry("card.sakura", made<CherryBlossomFrame>),
        entry("card.grimoire", made<GrimoireFrame>),
        entry("card.cathedral", made<CathedralFrame>),
        entry("card.gearworks", made<GearworksFrame>),
        entry("card.seafoam", made<SeafoamFrame>),
        entry("card.questlog", made<QuestLogFrame>),
        entry("card.stringlights", made<StringLightsFrame>),
        entry("card.silverfiligree", made<SilverFiligreeFrame>),
        entry("card.foiledge", made<FoilEdgeFrame>),
    };
    // clang-format on
}

}  // namespace

const std::vector<CardEntry>& cardEntries() {
    static const std::vector<CardEntry> entries = makeEntries();
    return entries;
}

QHash<QString, CardArtFactory>& debugCardArts() {
    static QHash<QString, CardArtFactory> arts;
    return arts;
}

std::shared_ptr<CardArt> cardArtFor(const std::optional<QString>& id) {
    if (!id) {
        return nullptr;
    }
    const auto debug = debugCardArts().constFind(*id);
    // A null factory stored under an id overrides nothing: the lookup goes on to the table.
    if (debug != debugCardArts().constEnd() && *debug) {
        return (*debug)();
    }
    for (const CardEntry& entry : cardEntries()) {
        if (entry.id == *id) {
            if (entry.make) {
                return entry.make();
            }
            // An id listed without a factory still gets its chance among the picture items below.
            break;
        }
    }
    return ArtItems::card(id);
}

}  // namespace zt::cosmetics
