#include "features/games/presentation/farkle_card_views.h"

#include "core/widgets/painted_list.h"

namespace zt {

FarkleCardViews::~FarkleCardViews() {
    delete measurer_;
}

void FarkleCardViews::attach(QWidget* host) {
    host_ = host;
}

QWidget* FarkleCardViews::create(QWidget* parent) {
    auto* card = new FarkleCard(services_, parent);
    QPointer<QWidget> host = host_;
    QObject::connect(card, &FarkleCard::heightChanged, card, [host] {
        // The row around the card takes the new height.
        if (host) {
            if (auto* list = qobject_cast<PaintedList*>(host->parentWidget())) {
                list->bumpLayoutGeneration();
            }
        }
    });
    return card;
}

void FarkleCardViews::bind(QWidget* widget, const GameCardRow& row, int width) {
    auto* card = static_cast<FarkleCard*>(widget);
    (void)width;  // the list gives the card its width
    if (!card->shows(row.message, row.me, row.participants.size(), row.highlighted)) {
        card->setInputs(row.message, row.me, row.participants, row.highlighted);
    }
    live_.insert(row.message.messageId, card);
}

double FarkleCardViews::heightFor(const GameCardRow& row, int width) {
    if (!row.message.game) {
        return 0;
    }
    // The card on screen knows its own pick; others are measured by the hidden card.
    if (const QPointer<FarkleCard> live = live_.value(row.message.messageId);
        live && live->message() == row.message && live->isVisible()) {
        return live->heightForWidth(width);
    }
    if (!measurer_) {
        if (!host_) {
            return 240;
        }
        measurer_ = new FarkleCard(services_, host_, true);
        measurer_->hide();
    }
    measurer_->setInputs(row.message, row.me, row.participants, row.highlighted);
    return measurer_->heightForWidth(width);
}

}  // namespace zt
