#pragma once
// The centred, word-wrapped text of a full-window page (a lock cover, a required update): the title
// in a larger bold face, the body in the standard one.

class QLabel;
class QWidget;

namespace zt {

QLabel* centredLabel(QWidget* parent);

// Bold, its font scaled by `scale`.
QLabel* centredTitle(QWidget* parent, double scale);

}  // namespace zt
