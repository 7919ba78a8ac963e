#pragma once
// The picture cosmetics: items that are plain pictures (still or animated) described by one index,
// "assets/cosmetics/art/index.json", so new ones ship as content without code.
//
//     co_await ArtItems::load();                        // once, at start, beside the catalogue
//     if (const ArtItem* item = ArtItems::byId(id)) …   // nothing before the load finished
//
// The registry is filled once per process and replaced whole, never changed in place. A bad entry
// is skipped silently; a bad or missing index leaves the registry empty (debug log only). Each
// family's factory makes a new picture painter (art_painters.h) per call.
// UI thread only.

#include <qcoro/qcorotask.h>

#include <QColor>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <memory>
#include <optional>

#include "core/cosmetics/cosmetics_catalog.h"

namespace zt::cosmetics {
class AvatarArt;
class BubbleArt;
class CardArt;
class SceneArt;
}  // namespace zt::cosmetics

namespace zt {

class AssetSource;
class NameplateArt;

struct BackdropFit {
    double focusX = 0.5;
    double focusY = 0.5;
    QColor calm;  // opaque
    bool dark = false;
    double calmStrength = 0.7;

    bool operator==(const BackdropFit&) const = default;

    // The object under "backdrop" of a nameplate picture item. Throws FormatException at the first
    // broken key: a wrong JSON type, a "calm" that is not "#" and six hexadecimal digits (message
    // "calm " and the value), or a number outside 0..1 ("1.5 is outside 0.0..1.0").
    static BackdropFit parse(const QJsonObject& json);
};

// Where a picture border sits round the avatar: the hole (centre as fractions of the picture's
// width and height, diameter as a fraction of its width), a picture factor and how far the picture
// reaches below the avatar circle (in avatar radii).
struct RingFit {
    double holeX = 0.5;
    double holeY = 0.5;
    double holeD = 0.5;
    double picture = 1.0;
    double reachBelow = 0.0;

    bool operator==(const RingFit&) const = default;

    // "hole" [x, y, d] (0.2..0.8, 0.2..0.8, 0.2..0.95), "picture" (0.9..1.2, default 1.0) and the
    // required "reach_below" (0..0.75). Throws FormatException.
    static RingFit parse(const QJsonObject& json);
    // The rectangle to draw a `width` × `height` picture into round an avatar of `radius` at `centre`:
    // the hole lands on the avatar circle, scaled down by the picture factor.
    QRectF rectFor(QPointF centre, int width, int height, double radius) const;
};

// Where a picture hat sits, in avatar radii from the avatar centre.
struct HatFit {
    double x = 0.0;  // the picture's top-left corner
    double y = 0.0;
    double size = 1.0;       // the drawn width
    bool front = true;       // over the avatar (else behind it)
    QList<QPointF> outline;  // empty when absent or shorter than three points

    bool operator==(const HatFit&) const = default;

    // "rect" [x, y, size] (-1.75..1, -1.75..1, 0.2..3.5), "layer" "front" (default) or "back"
    // (else "layer <value>"), "outline" [[x, y], …] each in -1.75..1.75. Throws FormatException.
    static HatFit parse(const QJsonObject& json);
    // Keeps the picture's aspect.
    QRectF rectFor(QPointF centre, int width, int height, double radius) const;
};

struct ArtItem {
    QString id;
    CosmeticKind kind = CosmeticKind::border;
    QString picture;  // an asset path under "assets/cosmetics/art/"
    int width = 0;    // pixels, 1..4096
    int height = 0;
    bool animated = false;
    // Exactly the one of the kind is set for borders, avatar effects and nameplates.
    std::optional<RingFit> ring;
    std::optional<HatFit> hat;
    std::optional<BackdropFit> backdrop;

    bool operator==(const ArtItem&) const = default;

    // One index entry; none for any fault (nothing is reported).
    static std::optional<ArtItem> tryParse(const QJsonValue& entry);
};

class ArtItems {
public:
    static inline const QString kIndexPath = QStringLiteral("assets/cosmetics/art/index.json");
    static inline const QString kPicturePrefix = QStringLiteral("assets/cosmetics/art/");

    // Reads the index through `source` (default: the start-up content bundle, whose published copy
    // wins when its manifest lists the index) and installs it. Never throws.
    static QCoro::Task<void> load(AssetSource* source = nullptr);
    // The accepted entries in file order; the first entry of an id wins. Empty for text that is not
    // JSON, not an object or has no "items" list.
    static QMap<QString, ArtItem> parse(const QString& text);
    // The parsed entries in file order.
    static QList<ArtItem> parseInOrder(const QString& text);

    // Null for no id and for an id the index does not hold.
    static const ArtItem* byId(const std::optional<QString>& id);
    static QList<ArtItem> all();

    // The picture border of an id (an `ArtBorder` for an item with a ring fit), the border registry's
    // last resort; null otherwise.
    static std::shared_ptr<cosmetics::AvatarArt> border(const std::optional<QString>& id);
    // The picture bubble of an id (an `ArtBubble` for an item of kind bubble), the bubble registry's
    // last resort; null otherwise.
    static std::shared_ptr<cosmetics::BubbleArt> bubble(const std::optional<QString>& id);
    // The picture hat of an id (an `ArtHat` for an item with a hat fit), the avatar effect registry's
    // last resort; null otherwise.
    static std::shared_ptr<cosmetics::AvatarArt> hat(const std::optional<QString>& id);
    // A new picture card frame (`ArtCardFrame`) for an item of kind card frame; none otherwise.
    static std::shared_ptr<cosmetics::CardArt> card(const std::optional<QString>& id);
    // The picture scene of an id (an `ArtScene` for an item of the profile-effect kind), the profile
    // effect registry's last resort; null otherwise.
    static std::unique_ptr<cosmetics::SceneArt> scene(const std::optional<QString>& id);
    // The picture nameplate of an id (an item of the index with a backdrop fit), as the nameplate
    // registry's last resort: a new `ArtPlate` per call; null otherwise.
    static std::unique_ptr<NameplateArt> plate(const std::optional<QString>& id);

    // Replaces the registry (start-up and tests).
    static void use(QList<ArtItem> items);
};

namespace art_items {
// The fits' number check: `value` must be a finite number within low..high inclusive. Throws
// FormatException "<number> is outside <low>..<high>" (bounds written as 0.0 and 1.0).
double checkedNumber(const QJsonValue& value, double low, double high);
}  // namespace art_items

}  // namespace zt
