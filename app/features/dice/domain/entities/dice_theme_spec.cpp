/*
 * Reads dice themes and ready-made sets from JSON, writes themes back, and holds the table of
 * built-in themes. The wireName overloads serve both directions: toJson writes the name, and
 * parseDiceEnum compares incoming text with the names of the values listed in the arrays below.
 * fromJson uses the forgiving colour and seed readers of the dice namespace, while the wire
 * helpers throw on a key of the wrong JSON type. DiceSet::tryParse wraps fromJson, and
 * resolveDiceTheme ends at the first built-in.
 */
#include "features/dice/domain/entities/dice_theme_spec.h"

#include <QHostAddress>
#include <QUrl>
#include <cmath>

#include "features/chat/domain/json_values.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

namespace {

// The values parseDiceEnum may return for a pattern. One missing here would still be written by
// toJson, but would read back as the fallback, solid.
constexpr DicePattern kPatterns[] = {DicePattern::solid,   DicePattern::marble,    DicePattern::nebula,
                                     DicePattern::scales,  DicePattern::runes,     DicePattern::circuit,
                                     DicePattern::crystal, DicePattern::wood,      DicePattern::flame,
                                     DicePattern::frost,   DicePattern::lightning, DicePattern::clouds,
                                     DicePattern::swirl};
constexpr DiceFinish kFinishes[] = {DiceFinish::matte, DiceFinish::gloss,       DiceFinish::metallic,
                                    DiceFinish::glass, DiceFinish::holographic, DiceFinish::prismatic};
constexpr DiceGlyph kGlyphs[] = {DiceGlyph::numerals, DiceGlyph::pips, DiceGlyph::runic};
constexpr DiceArtStatus kStatuses[] = {DiceArtStatus::none, DiceArtStatus::pending, DiceArtStatus::ready};
constexpr DiceArtOrigin kOrigins[] = {DiceArtOrigin::generated, DiceArtOrigin::uploaded};

// The low 53 bits, 2^53-1: up to here a JSON number held as a double keeps every integer exact.
constexpr qint64 kSeedMask = 0x1FFFFFFFFFFFFFLL;

// Artwork comes over "https://"; plain "http://" only from this machine (the local stand-in and tests),
// so the picture never crosses a network in the clear.
bool readableArtwork(const QString& url) {
    if (url.startsWith(u"https://"_s)) {
        return true;
    }
    if (!url.startsWith(u"http://"_s)) {
        return false;
    }
    // The host is parsed, not matched as text: 127.0.0.1.example is a name, so the QHostAddress is
    // null and the artwork is refused. An address that strict parsing rejects has an empty host
    // and fails too.
    const QString host = QUrl(url, QUrl::StrictMode).host().toLower();
    const QHostAddress ip(host);
    return host == u"localhost"_s || (!ip.isNull() && ip.isLoopback());
}

// Turns an 8-bit sRGB channel into linear light in 0 … 1. Channel 10 gives 0.0392 and takes the
// linear branch; 11 gives 0.0431 and takes the power curve.
double channel(int c) {
    const double v = c / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// An absent key gives nothing, while blank text gives an empty string, so callers that refuse
// blanks test isEmpty as well.
std::optional<QString> trimmed(const QJsonObject& o, QLatin1StringView key) {
    if (auto text = wire::optText(o, key)) {
        return text->trimmed();
    }
    return std::nullopt;
}

DiceThemeSpec builtIn(const char* id, const char* name, QRgb body, QRgb bodyAlt, QRgb pip, QRgb edge,
                      DicePattern pattern, DiceFinish finish, DiceGlyph glyph, qint64 seed) {
    DiceThemeSpec t;
    t.id = QString::fromLatin1(id);
    t.name = QString::fromLatin1(name);
    t.body = body;
    t.bodyAlt = bodyAlt;
    t.pip = pip;
    t.edge = edge;
    t.pattern = pattern;
    t.finish = finish;
    t.glyph = glyph;
    t.seed = seed;
    return t;
}

}  // namespace

// The table is indexed by the enum's position, so it must follow the declaration order in the
// header. A value added to one and not the other shifts the names both written and read.
QString wireName(DicePattern v) {
    static const char* names[] = {"solid", "marble", "nebula", "scales",    "runes",  "circuit", "crystal",
                                  "wood",  "flame",  "frost",  "lightning", "clouds", "swirl"};
    return QString::fromLatin1(names[int(v)]);
}

QString wireName(DiceFinish v) {
    static const char* names[] = {"matte", "gloss", "metallic", "glass", "holographic", "prismatic"};
    return QString::fromLatin1(names[int(v)]);
}

QString wireName(DiceGlyph v) {
    static const char* names[] = {"numerals", "pips", "runic"};
    return QString::fromLatin1(names[int(v)]);
}

QString wireName(DiceArtStatus v) {
    static const char* names[] = {"none", "pending", "ready"};
    return QString::fromLatin1(names[int(v)]);
}

QString wireName(DiceArtOrigin v) {
    return v == DiceArtOrigin::generated ? u"generated"_s : u"uploaded"_s;
}

// The weights add up to 1, so a grey ink's luminance equals its linear channel value. The default
// ink 1A1A1A gives about 0.01, which is dark.
bool DiceThemeSpec::inkIsDark() const {
    const double l =
        0.2126 * channel(qRed(pip)) + 0.7152 * channel(qGreen(pip)) + 0.0722 * channel(qBlue(pip));
    return l < 0.22;
}

// A set's theme can be both custom and generated, so the id prefix has to be tested separately.
bool DiceThemeSpec::canRepaint() const {
    return custom && origin == DiceArtOrigin::generated && !isDiceSetThemeId(id);
}

bool DiceThemeSpec::isStarter() const {
    return !custom && (id == u"classic-ivory"_s || id == u"obsidian"_s || id == u"ruby"_s);
}

bool DiceThemeSpec::isReadyMadeSet() const {
    return isDiceSetThemeId(id);
}

DiceThemeSpec DiceThemeSpec::copyWith(std::optional<QRgb> newPip, std::optional<DiceFinish> newFinish,
                                      std::optional<DiceGlyph> newGlyph,
                                      std::optional<bool> newCustomInk) const {
    DiceThemeSpec t = *this;
    t.pip = newPip.value_or(pip);
    t.finish = newFinish.value_or(finish);
    t.glyph = newGlyph.value_or(glyph);
    t.customInk = newCustomInk.value_or(customInk);
    return t;
}

DiceThemeSpec DiceThemeSpec::fromJson(const QJsonObject& o) {
    DiceThemeSpec t;
    // The body is read first because bodyAlt and edge fall back to it: an object with only body
    // #102030 gets that colour in all three.
    t.body = dice::parseHexColor(wire::optText(o, "body"_L1), 0xFFE8E2D4);
    t.id = trimmed(o, "id"_L1).value_or(QString());
    t.name = trimmed(o, "name"_L1).value_or(QString());
    if (t.name.isEmpty()) {
        t.name = u"Custom"_s;
    }
    t.bodyAlt = dice::parseHexColor(wire::optText(o, "body_alt"_L1), t.body);
    t.pip = dice::parseHexColor(wire::optText(o, "pip"_L1), 0xFF1A1A1A);
    t.edge = dice::parseHexColor(wire::optText(o, "edge"_L1), t.body);
    t.pattern = parseDiceEnum(kPatterns, wire::optText(o, "pattern"_L1), DicePattern::solid);
    t.finish = parseDiceEnum(kFinishes, wire::optText(o, "finish"_L1), DiceFinish::matte);
    t.glyph = parseDiceEnum(kGlyphs, wire::optText(o, "glyph"_L1), DiceGlyph::numerals);
    t.seed = dice::parseSeed(o.value("seed"_L1));
    t.custom = wire::optBool(o, "custom"_L1, false);
    const std::optional<QString> url = trimmed(o, "texture_url"_L1);
    // A refused address is dropped without an error, and an uploaded theme without its address no
    // longer counts as a decal.
    if (url && readableArtwork(*url)) {
        t.textureUrl = url;
    }
    t.artStatus = parseDiceEnum(kStatuses, wire::optText(o, "art_status"_L1), DiceArtStatus::none);
    t.origin = parseDiceEnum(kOrigins, wire::optText(o, "origin"_L1), DiceArtOrigin::generated);
    t.prompt = trimmed(o, "prompt"_L1).value_or(QString());
    t.customInk = wire::optBool(o, "custom_ink"_L1, false);
    return t;
}

QJsonObject DiceThemeSpec::toJson() const {
    QJsonObject o{{"id"_L1, id},
                  {"name"_L1, name},
                  {"body"_L1, dice::hexColor(body)},
                  {"body_alt"_L1, dice::hexColor(bodyAlt)},
                  {"pip"_L1, dice::hexColor(pip)},
                  {"edge"_L1, dice::hexColor(edge)},
                  {"pattern"_L1, wireName(pattern)},
                  {"finish"_L1, wireName(finish)},
                  {"glyph"_L1, wireName(glyph)},
                  {"seed"_L1, seed},
                  {"custom"_L1, custom}};
    // From here on, a key is written only when it differs from what fromJson assumes for an absent
    // one, which keeps a round trip equal.
    if (textureUrl) {
        o.insert("texture_url"_L1, *textureUrl);
    }
    if (artStatus != DiceArtStatus::none) {
        o.insert("art_status"_L1, wireName(artStatus));
    }
    if (!prompt.isEmpty()) {
        o.insert("prompt"_L1, prompt);
    }
    if (origin != DiceArtOrigin::generated) {
        o.insert("origin"_L1, wireName(origin));
    }
    if (customInk) {
        o.insert("custom_ink"_L1, true);
    }
    return o;
}

namespace dice {

QRgb parseHexColor(const std::optional<QString>& text, QRgb fallback) {
    if (!text) {
        return fallback;
    }
    QString hex = text->trimmed();
    if (hex.startsWith(u'#')) {
        hex.remove(0, 1);
    }
    // Short form: each digit is doubled, so abc becomes aabbcc. Other lengths, including eight
    // digits with alpha, then fail the length test and take the fallback.
    if (hex.size() == 3) {
        hex = QString(hex[0]) + hex[0] + hex[1] + hex[1] + hex[2] + hex[2];
    }
    if (hex.size() != 6) {
        return fallback;
    }
    bool ok = false;
    const uint rgb = hex.toUInt(&ok, 16);
    // toUInt would also take a sign or "0x"; only six plain digits are a colour.
    const bool digits = std::all_of(hex.begin(), hex.end(), [](QChar c) {
        return c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f');
    });
    if (!ok || !digits) {
        return fallback;
    }
    return 0xFF000000u | rgb;
}

QString hexColor(QRgb colour) {
    // The mask is needed because 6 is only a minimum width, and an opaque alpha would give eight
    // digits. 0xFF0A0B0C becomes #0a0b0c, with the leading zero filled in.
    return u"#%1"_s.arg(colour & 0xFFFFFFu, 6, 16, QLatin1Char('0'));
}

// Numbers and texts treat a minus sign differently: the number -1 is masked as a bit pattern to
// 2^53-1, while the text "-1" loses its sign and gives 1.
qint64 parseSeed(const QJsonValue& value) {
    if (auto whole = wire::wholeNumber(value)) {
        return *whole & kSeedMask;  // two's complement: -1 gives the largest seed
    }
    if (value.isDouble()) {
        // Reached by numbers that wholeNumber turns down: -1.5 becomes 1.5, then 1. A huge value
        // such as 1e300 is saturated to 64 bits before the mask.
        const double d = std::floor(std::fabs(value.toDouble()));
        return wire::saturate(d) & kSeedMask;
    }
    if (value.isString()) {
        if (auto n = wire::parseDecimal(value.toString())) {
            // The most negative 64-bit integer has no positive twin; its low bits are all zero anyway.
            const quint64 magnitude = *n < 0 ? quint64(0) - quint64(*n) : quint64(*n);
            return qint64(magnitude & quint64(kSeedMask));
        }
    }
    return 0;
}

}  // namespace dice

const QList<DiceThemeSpec>& builtInDiceThemes() {
    using P = DicePattern;
    using F = DiceFinish;
    using G = DiceGlyph;
    // Built on the first call, because the header's kStarterDiceThemes asks for this list during
    // static initialisation, when a global list in this file might not exist yet. Callers share
    // the one list by reference.
    static const QList<DiceThemeSpec> themes{
        builtIn("classic-ivory", "Classic Ivory", 0xFFF2ECE0, 0xFFD8CDB6, 0xFF2B2B2B, 0xFFBCAE90, P::solid,
                F::matte, G::numerals, 470810337),
        builtIn("obsidian", "Obsidian", 0xFF22252B, 0xFF0D0F13, 0xFFF4F6FB, 0xFF4A505C, P::marble, F::gloss,
                G::numerals, 189911456),
        builtIn("ruby", "Ruby", 0xFF8E1230, 0xFF4A0716, 0xFFFFE9EF, 0xFFC0466A, P::marble, F::glass,
                G::numerals, 245832450),
        builtIn("emerald", "Emerald", 0xFF12603F, 0xFF04301D, 0xFFE6FFF2, 0xFF3FA377, P::crystal, F::glass,
                G::numerals, 14891549),
        builtIn("sapphire-frost", "Sapphire Frost", 0xFF1B3F7A, 0xFF0A1C3D, 0xFFEAF3FF, 0xFF6F9EDE, P::frost,
                F::glass, G::numerals, 95393297),
        builtIn("arcane-runes", "Arcane Runes", 0xFF3A2C62, 0xFF191233, 0xFFD8C7FF, 0xFF7D64C4, P::runes,
                F::matte, G::runic, 170697952),
        builtIn("golden-dragon", "Golden Dragon", 0xFFB8860B, 0xFF6B4A05, 0xFFFFF6D8, 0xFFE8C25C, P::scales,
                F::metallic, G::runic, 101569702),
        builtIn("void-nebula", "Void Nebula", 0xFF2A1A4A, 0xFF080414, 0xFFFFE9FF, 0xFF8A5CD8, P::nebula,
                F::gloss, G::numerals, 243377417),
        builtIn("old-bone", "Old Bone", 0xFFDDD2B8, 0xFFA8987A, 0xFF3D3123, 0xFF8F8064, P::wood, F::matte,
                G::pips, 11554355),
        builtIn("ember", "Ember", 0xFF7A2410, 0xFF2E0B04, 0xFFFFD9A8, 0xFFD5622A, P::flame, F::gloss,
                G::numerals, 238752261),
    };
    return themes;
}

std::optional<DiceThemeSpec> builtInDiceTheme(const QString& id) {
    for (const DiceThemeSpec& t : builtInDiceThemes()) {
        if (t.id == id) {
            return t;
        }
    }
    return std::nullopt;
}

// A given spec wins even when its own id differs from `id`. An unknown id ends at the first
// built-in, so the order of that list decides the default.
DiceThemeSpec resolveDiceTheme(const QString& id, const std::optional<DiceThemeSpec>& spec) {
    if (spec) {
        return *spec;
    }
    if (auto t = builtInDiceTheme(id)) {
        return *t;
    }
    return builtInDiceThemes().first();
}

bool isDiceSetThemeId(const QString& id) {
    return id.startsWith(u"custom:set-"_s);
}

QList<DiceThemeSpec> detail::starterDiceThemes() {
    QList<DiceThemeSpec> starters;
    for (const DiceThemeSpec& t : builtInDiceThemes()) {
        if (t.isStarter()) {
            starters.append(t);
        }
    }
    return starters;
}

std::optional<DiceSet> DiceSet::tryParse(const QJsonObject& o) {
    const std::optional<QString> id = trimmed(o, "id"_L1);
    const QJsonValue theme = o.value("theme"_L1);
    // The keys' types are checked before the early outs, so a wrong type is an error even then.
    const std::optional<QString> name = trimmed(o, "name"_L1);
    const std::optional<int> cost = wire::optCount(o, "cost_credits"_L1);
    const bool owned = wire::optBool(o, "owned"_L1, false);
    // The theme is read only after this return, so a wrong type inside it throws only when the set
    // has an id. A theme that is not an object gives nothing, not an error.
    if (!id || id->isEmpty() || !theme.isObject()) {
        return std::nullopt;
    }
    DiceSet set;
    set.id = *id;
    set.theme = DiceThemeSpec::fromJson(theme.toObject());
    // The theme's name is never empty, as fromJson puts Custom in place of a blank, so the set has
    // a name too.
    set.name = name && !name->isEmpty() ? *name : set.theme.name;
    set.costCredits = cost.value_or(25);
    set.owned = owned;
    return set;
}

}  // namespace zt
