#include "core/widgets/label_face.h"

#include <QLabel>
#include <QPalette>

#include "core/widgets/theme_follow.h"

namespace zt {

void setLabelFace(QLabel* label, int px, QFont::Weight weight, const QColor& colour) {
    QFont f = label->font();
    f.setPixelSize(px);
    f.setWeight(weight);
    label->setFont(f);
    followRole(label, QPalette::WindowText, colour);
}

}  // namespace zt
