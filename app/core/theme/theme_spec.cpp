/*
 * Turns the JSON of a theme file into a ThemeSpec and hashes specs and palettes so that they can
 * serve as lookup keys. ThemeSpec::fromJson checks the field types and hands the colour object to
 * ThemeColors::fromJson; both send colour texts through parseHexColor. Refused input throws a
 * FormatException, so a caller never receives a half-filled spec. The palette is filled by
 * position, so the key list, the initialiser and the field order in the header must stay in step.
 * The hashes must agree with the defaulted equality: equal values have to hash alike.
 */
#include "core/theme/theme_spec.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonValue>
#include <cmath>

#include "core/errors/format_exception.h"

namespace zt {

namespace {

// Gives 0 to 15, or -1 for anything else; 'b' gives 98 - 97 + 10 = 11. Only ASCII is matched, so
// digits of other scripts are refused.
int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') {
        return u - '0';
    }
    if (u >= 'a' && u <= 'f') {
        return u - 'a' + 10;
    }
    if (u >= 'A' && u <= 'F') {
        return u - 'A' + 10;
    }
    return -1;
}

// The wording completes "must be ..., not ..." in wrongType. Undefined is what QJsonObject::value
// returns for an absent key, hence "missing".
QString jsonTypeName(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::Null:
            return QStringLiteral("null");
        case QJsonValue::Bool:
            return QStringLiteral("a boolean");
        case QJsonValue::Double:
            return QStringLiteral("a number");
        case QJsonValue::String:
            return QStringLiteral("a string");
        case QJsonValue::Array:
            return QStringLiteral("an array");
        case QJsonValue::Object:
            return QStringLiteral("an object");
        case QJsonValue::Undefined:
            break;
    }
    return QStringLiteral("missing");
}

// Callers rely on this never returning: they read the value right after the check, with no else
// branch.
[[noreturn]] void wrongType(const QString& key, const QString& wanted, const QJsonValue& value) {
    throw FormatException(
        QStringLiteral("Theme field \"%1\" must be %2, not %3").arg(key, wanted, jsonTypeName(value)));
}

// A key written as null is treated like one left out.
bool absent(const QJsonValue& value) {
    return value.isUndefined() || value.isNull();
}

// Absent gives nullopt, while a value of another type throws. A "font" of 3 gives `Theme field
// "font" must be a string, not a number`. An empty string is a value and is returned as such.
std::optional<QString> optionalString(const QJsonObject& json, const QString& key) {
    const QJsonValue value = json.value(key);
    if (absent(value)) {
        return std::nullopt;
    }
    if (!value.isString()) {
        wrongType(key, QStringLiteral("a string"), value);
    }
    return value.toString();
}

// Only a JSON number passes: true or "100" throws instead of being converted.
std::optional<double> optionalNumber(const QJsonObject& json, const QString& key) {
    const QJsonValue value = json.value(key);
    if (absent(value)) {
        return std::nullopt;
    }
    if (!value.isDouble()) {
        wrongType(key, QStringLiteral("a number"), value);
    }
    return value.toDouble();
}

}  // namespace

// " #ff0000 " is trimmed and loses its "#", becomes "FFff0000" with the opaque alpha in front, and
// ends as 0xFFFF0000.
QColor parseHexColor(const QString& text) {
    QString hex = text.trimmed();
    // Only one "#" goes. A second one stays, counts towards the length and then fails as a digit.
    const qsizetype hash = hex.indexOf(QLatin1Char('#'));
    if (hash >= 0) {
        hex.remove(hash, 1);
    }
    if (hex.size() == 6) {
        hex.prepend(QLatin1String("FF"));
    } else if (hex.size() != 8) {
        // Uses `text`, not `hex`, so that the message shows what the file really holds, blanks and
        // "#" included.
        throw FormatException(QStringLiteral("Bad colour \"%1\"").arg(text));
    }
    quint32 argb = 0;
    for (const QChar c : hex) {
        const int digit = hexDigit(c);
        if (digit < 0) {
            // Stricter than a general number parser: no sign, no prefix, only the eight digits.
            throw FormatException(QStringLiteral("Invalid hexadecimal number \"%1\"").arg(hex));
        }
        // The length check leaves exactly eight digits of four bits each, which fill the 32 bits
        // without losing any. The first two end up as alpha.
        argb = (argb << 4) | quint32(digit);
    }
    // fromRgba keeps the alpha byte; QColor's constructor from a QRgb would ignore it.
    return QColor::fromRgba(argb);
}

