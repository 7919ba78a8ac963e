#pragma once
// A system message of the message list (someone joined, left, renamed the chat...) or a grouped run
// of joins or leaves as one centred, frosted capsule of its sentence (ChatLineText), wrapped to at
// most 560 px, with a day divider above it when the list asks. A line without a sentence shows at
// most its divider.

#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "core/widgets/painted_list_rows.h"
#include "features/chat/domain/message.h"

namespace zt {

class AppLocalizations;
class RowBackdrop;

struct ChatEventLine final : PaintedRowData {
    Message message;
    std::optional<QString> me;
    std::optional<QList<Message>> run;  // the grouped join or leave lines it stands for, oldest first
    bool dateAbove = false;
    bool drawn = true;  // a line folded into a later one of its run is a row of no height
    QString lineKey;    // "line:" + the motion key
    QString text;       // what the line says
    QString dateText;

    // The line's sentence (empty when it has none); names through the lookups when given.
    static QString textOf(const AppLocalizations& l10n, const Message& message,
                          const std::optional<QString>& me, const std::optional<QList<Message>>& run,
                          const QString& unknownUser,
                          std::function<std::optional<QString>(const QString&)> userName = {},
                          std::function<std::optional<QString>(const QString&)> characterName = {});
};

// The frosted capsule of a line's sentence.
struct ChatLineCapsule {
    static constexpr double kMaxWidth = 560;
    static constexpr double kPadX = 12;
    static constexpr double kPadY = 6;
    static constexpr double kBelow = 12;
    // The theme's surface colour at 0.85.
    static QColor fillOf(const ZtTokens& tokens);
};

class ChatEventLineKind final : public PaintedRowDelegate {
public:
    // `backdrop`: the list's frosted backdrop the capsules draw from (none: the tint alone).
    explicit ChatEventLineKind(const RowBackdrop* backdrop = nullptr) : backdrop_(backdrop) {}

    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row,
                                             const RowLayoutContext& context) const override;
    void paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
               const RowPaintContext& context) const override;
    double estimatedHeight(const PaintedRow& row, int width) const override;
    bool selectable(const PaintedRow&) const override { return false; }
    // The capsule takes taps (its details); the rest of the row, nothing.
    static constexpr int kCapsule = 1;
    int hitTest(const PaintedRow& row, const PaintedRowLayout& layout, QPointF local) const override;

private:
    const RowBackdrop* backdrop_;
};

}  // namespace zt
