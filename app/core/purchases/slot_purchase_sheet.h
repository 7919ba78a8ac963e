#pragma once
// The bottom sheet in which the user picks how many packs of slots of one kind to buy, sees the price
// and the balance and confirms; and the slot card of the limits screen.
//
//     std::optional<SlotPurchaseResult> bought =
//         co_await SlotPurchaseSheet::show(this, inputs, SlotSheetServices::fromLocator());
//
// The sheet reads and refreshes the balance of CreditsService and hands a shortfall to the paywall.
// A purchase runs at most once at a time (busy); the stepper and Cancel are off meanwhile. A changed
// price (409) reloads the report and keeps the sheet open, or closes it at the maximum. Work that
// ends after the sheet closed changes and shows nothing. UI thread only.

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/purchases/slot_purchase.h"
#include "core/widgets/glyphs.h"

class QLabel;
class QPushButton;

namespace zt {

class CreditsService;
class RepeatStepperButton;

using SlotQuery = std::function<QCoro::Task<SlotInfo>()>;
using SlotPurchase = std::function<QCoro::Task<SlotPurchaseResult>(int expectedCost, int packs)>;
// The not-enough-credits dialog: true once a fresh balance reaches the cost.
using SlotPaywall = std::function<QCoro::Task<bool>(QWidget* context, qint64 cost)>;

// The paywall as the composition root registers it, so that core code can open it.
struct PaywallEntry {
    SlotPaywall show;
};

struct SlotSheetServices {
    CreditsService* credits = nullptr;  // none: no balance shown, every purchase is tried
    SlotPaywall paywall;                // none: a shortfall ends the purchase

    // CreditsService and the registered PaywallEntry, each when registered.
    static SlotSheetServices fromLocator();
};

struct SlotSheetInputs {
    Glyph icon = Glyph::add;
    std::function<QString(const SlotInfo&)> title;
    std::function<QString(const SlotInfo&, int added)> body;
    SlotInfo info;
    int packsPerPurchase = 1;
    SlotQuery load;  // for a reload after a price change
    SlotPurchase buy;
};

class SlotPurchaseSheet : public QWidget {
    Q_OBJECT
public:
    SlotPurchaseSheet(SlotSheetInputs inputs, SlotSheetServices services, QWidget* parent = nullptr);
    ~SlotPurchaseSheet() override;

    // Opens the sheet over `context`; none when it closed without a purchase.
    static QCoro::Task<std::optional<SlotPurchaseResult>> show(QWidget* context, SlotSheetInputs inputs,
                                                               SlotSheetServices services);

    const SlotInfo& report() const { return report_; }
    const std::optional<qint64>& balance() const { return balance_; }
    int packs() const { return packs_; }
    // 0 at the maximum; else the smaller of the packs per purchase and the packs left.
    int mostPacks() const;
    int added() const { return report_.addedBy(packs_); }
    // None when the price cannot be computed: the sheet then asks for nothing.
    std::optional<int> cost() const { return report_.costOf(packs_); }
    bool busy() const { return busy_; }

    // Starts the purchase (the confirm button).
    void confirm();
    void fewer();
    void more();

    QPushButton* confirmButton() const { return confirm_; }
    QPushButton* cancelButton() const { return cancel_; }
    RepeatStepperButton* fewerButton() const { return fewer_; }
    RepeatStepperButton* moreButton() const { return more_; }
    QWidget* stepperRow() const { return stepper_; }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> fetchBalance();
    QCoro::Task<void> purchase(bool isRetry);
    QCoro::Task<void> priceChanged();
    void setBusy(bool busy);
    void finish(std::optional<SlotPurchaseResult> result);
    bool gone() const;
    void rebuild();

    SlotSheetInputs inputs_;
    SlotSheetServices services_;
    SlotInfo report_;
    std::optional<qint64> balance_;
    int packs_ = 1;
    bool busy_ = false;
    bool closed_ = false;
    std::shared_ptr<std::optional<SlotPurchaseResult>> outcome_;

    QLabel* title_ = nullptr;
    QLabel* body_ = nullptr;
    QLabel* now_ = nullptr;
    QLabel* after_ = nullptr;
    QWidget* stepper_ = nullptr;
    RepeatStepperButton* fewer_ = nullptr;
    RepeatStepperButton* more_ = nullptr;
    QLabel* addedLabel_ = nullptr;
    QWidget* balanceRow_ = nullptr;
    QLabel* balanceText_ = nullptr;
    QPushButton* confirm_ = nullptr;
    QWidget* spinner_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// One slot kind on the limits screen: used of limit, a bar, and the add button (or the maximum).
class SlotCard : public QWidget {
    Q_OBJECT
public:
    SlotCard(Glyph icon, QString title, SlotInfo info, std::function<void()> onAdd,
             QWidget* parent = nullptr);

    const SlotInfo& info() const { return info_; }
    bool isFull() const { return info_.used >= info_.limit; }
    // The filled share of the bar: used / limit in 0 … 1, 0 when limit < 1.
    double progress() const;
    QPushButton* addButton() const { return add_; }
    QString countText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SlotInfo info_;
    QPushButton* add_ = nullptr;
    QWidget* bar_ = nullptr;
};

}  // namespace zt
