#pragma once
// One message row laid out and painted alone, as the row kind's tests look at it: the row under the
// list key "place:" + its motion key, on a white picture of the row's height.

#include <QImage>
#include <QPainter>
#include <memory>

#include "core/theme/zt_tokens.h"
#include "core/widgets/painted_list_rows.h"
#include "features/chat/presentation/widgets/message_row.h"

namespace zt::rowtest {

inline PaintedRow listRow(const std::shared_ptr<MessageRow>& row) {
    return PaintedRow{QStringLiteral("place:") + row->motionKey, 2, row};
}

inline std::shared_ptr<PaintedRowLayout> lay(const PaintedRowDelegate& kind,
                                             const std::shared_ptr<MessageRow>& row, const ZtTokens& tokens,
                                             int width = 600) {
    RowLayoutContext context;
    context.width = width;
    context.tokens = &tokens;
    return kind.layout(listRow(row), context);
}

inline QImage paint(const PaintedRowDelegate& kind, const std::shared_ptr<MessageRow>& row,
                    const ZtTokens& tokens, int width = 600) {
    const std::shared_ptr<PaintedRowLayout> layout = lay(kind, row, tokens, width);
    QImage image(width, int(layout->height), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    RowPaintContext context;
    context.tokens = &tokens;
    context.width = width;
    context.height = layout->height;
    kind.paint(painter, listRow(row), *layout, context);
    return image;
}

}  // namespace zt::rowtest
