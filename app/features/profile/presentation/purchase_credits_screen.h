#pragma once
// The page where credit packs are bought: the packs the credits service sells, bought by card in the
// browser when the service accepts cards for this client, else a note that credits are sold in the
// mobile apps (store purchases exist only in store builds). Leads to the transaction history.
//
// Start: the screen view, then both loads at once (card availability and the packs); offline sends
// nothing and shows the offline note until the screen is opened again. While a pack is being bought
// every buy control is disabled and that pack shows a spinner. Every step after an await checks that
// the screen is still there; a checkout still running finishes without it.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

#include "core/services/checkout/card_checkout.h"
#include "core/services/iap_service.h"
#include "features/profile/presentation/credits_page.h"

class QStackedLayout;
class QVBoxLayout;

namespace zt {

class PackCard;

class PurchaseCreditsScreen : public QWidget {
    Q_OBJECT
public:
    explicit PurchaseCreditsScreen(CreditsScreenServices services, QWidget* parent = nullptr);
    ~PurchaseCreditsScreen() override;

    // Pushes the screen on the navigator of `context` with the locator's services; settles when it
    // is left.
    static QCoro::Task<void> open(QWidget* context);

    bool loading() const { return loading_; }
    bool offline() const { return offline_; }
    bool cardAvailable() const { return cardAvailable_; }
    const std::optional<QString>& buying() const { return buying_; }
    const std::optional<QList<CreditProduct>>& products() const { return products_; }
    QList<PackCard*> packCards() const { return cards_; }

    // The number a pack card shows: the total without a bonus, else the base (the bonus shown apart).
    static qint64 shownCredits(const CreditProduct& product);

private:
    QCoro::Task<void> loadProducts();
    void purchase(const CreditProduct& product);
    QCoro::Task<void> payByCard(CreditProduct product);
    QCoro::Task<void> buyInStore(CreditProduct product);
    void onPurchaseStatusChanged(PurchaseStatus status);
    void rebuild();
    void setBuying(std::optional<QString> productId);
    QString language() const;

    CreditsScreenServices services_;
    std::unique_ptr<CardCheckout> cardCheckout_;
    CreditsPageFrame* frame_;
    std::optional<QList<CreditProduct>> products_;
    bool loading_ = true;
    bool offline_ = false;
    bool cardAvailable_ = false;
    std::optional<QString> buying_;
    QList<PackCard*> cards_;
};

// One pack: its credits, the bonus chip, the price button (a spinner while it is being bought) and
// the "BEST DEAL" ribbon of a first purchase of "credits_100". The whole card buys.
class PackCard : public QWidget {
    Q_OBJECT
public:
    PackCard(const CreditProduct& product, const QString& price, QWidget* parent = nullptr);

    const CreditProduct& product() const { return product_; }
    bool showsRibbon() const { return ribbon_; }
    QString chipText() const;
    QString creditsText() const;
    void setBusy(bool busy);

Q_SIGNALS:
    void buy();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    CreditProduct product_;
    bool ribbon_ = false;
    QWidget* chip_ = nullptr;
    QWidget* number_ = nullptr;
    QWidget* button_ = nullptr;
    QWidget* spinner_ = nullptr;
};

}  // namespace zt
