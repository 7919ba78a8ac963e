#pragma once
// A system message of the message list (someone joined, left, renamed the chat...) as one centred
// line, with a date divider above it when the list asks. This form shows the line's plain text;
// the full line (icons, the people and characters named, grouped runs) grows here.

#include <QList>
#include <QString>
#include <optional>

#include "core/widgets/painted_list_rows.h"
#include "features/chat/domain/message.h"

namespace zt {

class AppLocalizations;

struct ChatEventLine final : PaintedRowData {
    Message message;
    std::optional<QString> me;
    std::optional<QList<Message>> run;  // the grouped join or leave lines it stands for, oldest first
    bool dateAbove = false;
    bool drawn = true;  // a line folded into a later one of its run is a row of no height
    QString lineKey;    // "line:" + the motion key
    QString text;       // what the line says
    QString dateText;

    // The line's text: the event in words for the kinds this form knows, else the message's content.
    static QString textOf(const AppLocalizations& l10n, const Message& message,
                          const std::optional<QString>& me, const std::optional<QList<Message>>& run,
                          const QString& unknownUser);
};

class ChatEventLineKind final : public PaintedRowDelegate {
public:
    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row,
                                             const RowLayoutContext& context) const override;
    void paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
               const RowPaintContext& context) const override;
    double estimatedHeight(const PaintedRow& row, int width) const override;
    bool selectable(const PaintedRow&) const override { return false; }
};

}  // namespace zt
