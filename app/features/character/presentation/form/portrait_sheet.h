#pragma once
// The AI portrait of an existing character: a sheet that shows the price (and, when the service
// offers it, a choice between the standard and the detailed quality), takes an optional note, asks
// for AI consent and a free image slot, has the service paint, then offers the portrait as the
// character's picture, to keep it for later, or to paint another.
//
//     const std::optional<PortraitChoiceImage> choice =
//         co_await showPortraitSheet(this, id, name, description, personality);
//     if (choice) form.setPickedImageId(choice->imageId);      // applied when the form saves
//
// - The price starts at 10 credits (standard only, no balance) and is replaced by the service's once.
// - A note of spaces is sent as no note; the detailed tier sends its quality, the standard none.
// - Every refusal of the service has its own text; a 402 opens the not-enough-credits dialog for the
//   price the button showed; an answer that is not a readable portrait leaves the painting view with
//   the plain failure text. A failed paint keeps the last portrait on screen.
// Every step after a wait checks the sheet is still shown. UI thread only.

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "features/character/data/services/character_service.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace zt {

class AppLocalizations;
class SegmentedButton;

struct PortraitChoiceImage {
    QString imageId;
};

// The operations the sheet needs, bound to one character.
struct PortraitClient {
    std::function<QCoro::Task<PortraitPrice>()> price;
    std::function<QCoro::Task<CharacterPortrait>(std::optional<QString> note, PortraitTier tier,
                                                 int expectedCost)>
        create;
    std::function<QCoro::Task<bool>(QWidget* context)> ensureSlot;
    std::function<void(int balance)> applyBalance;
    // AI consent (none: given).
    std::function<QCoro::Task<bool>(QWidget* context)> consent;
    // The not-enough-credits dialog for `credits` (none: nothing).
    std::function<QCoro::Task<void>(QWidget* context, int credits)> insufficientCredits;

    // The services from the locator: the character service's price and painting (the new picture
    // remembered by the media service), the image-slot gate, the credits service's balance.
    static PortraitClient forCharacter(QString characterId, QString name, QString description,
                                       QString personality);
};

class PortraitSheet : public QWidget {
    Q_OBJECT
public:
    PortraitSheet(QString name, PortraitClient client, QWidget* from = nullptr, QWidget* parent = nullptr);

    const PortraitPrice& price() const { return price_; }
    PortraitTier tier() const { return tier_; }
    void setTier(PortraitTier tier);
    int cost() const;
    bool isPainting() const { return painting_; }
    bool isBusy() const { return busy_; }
    const std::optional<CharacterPortrait>& result() const { return result_; }
    // "form", "painting" or "result".
    QString shownPage() const;

    QWidget* tierSelector() const { return tierBox_; }
    QPlainTextEdit* noteField() const { return note_; }
    QPushButton* paintButton() const { return paint_; }
    QPushButton* againButton() const { return again_; }
    QLabel* balanceLabel() const { return balance_; }

    QCoro::Task<> start();
    QCoro::Task<> paint();
    void use();
    void keep();

private:
    void refresh();
    QCoro::Task<> create();

    const AppLocalizations& texts() const;

    QString name_;
    QPointer<QWidget> from_;
    PortraitClient client_;
    PortraitPrice price_;
    PortraitTier tier_ = PortraitTier::standard;
    bool painting_ = false;
    bool busy_ = false;
    std::optional<CharacterPortrait> result_;

    QStackedWidget* pages_ = nullptr;
    QWidget* form_ = nullptr;
    QWidget* paintingPage_ = nullptr;
    QWidget* resultPage_ = nullptr;
    QWidget* tierBox_ = nullptr;
    SegmentedButton* tiers_ = nullptr;
    QLabel* tierHint_ = nullptr;
    QPlainTextEdit* note_ = nullptr;
    QLabel* balance_ = nullptr;
    QPushButton* paint_ = nullptr;
    QWidget* image_ = nullptr;
    QPushButton* again_ = nullptr;
};

QCoro::Task<std::optional<PortraitChoiceImage>> showPortraitSheet(QWidget* context, QString characterId,
                                                                  QString name, QString description,
                                                                  QString personality);
// The same with a client of the caller's (tests).
QCoro::Task<std::optional<PortraitChoiceImage>> showPortraitSheet(QWidget* context, QString name,
                                                                  PortraitClient client);

}  // namespace zt
