#pragma once
// A message that carries a game, as a card in the message list. This form is a plain card with the
// game's sender and text; the game itself (Farkle in the chat) completes it.

#include <QMap>
#include <QString>
#include <optional>

#include "core/widgets/painted_list_rows.h"
#include "features/chat/domain/chat_participant.h"
#include "features/chat/domain/message.h"

namespace zt {

struct GameCardRow final : PaintedRowData {
    Message message;
    std::optional<QString> me;
    QMap<QString, ChatParticipant> participants;
    bool dateAbove = false;
    bool highlighted = false;
    QString rowKey;  // "game:" + the motion key
    QString title;   // who started it
    QString dateText;
};

class GameCardKind final : public PaintedRowDelegate {
public:
    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row,
                                             const RowLayoutContext& context) const override;
    void paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
               const RowPaintContext& context) const override;
    double estimatedHeight(const PaintedRow& row, int width) const override;
};

}  // namespace zt
