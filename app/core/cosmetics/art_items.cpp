/*
 * Turns the JSON index of picture cosmetics into a registry of checked items and makes painters
 * from it. load reads the text, parseInOrder passes each entry to ArtItem::tryParse, which calls
 * the fit parser of the entry's kind, and use installs the accepted items as a new registry. The
 * fit parsers report a fault by throwing FormatException, which tryParse turns into a skipped
 * entry, so one bad entry does not cost the others. The factories at the end look an id up through
 * byId and return null when the item is not of their family. The rectFor methods place a picture
 * relative to an avatar's centre and radius.
 */
#include "core/cosmetics/art_items.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSet>
#include <cmath>
#include <memory>

#include "core/content/content_assets.h"
#include "core/cosmetics/art_painters.h"
#include "core/cosmetics/nameplate_art.h"
#include "core/errors/format_exception.h"
#include "features/chat/domain/json_values.h"

namespace zt {

namespace {

// Numbers as the records write them: whole numbers without a fraction, others in their shortest form.
QString numberText(double value) {
    // Finiteness is tested first and the size is capped because converting an infinite or too
    // large double to qint64 is undefined. 2.0 gives "2" and 1.5 gives "1.5".
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15) {
        return QString::number(qint64(value));
    }
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Bounds are doubles of the code: always with a fraction ("0.0", "1.0").
QString boundText(double value) {
    if (value == std::trunc(value)) {
        return QString::number(qint64(value)) + QStringLiteral(".0");
    }
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

[[noreturn]] void wrongType(const char* key, const char* wanted) {
    throw FormatException(
        QStringLiteral("backdrop \"%1\" must be %2").arg(QLatin1String(key), QLatin1String(wanted)));
}

}  // namespace

namespace art_items {

double checkedNumber(const QJsonValue& value, double low, double high) {
    if (!value.isDouble()) {
        throw FormatException(QStringLiteral("expected a number"));
    }
    const double number = value.toDouble();
    // NaN compares false with both bounds, so it would pass without the finiteness test. A missing
    // key arrives as an undefined value and already failed above, which is what makes a key
    // required when its caller does not test for undefined first.
    if (!std::isfinite(number) || number < low || number > high) {
        throw FormatException(numberText(number) + QStringLiteral(" is outside ") + boundText(low) +
                              QStringLiteral("..") + boundText(high));
    }
    return number;
}

}  // namespace art_items

BackdropFit BackdropFit::parse(const QJsonObject& json) {
    const QJsonValue focus = json.value(QStringLiteral("focus"));
    const QJsonValue calm = json.value(QStringLiteral("calm"));
    if (!focus.isArray()) {
        wrongType("focus", "an array");
    }
    if (!calm.isString()) {
        wrongType("calm", "a string");
    }
    // Both the length and the digits are settled here, so the hexadecimal conversion further down
    // needs no check of its own.
    static const QRegularExpression pattern(QStringLiteral("^#[0-9a-fA-F]{6}$"));
    const QString calmText = calm.toString();
    if (!pattern.match(calmText).hasMatch()) {
        throw FormatException(QStringLiteral("calm ") + calmText);
    }
    const QJsonArray focusPair = focus.toArray();
    // Entries after the second are ignored here, unlike the ring and hat lists, which must have
    // the exact length.
    if (focusPair.size() < 2) {
        throw FormatException(QStringLiteral("backdrop \"focus\" needs two numbers"));
    }
    BackdropFit fit;
    fit.focusX = art_items::checkedNumber(focusPair.at(0), 0.0, 1.0);
    fit.focusY = art_items::checkedNumber(focusPair.at(1), 0.0, 1.0);
    // The text holds no alpha, so it is added: "#336699" becomes 0x336699 and then 0xFF336699.
    // Without the top byte the colour would be fully transparent.
    fit.calm = QColor::fromRgba(0xFF000000u | calmText.mid(1).toUInt(nullptr, 16));
    const QJsonValue dark = json.value(QStringLiteral("dark"));
    if (!dark.isBool()) {
        wrongType("dark", "a boolean");
    }
    fit.dark = dark.toBool();
    const QJsonValue strength = json.value(QStringLiteral("calm_strength"));
    // An explicit null counts as absent and leaves the default strength. The optional ring and hat
    // keys are stricter: there only a missing key gives the default.
    if (!strength.isUndefined() && !strength.isNull()) {
        fit.calmStrength = art_items::checkedNumber(strength, 0.0, 1.0);
    }
    return fit;
}

namespace {

Q_LOGGING_CATEGORY(lcArtItems, "zt.cosmetics.art")

struct Registry {
    QList<ArtItem> items;
    // Position in items by id. Both members are filled together in use, and a position stays right
    // because the list does not change afterwards.
    QHash<QString, qsizetype> index;
};

// Replaced whole on load, so a lookup made before keeps reading the registry it found.
std::shared_ptr<const Registry>& registry() {
    // Starts as an empty registry rather than null, so lookups before the first load simply find
    // nothing.
    static std::shared_ptr<const Registry> current = std::make_shared<const Registry>();
    return current;
}

// Checks only that the value is a list of exactly `count` entries; the callers check each entry's
// type and range with checkedNumber.
QJsonArray numbers(const QJsonValue& value, qsizetype count, const char* what) {
    if (!value.isArray() || value.toArray().size() != count) {
        throw FormatException(QStringLiteral("%1 needs %2 numbers").arg(QLatin1String(what)).arg(count));
    }
    return value.toArray();
}

// The tolerance is relative to the target height/width ratio. For 19/18 and 0.02 it is about
// 0.021, so 360 × 380 (1.056) fits and 360 × 390 (1.083) does not. The width must not be zero,
// which tryParse has ruled out before calling.
bool aspectFits(int width, int height, double target, double fraction) {
    return std::fabs(double(height) / double(width) - target) <= fraction * target;
}

}  // namespace

RingFit RingFit::parse(const QJsonObject& json) {
    const QJsonArray hole = numbers(json.value(QStringLiteral("hole")), 3, "ring \"hole\"");
    RingFit fit;
    fit.holeX = art_items::checkedNumber(hole.at(0), 0.2, 0.8);
    fit.holeY = art_items::checkedNumber(hole.at(1), 0.2, 0.8);
    fit.holeD = art_items::checkedNumber(hole.at(2), 0.2, 0.95);
    const QJsonValue picture = json.value(QStringLiteral("picture"));
    if (!picture.isUndefined()) {
        fit.picture = art_items::checkedNumber(picture, 0.9, 1.2);
    }
    fit.reachBelow = art_items::checkedNumber(json.value(QStringLiteral("reach_below")), 0.0, 0.75);
    return fit;
}

// The scale makes the hole's radius equal to the avatar's, divided by the picture factor. For a
// 400 × 400 picture with holeD 0.5, factor 1 and radius 40, the hole's radius is 100 pixels and s
// is 0.4. The result is 160 × 160, and with the hole at 0.5, 0.5 its corner lies 80 left of and
// above the centre. One scale serves both sides, so the aspect is kept.
QRectF RingFit::rectFor(QPointF centre, int width, int height, double radius) const {
    const double s = radius / (holeD * width / 2.0 * picture);
    return QRectF(centre.x() - holeX * width * s, centre.y() - holeY * height * s, width * s, height * s);
}

HatFit HatFit::parse(const QJsonObject& json) {
    const QJsonArray rect = numbers(json.value(QStringLiteral("rect")), 3, "hat \"rect\"");
    HatFit fit;
    fit.x = art_items::checkedNumber(rect.at(0), -1.75, 1.0);
    fit.y = art_items::checkedNumber(rect.at(1), -1.75, 1.0);
    fit.size = art_items::checkedNumber(rect.at(2), 0.2, 3.5);
    const QJsonValue layer = json.value(QStringLiteral("layer"));
    if (!layer.isUndefined()) {
        if (layer == QJsonValue(QStringLiteral("back"))) {
            fit.front = false;
        } else if (layer != QJsonValue(QStringLiteral("front"))) {
            // A JSON document needs an array or object at its top, so a value that is not a string
            // is wrapped in an array for printing and the brackets are cut off again: 3 becomes
            // "[3]" and then "3".
            const QString shown =
                layer.isString()
                    ? layer.toString()
                    : QString::fromUtf8(QJsonDocument(QJsonArray{layer}).toJson(QJsonDocument::Compact))
                          .mid(1)
                          .chopped(1);
            throw FormatException(QStringLiteral("layer ") + shown);
        }
    }
    const QJsonValue outline = json.value(QStringLiteral("outline"));
    if (!outline.isUndefined()) {
        if (!outline.isArray()) {
            throw FormatException(QStringLiteral("hat \"outline\" must be an array"));
        }
        QList<QPointF> points;
        for (const QJsonValue& point : outline.toArray()) {
            const QJsonArray pair = numbers(point, 2, "hat outline point");
            points.append(QPointF(art_items::checkedNumber(pair.at(0), -1.75, 1.75),
                                  art_items::checkedNumber(pair.at(1), -1.75, 1.75)));
        }
        // Fewer than three points enclose no area, so the outline stays empty and the hat is still
        // accepted. The points were checked before this, so a bad one rejects the hat even in a
        // short list.
        if (points.size() >= 3) {
            fit.outline = points;
        }
    }
    return fit;
}

// Only the width comes from the fit; the height follows from the picture. With radius 40, x -0.75,
// y -1.5 and size 1.5, a 200 × 100 picture is drawn 60 × 30, its corner 30 left of and 60 above
// the centre.
QRectF HatFit::rectFor(QPointF centre, int width, int height, double radius) const {
    const double drawn = size * radius;
    return QRectF(centre.x() + x * radius, centre.y() + y * radius, drawn, drawn * height / width);
}

std::optional<ArtItem> ArtItem::tryParse(const QJsonValue& value) {
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject entry = value.toObject();
    try {
        const QJsonValue format = entry.value(QStringLiteral("format"));
        // A missing format is accepted, as is a number up to 2. An entry marked 3 is skipped
        // instead of being read by the wrong rules.
        if (!format.isUndefined() && (!format.isDouble() || format.toDouble() > 2)) {
            return std::nullopt;
        }
        const QJsonValue id = entry.value(QStringLiteral("id"));
        const QJsonValue kindText = entry.value(QStringLiteral("kind"));
        const QJsonValue picture = entry.value(QStringLiteral("picture"));
        const std::optional<qint64> width = wire::wholeNumber(entry.value(QStringLiteral("width")));
        const std::optional<qint64> height = wire::wholeNumber(entry.value(QStringLiteral("height")));
        if (!id.isString() || !picture.isString() || !width || !height) {
            return std::nullopt;
        }
        const std::optional<CosmeticKind> kind =
            kindText.isString() ? cosmeticKindFromWire(kindText.toString()) : std::nullopt;
        const QString path = picture.toString();
        // The prefix alone would still let ".." lead out of the art folder. The size limits also
        // keep zero out of the divisions by width in aspectFits and rectFor, and make the later
        // narrowing to int lossless.
        if (!path.startsWith(ArtItems::kPicturePrefix) || path.contains(QStringLiteral("..")) ||
            *width <= 0 || *width > 4096 || *height <= 0 || *height > 4096) {
            return std::nullopt;
        }
        const QJsonValue animated = entry.value(QStringLiteral("animated"));
        if (!animated.isUndefined() && !animated.isBool()) {
            return std::nullopt;
        }
        ArtItem item;
        item.id = id.toString();
        item.picture = path;
        item.width = int(*width);
        item.height = int(*height);
        item.animated = animated.toBool(false);
        // An unknown kind ends here, so the switch below can read it. The id must also carry the
        // prefix of its kind, which stops an entry from being listed under another family's id.
        if (!kind || !item.id.startsWith(idPrefix(*kind))) {
            return std::nullopt;
        }
        item.kind = *kind;
        // Throws for a missing or wrongly typed fit object; the catch below turns that into a
        // skipped entry, like any fault inside the fit parsers.
        const auto fitObject = [&](const char* key) {
            const QJsonValue fit = entry.value(QLatin1String(key));
            if (!fit.isObject()) {
                throw FormatException(QStringLiteral("\"%1\" must be an object").arg(QLatin1String(key)));
            }
            return fit.toObject();
        };
        switch (*kind) {
            case CosmeticKind::border:
                item.ring = RingFit::parse(fitObject("ring"));
                return item;
            case CosmeticKind::avatarEffect:
                item.hat = HatFit::parse(fitObject("hat"));
                return item;
            case CosmeticKind::nameplate:
                item.backdrop = BackdropFit::parse(fitObject("backdrop"));
                return item;
            case CosmeticKind::profileEffect:
                // The kinds without a fit object are judged by their shape. This one is loose:
                // half of 83/85 either way allows ratios from about 0.49 to 1.46, while card
                // frames and bubbles may differ by 2 percent.
                return aspectFits(item.width, item.height, 83.0 / 85.0, 0.5) ? std::optional(item)
                                                                             : std::nullopt;
            case CosmeticKind::cardFrame:
                return aspectFits(item.width, item.height, 19.0 / 18.0, 0.02) ? std::optional(item)
                                                                              : std::nullopt;
            case CosmeticKind::bubble:
                return aspectFits(item.width, item.height, 85.0 / 304.0, 0.02) ? std::optional(item)
                                                                               : std::nullopt;
            case CosmeticKind::nameFont:
            case CosmeticKind::nameFrame:
                return std::nullopt;
        }
    } catch (const FormatException&) {
        return std::nullopt;
    }
    return std::nullopt;
}

QList<ArtItem> ArtItems::parseInOrder(const QString& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return {};
    }
    const QJsonValue entries = document.object().value(QStringLiteral("items"));
    if (!entries.isArray()) {
        return {};
    }
    QList<ArtItem> items;
    QSet<QString> seen;
    for (const QJsonValue& entry : entries.toArray()) {
        std::optional<ArtItem> item = ArtItem::tryParse(entry);
        // An id is marked as seen only once an entry was accepted, so a broken entry does not
        // block a later good one with the same id.
        if (item && !seen.contains(item->id)) {
            seen.insert(item->id);
            items.append(std::move(*item));
        }
    }
    return items;
}

// The map is sorted by id, so the file order is lost here. Repeated ids are already gone, so
// insert does not overwrite anything.
QMap<QString, ArtItem> ArtItems::parse(const QString& text) {
    QMap<QString, ArtItem> byId;
    for (const ArtItem& item : parseInOrder(text)) {
        byId.insert(item.id, item);
    }
    return byId;
}

QCoro::Task<void> ArtItems::load(AssetSource* source) {
    try {
        QString text;
        if (source != nullptr) {
            text = co_await source->loadString(kIndexPath);
        } else if (ContentAssets::installed()) {
            // Published content may replace the index: never keep its text.
            text = co_await ContentAssets::startup().loadString(kIndexPath, false);
        } else {
            text = co_await ContentAssets::builtIn().loadString(kIndexPath);
        }
        // Text that was read but is no valid index parses to an empty list and still replaces the
        // registry. A failed read throws before this line and leaves the current registry in
        // place.
        use(parseInOrder(text));
    } catch (const std::exception& e) {
        qCDebug(lcArtItems).noquote() << "⚠️ Art items: index not read:" << e.what();
    }
}

// The pointer leads into the current registry and does not keep it alive, so it must not be held
// across a call to use; copy the item instead.
const ArtItem* ArtItems::byId(const std::optional<QString>& id) {
    if (!id) {
        return nullptr;
    }
    const Registry& now = *registry();
    const auto found = now.index.constFind(*id);
    return found == now.index.constEnd() ? nullptr : &now.items.at(*found);
}

QList<ArtItem> ArtItems::all() {
    return registry()->items;
}

void ArtItems::use(QList<ArtItem> items) {
    auto next = std::make_shared<Registry>();
    for (ArtItem& item : items) {
        if (!next->index.contains(item.id)) {
            // The size before the append is the position the item is about to take: 0 for the
            // first. The id must be stored before the item is moved from. The check for repeats is
            // made here too because a caller may pass a list that did not come from parseInOrder.
            next->index.insert(item.id, next->items.size());
            next->items.append(std::move(item));
        }
    }
    // Installed only when complete, so a lookup does not meet a half-filled registry.
    registry() = std::move(next);
}

std::shared_ptr<cosmetics::AvatarArt> ArtItems::border(const std::optional<QString>& id) {
    const ArtItem* item = byId(id);
    // The presence of the fit decides here, and likewise for hats and nameplates, since those
    // painters cannot place a picture without one. Bubbles, card frames and scenes have no fit and
    // are told apart by kind.
    if (item == nullptr || !item->ring) {
        return nullptr;
    }
    return std::make_shared<cosmetics::ArtBorder>(*item);
}

std::shared_ptr<cosmetics::BubbleArt> ArtItems::bubble(const std::optional<QString>& id) {
    const ArtItem* item = byId(id);
    if (item == nullptr || item->kind != CosmeticKind::bubble) {
        return nullptr;
    }
    return std::make_shared<cosmetics::ArtBubble>(*item);
}

std::shared_ptr<cosmetics::AvatarArt> ArtItems::hat(const std::optional<QString>& id) {
    const ArtItem* item = byId(id);
    if (item == nullptr || !item->hat) {
        return nullptr;
    }
    return std::make_shared<cosmetics::ArtHat>(*item);
}

std::shared_ptr<cosmetics::CardArt> ArtItems::card(const std::optional<QString>& id) {
    const ArtItem* item = byId(id);
    if (item == nullptr || item->kind != CosmeticKind::cardFrame) {
        return nullptr;
    }
    return std::make_shared<cosmetics::ArtCardFrame>(*item);
}

std::unique_ptr<cosmetics::SceneArt> ArtItems::scene(const std::optional<QString>& id) {
    const ArtItem* item = byId(id);
    if (item == nullptr || item->kind != CosmeticKind::profileEffect) {
        return nullptr;
    }
    return std::make_unique<cosmetics::ArtScene>(*item);
}

std::unique_ptr<NameplateArt> ArtItems::plate(const std::optional<QString>& id) {
    const ArtItem* item = byId(id);
    if (item == nullptr || !item->backdrop) {
        return nullptr;
    }
    return std::make_unique<ArtPlate>(*item);
}

}  // namespace zt
