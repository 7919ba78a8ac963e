/*
 * Computes tab heights and column counts from plain numbers, keeps the recent standard emojis as
 * JSON text, and picks custom emojis for a search. The sizing functions hold no state and depend
 * on their arguments alone. For the recents, add() reads the old list back through list(),
 * rebuilds the whole array and hands it to store(), which writes to the preferences if there are
 * any and else to a string member. overlayEmojis() cuts to 8 before it sorts, so the sort only
 * orders what the cut let through.
 */
#include "features/chat/presentation/widgets/picker/picker_layout.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

#include "core/utils/display_text.h"
#include "libs/prefs/preferences.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

double pickerTabHeight(double panelHeight, bool compact) {
    return compact ? std::max(panelHeight, PickerMetrics::kCompactLeast)
                   : panelHeight - PickerMetrics::kTabBarHeight;
}

// The height counts only while the keyboard is open: 240 still shows the bar and 239.9 does not,
// whereas 100 without a keyboard does.
bool emojiToggleBarShown(bool searching, bool compact, bool keyboardOpen, double tabHeight) {
    return !searching && !compact && (!keyboardOpen || tabHeight >= PickerMetrics::kToggleKeyboardLeast);
}

int compactGifColumns(double height, double width, int rows) {
    // Takes 16 off the width for the margins and 8 for each gap, then turns the cell's width into
    // its height. At width 400 this gives 156.7, 102.2, 75 and 58.7 for 2 to 5 columns.
    const auto cellHeight = [width](int columns) {
        return (width - 16 - 8.0 * (columns - 1)) / columns / 1.2;
    };
    // Ignores `rows` and has no least cell height: the first count whose single row fits wins,
    // else 6.
    const auto oneRow = [&] {
        for (int c = 2; c <= 5; ++c) {
            const double h = cellHeight(c);
            if (h > 0 && h <= height - 16)
                return c;
        }
        return 6;
    };
    for (int c = 2; c <= 5; ++c) {
        const double h = cellHeight(c);
        // In a very narrow body the gaps use up the width and the height turns negative, which
        // would pass the fit test below.
        if (!(h > 0))
            continue;
        // Heights shrink as columns are added, so the first fit is the fewest. For 200 × 400 and 2
        // rows the limit is 176: 3 columns need 204.4, 4 need 150, so 4 is returned.
        if (rows * h <= height - 16 - 8.0 * (rows - 1)) {
            if (rows <= 1)
                return c;
            // Several rows are accepted only with cells at least 40 high; otherwise one row of
            // larger cells is preferred.
            if (h >= 40)
                return c;
            return oneRow();
        }
    }
    return rows <= 1 ? 6 : oneRow();
}

std::optional<int> stickerColumns(double width, double height, bool keyboardOpen, bool wideLayout) {
    if (!keyboardOpen || wideLayout)
        return std::nullopt;
    // Twice the cell's width must fit the height less 16. At 360 × 120 the limit is 104: 5 columns
    // give 124.8, 6 give 101.3, so the answer is 6.
    for (int c = 4; c <= 7; ++c)
        if (2 * (width - 16 - 8.0 * (c - 1)) / c <= height - 16)
            return c;
    return 8;
}

QString EmojiRecents::stored() const {
    return store_ ? store_->getString(kKey).value_or(QString()) : memory_;
}

void EmojiRecents::store(const QString& json) {
    if (store_)
        store_->setString(kKey, json);
    else
        memory_ = json;
}

QList<Emoji> EmojiRecents::list() const {
    QList<Emoji> out;
    // Text that is missing or isn't a JSON array yields an empty array, so the list is then empty
    // rather than an error.
    for (const QJsonValue& value : QJsonDocument::fromJson(stored().toUtf8()).array()) {
        const QJsonObject emoji = value.toObject().value("emoji"_L1).toObject();
        const QString text = emoji.value("emoji"_L1).toString();
        if (text.isEmpty())
            continue;
        Emoji record{text, emoji.value("name"_L1).toString(), emoji.value("hasSkinTone"_L1).toBool(), {}};
        // Tones aren't part of the stored form; they are looked up again on each read, and an
        // emoji unknown to the built-in data keeps none.
        if (const Emoji* known = EmojiData::builtIn().find(text))
            record.tones = known->tones;
        out.append(record);
    }
    return out;
}

QStringList EmojiRecents::texts() const {
    QStringList out;
    for (const Emoji& emoji : list())
        out.append(emoji.emoji);
    return out;
}

void EmojiRecents::add(const Emoji& emoji) {
    const QString text = withoutSkinTone(emoji.emoji);
    QJsonArray next;
    next.append(QJsonObject{
        {"emoji"_L1,
         QJsonObject{{"emoji"_L1, text}, {"name"_L1, emoji.name}, {"hasSkinTone"_L1, emoji.hasSkinTone}}},
        {"counter"_L1, 1}});
    // The new entry is already in front, so skipping its older copy moves it rather than doubling
    // it. With 28 others stored, the limit is reached after 27 of them and the oldest drops out.
    for (const Emoji& kept : list()) {
        if (next.size() >= kMax)
            break;
        if (kept.emoji == text)
            continue;
        next.append(QJsonObject{{"emoji"_L1, QJsonObject{{"emoji"_L1, kept.emoji},
                                                         {"name"_L1, kept.name},
                                                         {"hasSkinTone"_L1, kept.hasSkinTone}}},
                                {"counter"_L1, 1}});
    }
    store(QString::fromUtf8(QJsonDocument(next).toJson(QJsonDocument::Compact)));
}

// Text the built-in data doesn't know is still recorded, with an empty name and no tone flag.
void EmojiRecents::add(const QString& emojiText) {
    if (const Emoji* known = EmojiData::builtIn().find(emojiText))
        add(Emoji{emojiText, known->name, known->hasSkinTone, {}});
    else
        add(Emoji{emojiText, QString(), false, {}});
}

QList<CustomEmoji> overlayEmojis(const EmojiState& state, const QString& query) {
    if (state.status != EmojiStatus::loaded || state.userEmojis.isEmpty())
        return {};
    if (query.isEmpty()) {
        const QList<CustomEmoji> recent = state.recentEmojis();
        return (recent.isEmpty() ? state.userEmojis : recent).mid(0, 8);
    }
    const QString q = query.toLower();
    QList<CustomEmoji> taken;
    for (const CustomEmoji& emoji : state.userEmojis) {
        if (matchesSearch(emoji.name, q) || matchesSearch(emoji.slug, q))
            taken.append(emoji);
        // Stops the scan at the eighth match, so a better match further down the list is not
        // considered.
        if (taken.size() == 8)
            break;
    }
    // A match found by its slug alone falls into the last group, ordered by name. Names equal but
    // for case keep their list order, because the sort is stable.
    std::stable_sort(taken.begin(), taken.end(), [&q](const CustomEmoji& a, const CustomEmoji& b) {
        const QString x = a.name.toLower();
        const QString y = b.name.toLower();
        if ((x == q) != (y == q))
            return x == q;
        if (x.startsWith(q) != y.startsWith(q))
            return x.startsWith(q);
        return x < y;
    });
    return taken;
}

}  // namespace zt
