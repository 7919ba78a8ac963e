#pragma once
// The emoji picker's own emoji data, compiled into the app (":/emoji/emoji_data.txt", written by
// tools/emoji_data from Unicode's emoji list and the CLDR names): the default set of eight
// categories in the picker's order, each record an emoji with its English names and keywords joined
// " | " and its skin-tone variants, and per-language name sets for de, es, fr, it, ja, pt, ru, zh.
//
//     const EmojiData& data = EmojiData::builtIn();
//     for (const EmojiCategoryRecords& c : data.defaultSet()) … c.emojis …
//     if (const QHash<QString, QString>* de = data.localNames(u"de"_s)) … de->value(u"😀"_s) …
//
// `builtIn` parses the resource once per process on first use; a malformed line is skipped. Read-only
// after that, so any thread may read it.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace zt {

enum class EmojiCategory { smileys, animals, food, activities, travel, objects, symbols, flags };

struct Emoji {
    QString emoji;
    QString name;  // names and keywords joined " | "
    bool hasSkinTone = false;
    QStringList tones;  // the variants with one skin tone, lightest first

    bool operator==(const Emoji&) const = default;
};

struct EmojiCategoryRecords {
    EmojiCategory category = EmojiCategory::smileys;
    QList<Emoji> emojis;
};

class EmojiData {
public:
    static constexpr int kCategoryCount = 8;

    static const EmojiData& builtIn();
    static EmojiData parse(const QByteArray& text);

    const QList<EmojiCategoryRecords>& defaultSet() const { return categories_; }
    // emoji text → local names joined " | "; null for a language without a set of its own.
    const QHash<QString, QString>* localNames(const QString& language) const;
    // The record of an emoji text (also of one of its tone variants); null when none.
    const Emoji* find(const QString& emoji) const;
    // Every record over all categories.
    qsizetype recordCount() const;

private:
    QList<EmojiCategoryRecords> categories_;
    QHash<QString, QHash<QString, QString>> local_;
    QHash<QString, QPair<int, int>> index_;  // emoji or variant → (category, position)
};

// The text of an emoji without its skin-tone modifiers (U+1F3FB to U+1F3FF).
QString withoutSkinTone(const QString& emoji);

}  // namespace zt
