#pragma once
// The Farkle cards of one message list: a card view for each game row on screen and a hidden
// measuring card for the rows' heights. A live card whose height at its width changes has the list
// lay its rows out again.
//
//     config.gameCards = std::make_shared<FarkleCardViews>(FarkleCardServices{&games, &prefs});

#include <QHash>
#include <QPointer>
#include <QString>

#include "features/chat/presentation/widgets/game_card_row.h"
#include "features/games/presentation/farkle_card.h"

namespace zt {

class FarkleCardViews final : public GameCardViews {
public:
    explicit FarkleCardViews(FarkleCardServices services) : services_(std::move(services)) {}
    ~FarkleCardViews() override;

    void attach(QWidget* host) override;
    QWidget* create(QWidget* parent) override;
    void bind(QWidget* card, const GameCardRow& row, int width) override;
    double heightFor(const GameCardRow& row, int width) override;
    int maxWidth() const override { return FarkleCard::kMaxWidth; }

private:
    FarkleCardServices services_;
    QPointer<QWidget> host_;
    QPointer<FarkleCard> measurer_;
    QHash<QString, QPointer<FarkleCard>> live_;  // message id → its card on screen
};

}  // namespace zt
