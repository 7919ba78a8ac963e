#include "core/widgets/label_face.h"

#include <QLabel>
#include <QPalette>

namespace zt {

void setLabelFace(QLabel* label, int px, QFont::Weight weight, const QColor& colour) {
    QFont f = label->font();
    f.setPixelSize(px);
    f.setWeight(weight);
    label->setFont(f);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

}  // namespace zt
