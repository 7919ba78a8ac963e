#pragma once
// How the characters list orders what it shows: the search (name or description, trimmed, any case),
// the three sorts, the letter sections ("A" to "Z", then "#" for everything else), the number of
// card columns for a width, the order in which the cards stand on screen with folders (collapsed
// folders hide their members), and where the floating button sits beside a centred column.
//
//     const QList<Character> shown = filterAndSortCharacters(all, query, CharacterSortBy::name);
//     for (const CharacterLetterSection& s : groupByAlphabet(shown)) { ... s.key ... s.characters ... }
//
// Pure functions of their inputs; the sorts are stable, so equal keys keep the list's order.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "features/character/domain/character.h"
#include "features/chat/domain/chat_folders.h"

namespace zt {

enum class CharacterSortBy { name, createdAt, updatedAt };

struct CharacterLetterSection {
    QString key;  // "A" … "Z" or "#"
    QList<Character> characters;
    bool operator==(const CharacterLetterSection&) const = default;
};

// Whether `query` (as typed) is an active search: any text, spaces included.
inline bool isCharacterSearch(const QString& query) {
    return !query.isEmpty();
}

bool characterMatches(const Character& character, const QString& query);
QList<Character> filterAndSortCharacters(const QList<Character>& characters, const QString& query,
                                         CharacterSortBy sortBy);
// The letter section of a name: its initial's search key upper-cased when that is one of A to Z,
// else "#".
QString characterSectionKey(const QString& name);
// Sections A to Z then "#", each in the given order.
QList<CharacterLetterSection> groupByAlphabet(const QList<Character>& sorted);
// The run of cards a list shows without folders: the sections' characters (name sort), else the
// sorted list itself.
QList<Character> inSections(const QList<Character>& sorted, CharacterSortBy sortBy);

// clamp(floor((width − 32) / 400), 1, 3).
int characterColumnsIn(double width);

// The ids in the order the cards stand (see the header comment).
QStringList charactersShownOrder(const QList<Character>& characters, const QString& query,
                                 CharacterSortBy sortBy, const ChatFolderSet& folders,
                                 const QSet<QString>& collapsed);

// A floating button kept at the end edge of a centred content column `maxWidth` wide.
struct ContentFabLocation {
    double maxWidth = 0;
    // The button's left edge in a window `width` wide, for a button `buttonWidth` wide with the
    // standard `margin` from the end edge.
    double leftFor(double width, double buttonWidth, double margin, bool rightToLeft) const;
    bool operator==(const ContentFabLocation&) const = default;
};

}  // namespace zt
