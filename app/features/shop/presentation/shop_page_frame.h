#pragma once
// The frame of every shop page: an app bar with a back button, the title "Shop" and the balance
// button, a body no wider than 1040, and cosmetic effects forced on for the whole page. The frame
// also keeps the page's scroll positions by key for as long as its route lives, so lists that are
// rebuilt (a new listing) or leave and come back return to where the reader left them.
//
//     auto* frame = new ShopPageFrame(parent);
//     frame->setBody(body);
//     ShopPageFrame::remember(scrollArea->verticalScrollBar(), u"shop-home"_s, scrollArea);

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QPushButton;
class QScrollBar;
class QVBoxLayout;

namespace zt {

class ShopPageFrame : public QWidget {
    Q_OBJECT

public:
    static constexpr double kMaxContentWidth = 1040;

    explicit ShopPageFrame(QWidget* parent = nullptr, const QString& title = {});

    // The frame owns `body`, shown below the bar and capped at 1040 wide.
    void setBody(QWidget* body);
    QWidget* body() const { return body_; }
    QWidget* appBar() const { return bar_; }

    // The kept positions: key → value.
    const QHash<QString, int>& places() const { return places_; }
    // Keeps `bar`'s position under `key` in the nearest frame above `within`, restoring it as soon
    // as the bar's range allows. `within` gets the key as its object name.
    static void remember(QScrollBar* bar, const QString& key, QWidget* within);

private:
    QWidget* bar_;
    QVBoxLayout* column_;
    QPointer<QWidget> body_;
    QPointer<QWidget> box_;
    QHash<QString, int> places_;
};

// Pushes the page `build` makes for the widget it was opened from (null once that is gone) as the
// route `routeName` on the navigator of `context`; settles when the page is left, at once without a
// navigator.
QCoro::Task<void> pushShopPage(QWidget* context, QString routeName, std::function<QWidget*(QWidget*)> build);

// A page's one purchase: `setBusy(true)` before `buy` starts, `setBusy(false)` once it ends, also when
// it fails (the failure goes on); neither once `page` is gone.
QCoro::Task<void> runShopPurchase(QWidget* page, std::function<void(bool busy)> setBusy,
                                  std::function<QCoro::Task<bool>()> buy);

// The page's filled buy button: the diamond and `text`, or a spinner ("shop-buy-progress") in place
// of the diamond and disabled while a purchase runs.
QPushButton* shopBuyButton(const QString& text, bool busy, QWidget* parent);
// The filled, disabled button saying what is owned already.
QPushButton* shopOwnedButton(const QString& text, QWidget* parent);

}  // namespace zt
