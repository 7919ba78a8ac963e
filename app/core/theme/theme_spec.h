#pragma once
// One colour theme as its file describes it: id, name, light or dark, the 23-colour palette, the
// brand gradient, price, corner-radius scale and font. Parsed from the theme files of the catalogue
// ("assets/themes/<id>.json"); values are immutable and freely shared.
//
// Colours are 32-bit ARGB in sRGB. They are always built with QColor::fromRgba, so two equal
// colours compare equal whatever produced them.

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace zt {

enum class Brightness { light, dark };

// A colour text of a theme file: blanks around it are ignored and the first "#" is dropped; six
// hexadecimal digits are an opaque RRGGBB, eight are AARRGGBB. Throws FormatException: any other
// length gives `Bad colour "<the input as given>"`; a character that is no hexadecimal digit gives
// a number-format message.
QColor parseHexColor(const QString& text);

// The palette of a theme. `notice` and `onNotice` are optional (absent: derived by the tokens).
struct ThemeColors {
    QColor bg;
    QColor surface;
    QColor surfaceMuted;
    QColor primary;
    QColor onPrimary;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor secondary;
    QColor onSecondary;
    QColor ink;
    QColor inkMuted;
    QColor line;
    QColor danger;
    QColor onDanger;
    QColor success;
    QColor warning;
    QColor bubbleIc;
    QColor bubbleOoc;
    QColor bubbleNarrator;
    QColor bubbleInk;
    QColor navBar;
    std::optional<QColor> notice;
    std::optional<QColor> onNotice;

    bool operator==(const ThemeColors&) const = default;

    // The text colours the contrast fix may replace; an unset field keeps the current colour.
    struct TextColors {
        std::optional<QColor> bubbleInk;
        std::optional<QColor> ink;
        std::optional<QColor> inkMuted;
        std::optional<QColor> onDanger;
        std::optional<QColor> onPrimary;
        std::optional<QColor> onPrimaryContainer;
        std::optional<QColor> onSecondary;
    };
    ThemeColors copyWith(const TextColors& replaced) const;

    // The 21 required keys, in palette order ("bg" first, "navBar" last).
    static const QStringList& requiredKeys();

    // Throws FormatException `Theme colour "<key>" missing` for the first required key that is absent
    // or not a string, or the colour text's own failure. "notice"/"onNotice" are read when strings.
    static ThemeColors fromJson(const QJsonObject& json);
};

size_t qHash(const ThemeColors& colors, size_t seed = 0);

struct ThemeSpec {
    QString id;
    QString name;
    Brightness brightness = Brightness::light;
    ThemeColors colors;
    QList<QColor> brand;  // at least two stops
    qint64 price = 0;     // credits; 0 = free
    double radiusScale = 1.0;
    std::optional<QString> font;

    bool operator==(const ThemeSpec&) const = default;

    bool isDark() const { return brightness == Brightness::dark; }
    bool isFree() const { return price == 0; }

    ThemeSpec copyWith(ThemeColors colors) const;

    // The brand pair of a file without (enough) "brand" stops.
    static QList<QColor> defaultBrand();

    // Throws FormatException when a key has the wrong JSON type, "id" or "colors" is missing, or a
    // colour is bad. A null value counts as absent for the optional keys.
    static ThemeSpec fromJson(const QJsonObject& json);
};

size_t qHash(const ThemeSpec& spec, size_t seed = 0);

}  // namespace zt
