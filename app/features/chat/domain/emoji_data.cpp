/*
 * Parses a line-based emoji table into category lists, per-language name maps and an index for
 * find. parse makes one pass in which header lines decide where the following records go, then
 * indexes the finished lists. localNames and find return pointers into this data, so those are
 * valid only as long as their EmojiData.
 */
#include "features/chat/domain/emoji_data.h"

#include <QFile>

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

const QHash<QString, EmojiCategory>& categoryNames() {
    static const QHash<QString, EmojiCategory> names{
        {u"smileys"_s, EmojiCategory::smileys}, {u"animals"_s, EmojiCategory::animals},
        {u"food"_s, EmojiCategory::food},       {u"activities"_s, EmojiCategory::activities},
        {u"travel"_s, EmojiCategory::travel},   {u"objects"_s, EmojiCategory::objects},
        {u"symbols"_s, EmojiCategory::symbols}, {u"flags"_s, EmojiCategory::flags}};
    return names;
}

}  // namespace

QString withoutSkinTone(const QString& emoji) {
    QString out;
    out.reserve(emoji.size());
    for (qsizetype i = 0; i < emoji.size(); ++i) {
        if (emoji.at(i).isHighSurrogate() && i + 1 < emoji.size()) {
            const char32_t code = QChar::surrogateToUcs4(emoji.at(i), emoji.at(i + 1));
            // Skin-tone modifiers lie outside the BMP and take two UTF-16 units. The extra step
            // skips the low half, so U+1F44D U+1F3FD shrinks from four units to two.
            if (code >= 0x1F3FB && code <= 0x1F3FF) {
                ++i;
                continue;
            }
        }
        out.append(emoji.at(i));
    }
    return out;
}

EmojiData EmojiData::parse(const QByteArray& text) {
    EmojiData data;
    // At most one of these two is set, and it tells where a record goes. With both null, before
    // the first header or after an unknown category, records are dropped.
    QHash<QString, QString>* local = nullptr;
    EmojiCategoryRecords* category = nullptr;
    for (const QByteArray& raw : text.split('\n')) {
        if (raw.isEmpty() || raw.startsWith('#'))
            continue;
        const QString line = QString::fromUtf8(raw);
        if (line.startsWith("@c "_L1)) {
            local = nullptr;
            const auto found = categoryNames().constFind(line.mid(3).trimmed());
            if (found == categoryNames().cend()) {
                category = nullptr;
                continue;
            }
            data.categories_.append({*found, {}});
            // The pointer is valid until the list's next append, which happens only just above,
            // where it is set anew.
            category = &data.categories_.last();
            continue;
        }
        if (line.startsWith("@l "_L1)) {
            category = nullptr;
            // operator[] creates the set on first use, so a repeated header adds to the same set.
            local = &data.local_[line.mid(3).trimmed()];
            continue;
        }
        const QStringList fields = line.split(u'\t');
        if (fields.size() < 2 || fields.at(0).isEmpty())
            continue;
        if (local) {
            local->insert(fields.at(0), fields.at(1));
        } else if (category) {
            Emoji emoji{fields.at(0), fields.at(1), false, {}};
            if (fields.size() > 2 && !fields.at(2).isEmpty())
                emoji.tones = fields.at(2).split(u' ', Qt::SkipEmptyParts);
            emoji.hasSkinTone = !emoji.tones.isEmpty();
            category->emojis.append(std::move(emoji));
        }
    }
    // The index holds positions, not pointers, so it stays right when an EmojiData is copied or
    // moved. A tone variant leads to its base record. If a text occurs twice the later one wins,
    // because insert overwrites.
    for (int c = 0; c < data.categories_.size(); ++c) {
        const QList<Emoji>& emojis = data.categories_.at(c).emojis;
        for (int i = 0; i < emojis.size(); ++i) {
            data.index_.insert(emojis.at(i).emoji, {c, i});
            for (const QString& tone : emojis.at(i).tones)
                data.index_.insert(tone, {c, i});
        }
    }
    return data;
}

const EmojiData& EmojiData::builtIn() {
    static const EmojiData data = [] {
        QFile file(u":/emoji/emoji_data.txt"_s);
        // The static is initialised once, so if the resource does not open, the data stays empty
        // for the rest of the process.
        if (!file.open(QIODevice::ReadOnly))
            return EmojiData{};
        return parse(file.readAll());
    }();
    return data;
}

const QHash<QString, QString>* EmojiData::localNames(const QString& language) const {
    const auto found = local_.constFind(language);
    return found == local_.cend() ? nullptr : &*found;
}

const Emoji* EmojiData::find(const QString& emoji) const {
    const auto found = index_.constFind(emoji);
    if (found == index_.cend())
        return nullptr;
    return &categories_.at(found->first).emojis.at(found->second);
}

qsizetype EmojiData::recordCount() const {
    qsizetype count = 0;
    for (const EmojiCategoryRecords& category : categories_)
        count += category.emojis.size();
    return count;
}

}  // namespace zt
