#pragma once
// The type and the grey chip that the cards of a dice roll and a coin flip share: the label over
// the card, the big result, and a small rounded chip of muted text (a roll's notation, a flip's name).
//
//     painter.setFont(rollcard::resultFont());
//     rollcard::paintChip(painter, box, roll.notation, tokens);
//
// Pure painting; UI thread only.

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace zt {

struct ZtTokens;

namespace rollcard {

QFont labelFont();   // 14 px, semi-bold
QFont resultFont();  // 22 px, extra bold
QFont chipFont();    // 11 px, medium

// The on-surface-variant colour, else the on-surface colour.
QColor mutedInk(const ZtTokens& tokens);
// A chip with corners of 4 in the muted surface colour (the line colour without one), `text` centred
// in the muted ink.
void paintChip(QPainter& painter, const QRectF& box, const QString& text, const ZtTokens& tokens);

}  // namespace rollcard
}  // namespace zt
