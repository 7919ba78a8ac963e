#pragma once
// Name styles that live inside a display name's text: name fonts write Latin letters and digits as
// other Unicode characters (or add a combining mark after each letter), name frames put a fixed
// prefix before the name and a suffix after it ("꧁ name ꧂"). Nothing else is stored or sent; code
// that needs the plain name reads it back with `NameFrames::frameOf`, `NameFrame::unwrap` and
// `NameFonts::plain`, and name search with `NameFonts::readings`.
//
//     NameStyling styling;                                  // one per name editor
//     field = styling.apply(field, NameChoice::ofFont(NameFonts::byId("font.bold")));
//     styling.toOwn(field);                                 // {"font.bold"}: what saving must own
//
// The 38 fonts and 17 frames are compiled-in constants in a fixed order (ties and first-wins rules
// depend on it). Texts are read by code point (a surrogate pair is one, any other unit one) and
// marks and reversal work by extended grapheme cluster. The caches are built on first use and live
// for the process; UI thread only.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace zt {

struct NameFrame {
    QString id;
    QString prefix;
    QString suffix;

    // Whether the frame wraps `name` with at least one unit between prefix and suffix.
    bool wraps(const QString& name) const;
    QString wrap(const QString& name) const { return prefix + name + suffix; }
    // The text between prefix and suffix when the frame wraps `name`, else `name` unchanged.
    QString unwrap(const QString& name) const;
    QString toString() const { return QStringLiteral("NameFrame(") + id + QLatin1Char(')'); }

    bool operator==(const NameFrame&) const = default;
};

class NameFrames {
public:
    // The frames in registry order.
    static const QList<NameFrame>& all();
    static const NameFrame* byId(const QString& id);
    // The frame that wraps the name; the one with the longest prefix plus suffix when several do
    // (the earlier one on a tie). Null when none does.
    static const NameFrame* frameOf(const QString& displayName);
};

struct NameFont {
    enum class Style { block, table, smallCaps, mark };

    QString id;
    Style style = Style::block;
    std::optional<char32_t> upperStart;
    std::optional<char32_t> lowerStart;
    std::optional<char32_t> digitStart;
    QHash<char32_t, char32_t> exceptions;
    bool upperOnly = false;
    bool lowerOnly = false;
    bool smallCaps = false;
    std::optional<char32_t> mark;
    bool circledDigits = false;
    QHash<char32_t, char32_t> table;  // table fonts only
    bool reversed = false;
    // Written in letters of other scripts: read back only by `NameFonts::readings` and a choice
    // remembered by NameStyling, never by `fontOf` and `plain`.
    bool lookalike = false;

    bool isMark() const { return style == Style::mark; }
    // The code point `c` becomes; none when the font has no form for it.
    std::optional<char32_t> styled(char32_t c) const;
    QString apply(const QString& text) const;
    // Undoes this font's characters and marks only.
    QString unapply(const QString& text) const;
    // Every code point the font writes (above ASCII), or its mark.
    const QSet<char32_t>& writes() const;
    // Styled code point → the plain character it reads back as.
    const QHash<char32_t, char32_t>& back() const;

    QString toString() const { return QStringLiteral("NameFont(") + id + QLatin1Char(')'); }
    bool operator==(const NameFont& other) const { return id == other.id; }
};

class NameFonts {
public:
    // The fonts in registry order.
    static const QList<NameFont>& all();
    static const NameFont* byId(const QString& id);
    // The detectable (not look-alike) font the text uses most; the earlier one on a tie; null when
    // the text uses none.
    static const NameFont* fontOf(const QString& text);
    // Every detectable styled letter and digit back in plain form, every mark of a mark font removed.
    static QString plain(const QString& text);
    // The text read back through each look-alike font it uses, in font order; empty when none.
    static QStringList readings(const QString& text);
    static bool uses(const QString& text, const NameFont& font);
    // The text in the font (when given), then wrapped in the frame (when given).
    static QString compose(const QString& text, const NameFont* font, const NameFrame* frame);
};

// A row picked in the name font sheet: a font (null: plain letters) or a frame (null: no frame).
struct NameChoice {
    const NameFont* font = nullptr;
    const NameFrame* frame = nullptr;
    bool isFont = true;

    static NameChoice ofFont(const NameFont* font) { return {font, nullptr, true}; }
    static NameChoice ofFrame(const NameFrame* frame) { return {nullptr, frame, false}; }
    bool operator==(const NameChoice&) const = default;
};

// A name split into the plain name inside its frame, its font and its frame.
struct NameParts {
    QString base;
    const NameFont* font = nullptr;
    const NameFrame* frame = nullptr;
    bool operator==(const NameParts&) const = default;
};

// The name styles chosen in one name editor; created empty, changed only by `apply`.
class NameStyling {
public:
    NameParts partsOf(const QString& name) const;
    // The name with the choice applied to its plain base (a font choice keeps the frame, a frame
    // choice keeps the font); remembers the choice.
    QString apply(const QString& name, const NameChoice& choice);
    // The ids of the styles chosen here that the name still wears: the font's, then the frame's.
    QStringList toOwn(const QString& name) const;

    const NameFont* font() const { return font_; }
    const NameFrame* frame() const { return frame_; }

private:
    const NameFont* font_ = nullptr;
    const NameFrame* frame_ = nullptr;
    std::optional<QString> lastText_;
    std::optional<NameParts> lastParts_;
};

}  // namespace zt