// The position of a key here is its index in fromJson's array and the position of its field in
// ThemeColors. A key inserted in the middle shifts all those after it.
const QStringList& ThemeColors::requiredKeys() {
    static const QStringList keys = {
        QStringLiteral("bg"),
        QStringLiteral("surface"),
        QStringLiteral("surfaceMuted"),
        QStringLiteral("primary"),
        QStringLiteral("onPrimary"),
        QStringLiteral("primaryContainer"),
        QStringLiteral("onPrimaryContainer"),
        QStringLiteral("secondary"),
        QStringLiteral("onSecondary"),
        QStringLiteral("ink"),
        QStringLiteral("inkMuted"),
        QStringLiteral("line"),
        QStringLiteral("danger"),
        QStringLiteral("onDanger"),
        QStringLiteral("success"),
        QStringLiteral("warning"),
        QStringLiteral("bubbleIc"),
        QStringLiteral("bubbleOoc"),
        QStringLiteral("bubbleNarrator"),
        QStringLiteral("bubbleInk"),
        QStringLiteral("navBar"),
    };
    return keys;
}

ThemeColors ThemeColors::fromJson(const QJsonObject& json) {
    // One slot for each required key; the loop below runs over the whole key list, so the size
    // must grow with it.
    QColor parsed[21];
    const QStringList& keys = requiredKeys();
    // Going in palette order decides which key an error names: with both "line" and "navBar" gone,
    // "line" is reported.
    for (int i = 0; i < keys.size(); ++i) {
        const QJsonValue value = json.value(keys[i]);
        if (!value.isString()) {
            throw FormatException(QStringLiteral("Theme colour \"%1\" missing").arg(keys[i]));
        }
        parsed[i] = parseHexColor(value.toString());
    }
    // More lenient than the required colours: a value that is not a string counts as absent. A
    // string that is no valid colour still throws.
    auto optionalColour = [&json](const QString& key) -> std::optional<QColor> {
        const QJsonValue value = json.value(key);
        if (!value.isString()) {
            return std::nullopt;
        }
        return parseHexColor(value.toString());
    };
    // Filled by position: parsed[0] is bg, parsed[9] is ink, parsed[20] is navBar. All are QColor,
    // so a swapped pair would compile without complaint. The two optional colours start empty and
    // are set by name below.
    ThemeColors colors{parsed[0],  parsed[1],  parsed[2],  parsed[3],    parsed[4],   parsed[5],
                       parsed[6],  parsed[7],  parsed[8],  parsed[9],    parsed[10],  parsed[11],
                       parsed[12], parsed[13], parsed[14], parsed[15],   parsed[16],  parsed[17],
                       parsed[18], parsed[19], parsed[20], std::nullopt, std::nullopt};
    colors.notice = optionalColour(QStringLiteral("notice"));
    colors.onNotice = optionalColour(QStringLiteral("onNotice"));
    return colors;
}

// Starts from a full copy, so backgrounds, `notice` and `onNotice` carry over untouched. With only
// `ink` set in `replaced`, the other six text colours keep their present value.
ThemeColors ThemeColors::copyWith(const TextColors& replaced) const {
    ThemeColors next = *this;
    next.bubbleInk = replaced.bubbleInk.value_or(bubbleInk);
    next.ink = replaced.ink.value_or(ink);
    next.inkMuted = replaced.inkMuted.value_or(inkMuted);
    next.onDanger = replaced.onDanger.value_or(onDanger);
    next.onPrimary = replaced.onPrimary.value_or(onPrimary);
    next.onPrimaryContainer = replaced.onPrimaryContainer.value_or(onPrimaryContainer);
    next.onSecondary = replaced.onSecondary.value_or(onSecondary);
    return next;
}

// Each step feeds the previous seed, so the order of the colours matters as well as their values.
// A field added to ThemeColors belongs here too, or palettes differing only in it would collide.
size_t qHash(const ThemeColors& c, size_t seed) {
    QtPrivate::QHashCombine combine;
    for (const QColor* colour : {&c.bg,
                                 &c.surface,
                                 &c.surfaceMuted,
                                 &c.primary,
                                 &c.onPrimary,
                                 &c.primaryContainer,
                                 &c.onPrimaryContainer,
                                 &c.secondary,
                                 &c.onSecondary,
                                 &c.ink,
                                 &c.inkMuted,
                                 &c.line,
                                 &c.danger,
                                 &c.onDanger,
                                 &c.success,
                                 &c.warning,
                                 &c.bubbleIc,
                                 &c.bubbleOoc,
                                 &c.bubbleNarrator,
                                 &c.bubbleInk,
                                 &c.navBar}) {
        seed = combine(seed, colour->rgba());
    }
    // Adding 1 keeps a present but fully transparent black, whose rgba is 0, apart from an absent
    // colour. The sum is 64 bits wide, so 0xFFFFFFFF does not wrap round to 0.
    seed = combine(seed, c.notice ? c.notice->rgba() + 1ull : 0ull);
    seed = combine(seed, c.onNotice ? c.onNotice->rgba() + 1ull : 0ull);
    return seed;
}

