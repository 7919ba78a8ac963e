#pragma once
// The look of a set of dice and its JSON, the dice theme format of the whole system: the service's
// theme endpoints, the `theme` snapshot inside a roll and the ready-made sets all carry it. Themes
// are values; the renderer, the caches and the screens read them and never change one in place.
//
//     const DiceThemeSpec theme = resolveDiceTheme(roll.themeId, snapshot);   // classic-ivory by default
//
// `DiceThemeSpec::fromJson` is a strict reader: a key of the wrong JSON type (a number for "name", a
// text for "custom") throws JsonTypeError; the service and the catalogue decide what that costs.
// Colours and seeds are forgiving: a colour that does not read takes its fallback.

#include <QtGui/qrgb.h>

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

namespace zt {

// In declaration order; the material synthesis uses a pattern's position.
enum class DicePattern {
    solid,
    marble,
    nebula,
    scales,
    runes,
    circuit,
    crystal,
    wood,
    flame,
    frost,
    lightning,
    clouds,
    swirl
};
enum class DiceFinish { matte, gloss, metallic, glass, holographic, prismatic };
enum class DiceGlyph { numerals, pips, runic };
enum class DiceArtStatus { none, pending, ready };
enum class DiceArtOrigin { generated, uploaded };

// Wire names (the value names as written above).
QString wireName(DicePattern v);
QString wireName(DiceFinish v);
QString wireName(DiceGlyph v);
QString wireName(DiceArtStatus v);
QString wireName(DiceArtOrigin v);

struct DiceThemeSpec {
    QString id;  // a built-in id, "custom:…" or a ready-made set's "custom:set-…"; may be empty
    QString name;
    QRgb body = 0xFFE8E2D4;
    QRgb bodyAlt = 0xFFE8E2D4;
    QRgb pip = 0xFF1A1A1A;
    QRgb edge = 0xFFE8E2D4;
    DicePattern pattern = DicePattern::solid;
    DiceFinish finish = DiceFinish::matte;
    DiceGlyph glyph = DiceGlyph::numerals;
    qint64 seed = 0;  // 0 … 2^53-1
    bool custom = false;
    // "https://" addresses, plain "http://" only to this machine (or an in-memory preview key)
    std::optional<QString> textureUrl;
    DiceArtStatus artStatus = DiceArtStatus::none;
    QString prompt;
    DiceArtOrigin origin = DiceArtOrigin::generated;
    bool customInk = false;

    // The ink's relative luminance is below 0.22.
    bool inkIsDark() const;
    bool isDecal() const { return origin == DiceArtOrigin::uploaded && textureUrl.has_value(); }
    bool canRepaint() const;
    bool isStarter() const;
    bool isReadyMadeSet() const;

    // Replaces any of the four given fields and keeps the rest.
    DiceThemeSpec copyWith(std::optional<QRgb> pip, std::optional<DiceFinish> finish = std::nullopt,
                           std::optional<DiceGlyph> glyph = std::nullopt,
                           std::optional<bool> customInk = std::nullopt) const;

    static DiceThemeSpec fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    bool operator==(const DiceThemeSpec&) const = default;
};

// The dice entities' own readers; the app theme engine has its own, stricter colour parser.
namespace dice {

// "#abc", "abc", "#aabbcc" (trimmed); anything else, and no text, gives `fallback`. Always opaque.
QRgb parseHexColor(const std::optional<QString>& text, QRgb fallback);
// "#" and six lower-case hexadecimal digits, alpha dropped.
QString hexColor(QRgb colour);
// A theme seed in 0 … 2^53-1: integers masked to their low 53 bits, other numbers by their absolute
// value rounded down, texts read as decimal integers made positive; anything else 0.
qint64 parseSeed(const QJsonValue& value);

}  // namespace dice

// The first value whose wire name equals `text` exactly (case matters), else `fallback`.
template <typename E, size_t N>
E parseDiceEnum(const E (&values)[N], const std::optional<QString>& text, E fallback) {
    if (text) {
        for (E v : values) {
            if (wireName(v) == *text) {
                return v;
            }
        }
    }
    return fallback;
}

inline const QString kDefaultDiceThemeId = QStringLiteral("classic-ivory");

// The ten built-in themes, in order; classic-ivory first.
const QList<DiceThemeSpec>& builtInDiceThemes();
std::optional<DiceThemeSpec> builtInDiceTheme(const QString& id);
// `spec` when given, else the built-in theme `id`, else classic-ivory.
DiceThemeSpec resolveDiceTheme(const QString& id, const std::optional<DiceThemeSpec>& spec = std::nullopt);
bool isDiceSetThemeId(const QString& id);

namespace detail {
QList<DiceThemeSpec> starterDiceThemes();
}
// classic-ivory, obsidian and ruby, in built-in order.
inline const QList<DiceThemeSpec> kStarterDiceThemes = detail::starterDiceThemes();

// A ready-made theme offered for credits.
struct DiceSet {
    QString id;  // not empty
    QString name;
    DiceThemeSpec theme;
    int costCredits = 25;
    bool owned = false;

    // Nothing without an id or a theme object; a key of the wrong type, or a theme that fails to
    // read, throws JsonTypeError.
    static std::optional<DiceSet> tryParse(const QJsonObject& json);

    bool operator==(const DiceSet&) const = default;
};

}  // namespace zt
