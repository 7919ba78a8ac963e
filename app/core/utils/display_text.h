#pragma once
// Display-name helpers shared by every list and search field: the sort key, accent folding, the
// search key that reads decorated ("fancy") letters as plain ones, the matching rule of search
// fields and the initial shown in an avatar without a picture. They see through name frames and
// name fonts. Pure and total on any text.
//
// Letters, digits, symbols and marks are judged by the same Unicode tables that count graphemes
// (Qt's), so every helper agrees on what a letter or an emoji is.

#include <QString>
#include <optional>

namespace zt {

// The key for ordering names: frame removed, decorations made plain, lower case, accents
// folded, and anything before the first letter or digit dropped (kept whole when it has none).
QString sortKey(const QString& name);

// Lower case with accented letters folded to their base ("Ærøskøbing" gives "aeroskobing") and
// other combining marks dropped.
QString foldAccents(const QString& text);

// Decorated letters and digits made plain, combining marks dropped, then lower case.
QString searchKey(const QString& text);

// Whether `name` matches the search `query` (an empty or blank query matches every name).
bool matchesSearch(const QString& name, const QString& query, bool ignoreAccents = false);

// The one grapheme to show as a name's initial: the first letter or digit (upper case), else a
// decorated letter, else the first symbol (an emoji or a flag as it is), else `fallback`.
QString initialOf(const QString& name, const QString& fallback = QStringLiteral("?"));

// The plain letter or digit of a decorated code point, if it has one.
std::optional<QString> plainFormOf(char32_t codePoint);

}  // namespace zt