QList<QColor> ThemeSpec::defaultBrand() {
    return {QColor::fromRgba(0xFF667EEA), QColor::fromRgba(0xFF764BA2)};
}

// Everything but the palette is kept, id included, so two specs may share an id and still be
// unequal.
ThemeSpec ThemeSpec::copyWith(ThemeColors nextColors) const {
    ThemeSpec next = *this;
    next.colors = std::move(nextColors);
    return next;
}

// The first failure ends the parse, in this order: gradients, id, name, colours, brand colour
// texts, price, radiusScale, font. A file with a bad "gradients" and no "id" therefore reports
// "gradients".
ThemeSpec ThemeSpec::fromJson(const QJsonObject& json) {
    // Brand stops first, as the file format reads them.
    std::optional<QJsonArray> brandStops;
    const QJsonValue gradients = json.value(QStringLiteral("gradients"));
    if (!absent(gradients)) {
        if (!gradients.isObject()) {
            wrongType(QStringLiteral("gradients"), QStringLiteral("an object"), gradients);
        }
        const QJsonValue brand = gradients.toObject().value(QStringLiteral("brand"));
        if (!absent(brand)) {
            if (!brand.isArray()) {
                wrongType(QStringLiteral("brand"), QStringLiteral("an array"), brand);
            }
            brandStops = brand.toArray();
            // Only the type of each stop is checked here; the texts are parsed further down, and
            // only when there are at least two. A lone "#F00" thus falls back to the default pair,
            // while a lone 3 throws.
            for (const QJsonValue& stop : *brandStops) {
                if (!stop.isString()) {
                    wrongType(QStringLiteral("brand"), QStringLiteral("an array of colour strings"), stop);
                }
            }
        }
    }

    ThemeSpec spec;
    const QJsonValue id = json.value(QStringLiteral("id"));
    if (!id.isString()) {
        wrongType(QStringLiteral("id"), QStringLiteral("a string"), id);
    }
    spec.id = id.toString();
    // Falls back to the id when the name is absent or null; an empty name stays empty.
    spec.name = optionalString(json, QStringLiteral("name")).value_or(spec.id);
    // Never throws: "Dark", a number or no value at all gives a light theme.
    spec.brightness = json.value(QStringLiteral("brightness")) == QJsonValue(QStringLiteral("dark"))
                          ? Brightness::dark
                          : Brightness::light;

    const QJsonValue colors = json.value(QStringLiteral("colors"));
    if (!colors.isObject()) {
        wrongType(QStringLiteral("colors"), QStringLiteral("an object"), colors);
    }
    spec.colors = ThemeColors::fromJson(colors.toObject());

    // Keeps the rule that `brand` holds at least two stops. Longer lists are taken whole, in file
    // order.
    if (!brandStops || brandStops->size() < 2) {
        spec.brand = defaultBrand();
    } else {
        for (const QJsonValue& stop : *brandStops) {
            spec.brand.append(parseHexColor(stop.toString()));
        }
    }

    if (const std::optional<double> price = optionalNumber(json, QStringLiteral("price"))) {
        // Cuts towards zero, so 2.9 becomes 2. The limit that follows is below 2^53, up to which a
        // double holds every whole number exactly.
        const double whole = std::trunc(*price);
        // A price no credit count can hold is a broken file, not a huge price.
        if (!std::isfinite(whole) || std::fabs(whole) > 9.0e15) {
            throw FormatException(QStringLiteral("Theme price %1 is out of range").arg(*price));
        }
        // The check above has to come first: casting a double that does not fit into qint64 is
        // undefined behaviour.
        spec.price = static_cast<qint64>(whole);
    }
    spec.radiusScale = optionalNumber(json, QStringLiteral("radiusScale")).value_or(1.0);
    // Left unset when absent, so that no font and an empty font name remain distinct.
    spec.font = optionalString(json, QStringLiteral("font"));
    return spec;
}

// Covers the same fields as the defaulted equality, with the palette folded in as one hash.
size_t qHash(const ThemeSpec& spec, size_t seed) {
    QtPrivate::QHashCombine combine;
    seed = combine(seed, spec.id);
    seed = combine(seed, spec.name);
    seed = combine(seed, int(spec.brightness));
    seed = combine(seed, qHash(spec.colors));
    for (const QColor& stop : spec.brand) {
        seed = combine(seed, stop.rgba());
    }
    seed = combine(seed, spec.price);
    seed = combine(seed, spec.radiusScale);
    seed = combine(seed, spec.font.value_or(QString()));
    // Tells an unset font from an empty one, which both add an empty string in the step before.
    seed = combine(seed, spec.font.has_value());
    return seed;
}

}  // namespace zt
