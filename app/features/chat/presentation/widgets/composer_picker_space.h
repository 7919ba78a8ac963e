#pragma once
// The room rules of the composer's emoji picker space and the inline emoji query, as plain
// functions the composer and its tests share.
//
//     const PickerSpace space = composerPickerSpace(open, viewPadding, inset, openInset, roomWithout,
//                                                   roomWith, padding);
//     if (const auto query = inlineEmojiQuery(text, caret)) showSearch(query->text);
//
// Heights are logical pixels. A room that cannot be known yet is +infinity.

#include <QString>
#include <QStringView>
#include <optional>

namespace zt {

// The picker's height above the bottom view padding, the room below which it is tight, and the
// smallest panel height while tight.
inline constexpr double kPickerFullHeight = 400;
inline constexpr double kPickerTightBelow = 200;
inline constexpr double kPickerTightPanel = 120;
inline constexpr int kPickerSpaceMs = 200;
// A re-measured space moving by more than this is rebuilt.
inline constexpr double kPickerSpaceSlack = 0.5;
// The longest inline emoji query (UTF-16 units), the search overlay's width and its gap above the pill.
inline constexpr int kEmojiQueryMax = 30;
inline constexpr int kEmojiSearchWidth = 320;
inline constexpr int kEmojiSearchGap = 8;
// A sticker's side when the emoji gives none.
inline constexpr int kStickerSide = 512;

// The space's height and whether it follows at once (an on-screen keyboard going down) or animates.
struct PickerSpace {
    bool instant = false;
    double height = 0;
    bool operator==(const PickerSpace&) const = default;
};

// Closed: the bottom padding, animated. Opened without an on-screen keyboard: viewPadding + 400, or
// less when the column has less room, animated. Opened over a keyboard: grows as the keyboard goes
// down, frame by frame.
PickerSpace composerPickerSpace(bool pickerOpen, double viewPadding, double inset, double openInset,
                                double roomWithoutKeyboard, double roomWithKeyboard, double padding);

// A full measurement: the panel's height and whether it is tight, and the space.
struct PickerMeasure {
    bool tight = false;
    bool instant = false;
    double panelHeight = 0;
    double spaceHeight = 0;
    bool operator==(const PickerMeasure&) const = default;
};

// `roomWithout` and `roomWith` are the rooms without and with the keyboard (+infinity when closed or
// unknown); `searchFocused` says the picker's own search field holds the keyboard.
PickerMeasure measurePickerSpace(bool pickerOpen, bool searchFocused, double viewPadding, double inset,
                                 double openInset, double roomWithout, double roomWith, double padding);

// The panel's height for a measure (at least 120 while tight).
double pickerPanelHeight(const PickerMeasure& measure, bool pickerOpen, bool searchFocused);

// The colon-started name before the caret, when there is one.
struct InlineEmojiQuery {
    int start = -1;  // the offset of the ":"
    QString text;    // between the ":" and the caret, possibly empty
    bool operator==(const InlineEmojiQuery&) const = default;
};

// Scans back from the caret: a space, a line feed, a tab or the start of the text ends it without a
// query; the first ":" starts one unless another ":" lies earlier in the same word (a finished
// ":name:" or an emoji code). Longer than 30 units: none.
std::optional<InlineEmojiQuery> inlineEmojiQuery(QStringView text, int caret);

// The text after picking `name` for the query starting at `start` with the caret at `caret`:
// ":" + name + ": " in place of the query; the new caret lies after the space.
struct EmojiSearchPick {
    QString text;
    int caret = 0;
};
EmojiSearchPick applyEmojiSearchPick(QStringView text, int start, int caret, const QString& name);

}  // namespace zt
