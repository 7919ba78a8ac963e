#pragma once
// The emoji picker panel's sizing rules and its small stores, free of widgets so they can be tested
// as tables: the tab height, when the emoji tab's toggle bar shows, the GIF and sticker column
// counts, the standard grid's recents under the preference "recent", and the search overlay's
// choice of custom emojis.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "features/chat/domain/emoji_data.h"
#include "features/emojis/presentation/bloc/emoji_bloc.h"

namespace zt::prefs {
class Preferences;
}

namespace zt {

struct PickerMetrics {
    static constexpr double kTabBarHeight = 48;
    static constexpr double kCompactLeast = 152;
    static constexpr double kToggleBarHeight = 36;
    static constexpr double kToggleKeyboardLeast = 240;
    static constexpr double kCategoryBarHeight = 46;
    static constexpr double kGridLeast = 96;
    static constexpr int kEmojiColumns = 8;
    static constexpr double kGlyphMax = 28;
};

// The height each tab is laid out at: at least 152 when compact, else the panel less the tab bar.
double pickerTabHeight(double panelHeight, bool compact);

// Whether the emoji tab shows its toggle bar.
bool emojiToggleBarShown(bool searching, bool compact, bool keyboardOpen, double tabHeight);

// The fewest GIF columns (2 to 6) that show `rows` rows of 1.2-wide cells in a body of H × W.
int compactGifColumns(double height, double width, int rows = 1);

// The sticker grid's column count for a compact window with the keyboard up; none otherwise.
std::optional<int> stickerColumns(double width, double height, bool keyboardOpen, bool wideLayout);

// The standard grid's recently picked emojis, kept under "recent" as the picker component keeps
// them: [{"emoji": {"emoji", "name", "hasSkinTone"}, "counter": 1}], newest first, at most 28, the
// skin tone removed before storing.
class EmojiRecents {
public:
    static constexpr int kMax = 28;
    static inline const QString kKey = QStringLiteral("recent");

    // Without a store the list lives in this object only.
    explicit EmojiRecents(prefs::Preferences* store) : store_(store) {}

    QList<Emoji> list() const;
    QStringList texts() const;
    // Puts the emoji first (tone removed), once, keeping 28.
    void add(const Emoji& emoji);
    void add(const QString& emojiText);

private:
    QString stored() const;
    void store(const QString& json);

    prefs::Preferences* store_;
    QString memory_;
};

// The overlay's rows: nothing unless loaded with emojis; for an empty query the first 8 recent
// emojis (else the first 8 of the user's); otherwise the first 8 matches in list order, sorted with
// an equal name first, then names starting with the query, then by name.
QList<CustomEmoji> overlayEmojis(const EmojiState& state, const QString& query);

}  // namespace zt
