#pragma once
// The program's text on Windows is drawn in outline fonts only.
//
// Qt's GDI font engine reads the outline metrics of every face it makes an engine for without
// checking that the system gave any: a face the system keeps as bitmaps alone (a colour-bitmap
// emoji font such as Noto Color Emoji, installed on Windows by some users and always seen under
// wine) has a character map, so the engine takes it for an outline font, reads a zero-sized block
// and ends the program on a garbage name offset. Such a face is tried whenever a text needs a
// fallback (CJK, Hangul, an ellipsis) and the faces before it lack the character, so the crash came
// with whatever first drew such a text (the World's cards, a chat opened by link).

#include <QFont>

namespace zt::host {

// `font` asked to match outline faces only: bitmap faces are passed over in the matching and in the
// fallback walk, before any engine is made for them.
QFont outlineOnly(QFont font);

// The application's font made outline-only, for every widget class too; every font made from it or
// resolved against a widget's font keeps that (the application's theme later changes the family, not
// the strategy). A font made from a family name alone does not: one laid out without a widget or
// painter has to be given the application's strategy (the markdown layout does so).
void useOutlineFontsOnly();

}  // namespace zt::host
