#pragma once
// A message that carries a game, as a row of the message list: an optional date divider above the
// game's card, with 8 px above and below the card. The card itself is an interactive view that the
// games feature makes (`GameCardViews`); the list binds one to each game row on screen and asks it
// for the card's height at the row's width. Without views the row paints a plain card with the
// game's starter and text.

#include <QMap>
#include <QString>
#include <memory>
#include <optional>

#include "core/widgets/painted_list_rows.h"
#include "features/chat/domain/chat_participant.h"
#include "features/chat/domain/message.h"

namespace zt {

class RowBackdrop;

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

// The game cards' views, made by the games feature. UI thread only.
class GameCardViews {
public:
    virtual ~GameCardViews() = default;
    // Where cards are made and measured (the list's viewport): texts and colours are read there.
    virtual void attach(QWidget* host) = 0;
    virtual QWidget* create(QWidget* parent) = 0;
    virtual void bind(QWidget* card, const GameCardRow& row, int width) = 0;
    // The card's height at `width`, for the row's layout.
    virtual double heightFor(const GameCardRow& row, int width) = 0;
    // The widest a card grows.
    virtual int maxWidth() const = 0;
};

class GameCardKind final : public PaintedRowDelegate {
public:
    static constexpr double kBand = 28;  // the date divider
    static constexpr double kGap = 8;    // above and below the card
    static constexpr double kSide = 12;  // the least room at the sides

    // `backdrop`: the list's, whose viewport the day divider reads its colours in (none: the plain ones).
    explicit GameCardKind(std::shared_ptr<GameCardViews> views = nullptr,
                          const RowBackdrop* backdrop = nullptr)
        : views_(std::move(views)), backdrop_(backdrop) {}

    std::shared_ptr<PaintedRowLayout> layout(const PaintedRow& row,
                                             const RowLayoutContext& context) const override;
    void paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
               const RowPaintContext& context) const override;
    double estimatedHeight(const PaintedRow& row, int width) const override;
    bool selectable(const PaintedRow&) const override { return !views_; }
    int embedKind(const PaintedRow&) const override { return views_ ? 1 : 0; }
    QWidget* createEmbed(int embedKind, QWidget* parent) const override;
    QRectF bindEmbed(QWidget* embed, const PaintedRow& row, const PaintedRowLayout& layout,
                     double shownHeight) const override;

    // The card's box in a row `width` wide.
    QRectF cardBox(const GameCardRow& row, double width, double cardHeight) const;

private:
    std::shared_ptr<GameCardViews> views_;
    const RowBackdrop* backdrop_ = nullptr;
};

}  // namespace zt
