#pragma once
// The face of a text label that screens build by hand: its font's pixel size and weight, and the
// colour of its text (the label's own palette, so that it keeps the colour whatever its parent's is;
// a colour of the theme stays that colour of the theme in effect, see followRole). The pixel size
// follows the text scale (TextScale) in force where the label stands once it is polished or shown.

#include <QColor>
#include <QFont>

class QLabel;

namespace zt {

void setLabelFace(QLabel* label, int px, QFont::Weight weight, const QColor& colour);

}  // namespace zt
