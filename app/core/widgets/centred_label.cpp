/*
 * Builds both labels from one base: the title is the centred body label, its font then made bold
 * and multiplied in point size.
 */
#include "core/widgets/centred_label.h"

#include <QLabel>

namespace zt {

QLabel* centredLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

QLabel* centredTitle(QWidget* parent, double scale) {
    QLabel* label = centredLabel(parent);
    QFont bold = label->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * scale);
    label->setFont(bold);
    return label;
}

}  // namespace zt
