/*
 * Works out which characters are listed and in what order, without touching any widget. Filtering
 * and sorting come first, and grouping by letter or by folder only redistributes that sorted list,
 * so each group inherits its order. charactersShownOrder runs the whole chain and has to agree
 * with the order in which CharactersListScreen::rowsFor lays out the cards: a change to one needs
 * the same change in the other.
 */
#include "features/character/presentation/list/characters_list_order.h"

#include <algorithm>
#include <map>

#include "core/layout/adaptive_columns.h"
#include "core/utils/display_text.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

// An empty query lets everyone through. The query is lowered here, and a missing description is
// searched as empty text.
bool characterMatches(const Character& character, const QString& query) {
    if (query.isEmpty()) {
        return true;
    }
    const QString lowered = query.toLower();
    return matchesSearch(character.name, lowered) ||
           matchesSearch(character.description.value_or(QString()), lowered);
}

QList<Character> filterAndSortCharacters(const QList<Character>& characters, const QString& query,
                                         CharacterSortBy sortBy) {
    QList<Character> passing;
    for (const Character& c : characters) {
        if (characterMatches(c, query)) {
            passing.append(c);
        }
    }
    switch (sortBy) {
        case CharacterSortBy::name: {
            // The keys are worked out once per character, not once per comparison.
            QList<std::pair<QString, qsizetype>> keys;
            // Each key carries the index of its character. Only the keys are compared and moved
            // while sorting, and the characters are copied once, at the end.
            keys.reserve(passing.size());
            for (qsizetype i = 0; i < passing.size(); ++i) {
                keys.append({sortKey(passing.at(i).name), i});
            }
            std::stable_sort(keys.begin(), keys.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            QList<Character> sorted;
            sorted.reserve(passing.size());
            for (const auto& k : keys) {
                sorted.append(passing.at(k.second));
            }
            return sorted;
        }
        // Newest first, hence the greater-than; equal times keep the order of the input.
        case CharacterSortBy::createdAt:
            std::stable_sort(passing.begin(), passing.end(), [](const Character& a, const Character& b) {
                return a.createdAt > b.createdAt;
            });
            return passing;
        case CharacterSortBy::updatedAt:
            std::stable_sort(passing.begin(), passing.end(), [](const Character& a, const Character& b) {
                return a.updatedAt > b.updatedAt;
            });
            return passing;
    }
    // Reached only by a value outside the three enumerators; the list is then filtered but
    // unsorted.
    return passing;
}

QString characterSectionKey(const QString& name) {
    const QString key = searchKey(initialOf(name, u"#"_s)).toUpper();
    // Digits, other scripts and keys longer than one character all fall through to "#".
    if (key.size() == 1 && key.at(0) >= u'A' && key.at(0) <= u'Z') {
        return key;
    }
    return u"#"_s;
}

QList<CharacterLetterSection> groupByAlphabet(const QList<Character>& sorted) {
    // The map walks its one-letter keys from A to Z, and letters without characters get no
    // section. "#" would sort before "A", so those characters are kept apart and added last.
    std::map<QString, QList<Character>> byKey;
    QList<Character> other;
    for (const Character& c : sorted) {
        const QString key = characterSectionKey(c.name);
        if (key == u"#"_s) {
            other.append(c);
        } else {
            byKey[key].append(c);
        }
    }
    QList<CharacterLetterSection> sections;
    for (auto& [key, characters] : byKey) {
        sections.append({key, std::move(characters)});
    }
    if (!other.isEmpty()) {
        sections.append({u"#"_s, std::move(other)});
    }
    return sections;
}

QList<Character> inSections(const QList<Character>& sorted, CharacterSortBy sortBy) {
    if (sortBy != CharacterSortBy::name) {
        return sorted;
    }
    // Joined from the sections because the sort keys may place a "#" name before or between the
    // letters, while the screen shows it at the end.
    QList<Character> out;
    for (const CharacterLetterSection& s : groupByAlphabet(sorted)) {
        out.append(s.characters);
    }
    return out;
}

int characterColumnsIn(double width) {
    // A width of 831 leaves 799 and gives one column, 832 gives two; 300 still gives one and 2000
    // no more than three.
    return AdaptiveColumns::columnsIn(width - 32, 400, 3);
}

QStringList charactersShownOrder(const QList<Character>& characters, const QString& query,
                                 CharacterSortBy sortBy, const ChatFolderSet& folders,
                                 const QSet<QString>& collapsed) {
    const QList<Character> sorted = filterAndSortCharacters(characters, query, sortBy);
    QStringList ids;
    if (isCharacterSearch(query) || folders.isEmpty()) {
        for (const Character& c : inSections(sorted, sortBy)) {
            ids.append(c.id);
        }
        return ids;
    }
    for (const ChatFolder& folder : folders.folders) {
        if (collapsed.contains(folder.id)) {
            continue;
        }
        const QSet<QString> members(folder.chatIds.cbegin(), folder.chatIds.cend());
        for (const Character& c : sorted) {
            if (members.contains(c.id)) {
                ids.append(c.id);
            }
        }
    }
    // Includes members of collapsed folders, so skipping such a folder above does not move its
    // characters to the unfiled ones.
    const QSet<QString> filed = folders.filed();
    QList<Character> unfiled;
    for (const Character& c : sorted) {
        if (!filed.contains(c.id)) {
            unfiled.append(c);
        }
    }
    for (const Character& c : inSections(unfiled, sortBy)) {
        ids.append(c.id);
    }
    return ids;
}

double ContentFabLocation::leftFor(double width, double buttonWidth, double margin, bool rightToLeft) const {
    // The empty strip on each side of the column, 0 when the window is narrower. For a width of
    // 1400, a column of 1000, a button of 56 and a margin of 16 it is 200, so the left edge is
    // 1128, or 216 from right to left.
    const double inset = std::max(0.0, (width - maxWidth) / 2);
    if (rightToLeft) {
        return margin + inset;
    }
    return width - buttonWidth - margin - inset;
}

}  // namespace zt
