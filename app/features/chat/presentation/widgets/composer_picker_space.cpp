/*
 * Works out, from plain numbers and text, how tall the emoji picker and the space under it are,
 * and which inline emoji name is being typed. measurePickerSpace() settles the focused-search case
 * itself and leaves the rest to composerPickerSpace(); its result then feeds pickerPanelHeight().
 * inlineEmojiQuery() yields the colon's offset, which applyEmojiSearchPick() takes as its start.
 * No state is kept between calls.
 */
#include "features/chat/presentation/widgets/composer_picker_space.h"

#include <algorithm>
#include <limits>

namespace zt {

PickerSpace composerPickerSpace(bool pickerOpen, double viewPadding, double inset, double openInset,
                                double roomWithoutKeyboard, double roomWithKeyboard, double padding) {
    const double h = std::min(viewPadding + kPickerFullHeight, std::max(roomWithoutKeyboard, 0.0));
    const double roomWith = std::max(roomWithKeyboard, 0.0);
    if (!pickerOpen) {
        return {false, padding};
    }
    if (openInset <= 0) {
        return {false, h};
    }
    // The share of the keyboard already gone is the share of the picker shown: openInset 300 and
    // inset 75 give 0.75, so an h of 400 yields 300. The return above keeps the divisor positive.
    const double fraction = std::clamp(1.0 - inset / openInset, 0.0, 1.0);
    return {true, std::min(h * fraction, roomWith)};
}

PickerMeasure measurePickerSpace(bool pickerOpen, bool searchFocused, double viewPadding, double inset,
                                 double openInset, double roomWithout, double roomWith, double padding) {
    const double full = viewPadding + kPickerFullHeight;
    if (pickerOpen && searchFocused) {
        const double room = roomWith;
        // With 250 of room the space takes 250; with 150 it is tight and takes 150.
        if (room >= std::min(full, kPickerTightBelow)) {
            const double height = std::min(full, room);
            return {false, true, height, height};
        }
        const double height = std::max(room, 0.0);
        return {true, true, height, height};
    }
    // A closed picker ignores the rooms passed in: infinity gives the full panel height and never
    // counts as tight.
    if (!pickerOpen) {
        roomWithout = std::numeric_limits<double>::infinity();
        roomWith = std::numeric_limits<double>::infinity();
    }
    PickerMeasure measure;
    measure.panelHeight = std::max(std::min(full, roomWithout), 0.0);
    measure.tight = roomWithout < kPickerTightBelow;
    const PickerSpace space =
        composerPickerSpace(pickerOpen, viewPadding, inset, openInset, roomWithout, roomWith, padding);
    measure.instant = space.instant;
    measure.spaceHeight = space.height;
    return measure;
}

double pickerPanelHeight(const PickerMeasure& measure, bool pickerOpen, bool searchFocused) {
    double height = pickerOpen && searchFocused ? measure.spaceHeight : measure.panelHeight;
    if (pickerOpen && measure.tight) {
        height = std::max(height, kPickerTightPanel);
    }
    return height;
}

namespace {

bool endsWord(QChar c) {
    return c == u' ' || c == u'\n' || c == u'\t';
}

}  // namespace

std::optional<InlineEmojiQuery> inlineEmojiQuery(QStringView text, int caret) {
    if (caret < 0 || caret > text.size()) {
        return std::nullopt;
    }
    int colon = -1;
    for (int i = caret - 1; i >= 0; --i) {
        const QChar c = text[i];
        if (endsWord(c)) {
            return std::nullopt;
        }
        if (c == u':') {
            colon = i;
            break;
        }
    }
    if (colon < 0) {
        return std::nullopt;
    }
    // Another colon earlier in the same word closes a finished name or belongs to an emoji code.
    for (int i = colon - 1; i >= 0 && !endsWord(text[i]); --i) {
        // In ":cat:" with the caret at 5, the first scan stops at the colon at 4, and the one at 0
        // rejects it.
        if (text[i] == u':') {
            return std::nullopt;
        }
    }
    const QStringView query = text.mid(colon + 1, caret - colon - 1);
    if (query.size() > kEmojiQueryMax) {
        return std::nullopt;
    }
    return InlineEmojiQuery{colon, query.toString()};
}

EmojiSearchPick applyEmojiSearchPick(QStringView text, int start, int caret, const QString& name) {
    start = std::clamp(start, 0, int(text.size()));
    // start is clamped first because it is the lower bound here; a caret before start would repeat
    // text. "hi :ca" with start 3, caret 6 and name "cat" becomes "hi :cat: " with the caret at 9.
    caret = std::clamp(caret, start, int(text.size()));
    const QString inserted = u':' + name + u": ";
    EmojiSearchPick pick;
    pick.text = text.left(start).toString() + inserted + text.mid(caret).toString();
    pick.caret = start + int(inserted.size());
    return pick;
}

}  // namespace zt
