#pragma once
// Shared text rules for names and titles: grapheme counting, length limits, white-space tidying and the
// character classes that decide whether a typed name is acceptable. Pure functions, safe on any text.
//
// Text is UTF-16; a surrogate pair counts as one code point and an unpaired surrogate as one of its own.
// "Grapheme" means an extended grapheme cluster (UAX #29).

#include <QString>

namespace zt {

class TextRules {
public:
    TextRules() = delete;

    // Number of grapheme clusters; 0 for the empty text.
    static int count(const QString& text);
    // The first `max` grapheme clusters (the whole text when it has no more; empty for 0 or less).
    static QString leftGraphemes(const QString& text, int max);

    // Number of code points.
    static int codePoints(const QString& text);

    // True when the text has more than `max` graphemes, or more than `max * factor` code points
    // (so a short-looking name built from long emoji sequences still has a bound).
    static bool tooLong(const QString& text, int max, int factor);

    // Every run of Unicode white space becomes one ASCII space; leading and trailing white space goes.
    static QString tidy(const QString& text);

    // True when the text holds at least one letter, number or symbol (categories L, N, S).
    static bool hasVisible(const QString& text);

    // True when the text holds a control, private-use or unassigned code point, or an invisible one.
    static bool refused(const QString& text);

    // The invisible code points a name must not hide behind. The joiners U+200C and U+200D are not
    // among them: emoji sequences need them.
    static bool invisible(char32_t codePoint);
};

}  // namespace zt
