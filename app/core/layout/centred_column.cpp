/*
 * Nests a scroll area, a page and a width-limited column, and hands back the column's layout for
 * the caller to fill.
 */
#include "core/layout/centred_column.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zt {

QVBoxLayout* scrollingCentredColumn(QWidget* host, QMargins margins, int maxWidth, int spacing) {
    auto* outer = new QVBoxLayout(host);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(host);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the page grow to the viewport's height, which gives the stretches room to push against.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);

    auto* page = new QWidget(scroll);
    page->setAutoFillBackground(false);
    auto* centre = new QHBoxLayout(page);
    centre->setContentsMargins(margins);
    auto* column = new QWidget(page);
    column->setMaximumWidth(maxWidth);
    centre->addWidget(column);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(spacing);
    // Only the leading stretch is added here, so items appended after it sink to the bottom of a
    // tall page unless another stretch follows them.
    stack->addStretch(1);
    scroll->setWidget(page);
    return stack;
}

}  // namespace zt
