/*
 * Shows the credit packs on sale and takes one purchase at a time from the click to its result.
 * The screen loads its products asynchronously, keeps the outcome in a few state fields and has
 * rebuild() turn them into a loading, offline, empty or list body. A pack raises buy, purchase()
 * sends it to card checkout or the in-app store, and setBuying() locks the packs meanwhile. Store
 * purchases finish through onPurchaseStatusChanged(), card purchases inside payByCard(). The
 * coroutines watch the screen through a QPointer, because it can be closed while they are
 * suspended.
 */
#include "features/profile/presentation/purchase_credits_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/ai_consent/ai_features_service.h"
#include "core/analytics/analytics.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/services/connectivity_service.h"
#include "core/services/credits_service.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "features/profile/presentation/checkout_waiting_dialog.h"
#include "features/profile/presentation/purchase_history_screen.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// The scale multiplies the label's own default point size, so 1.5 on a 10 pt font gives 15 pt. The
// colour goes in through followRole on the WindowText role rather than a style sheet.
QLabel* text(const QString& content, QWidget* parent, const QColor& colour, qreal scale = 1.0,
             bool bold = false, Qt::Alignment align = Qt::AlignCenter) {
    auto* label = new QLabel(content, parent);
    label->setWordWrap(true);
    label->setAlignment(align);
    followRole(label, QPalette::WindowText, colour);
    QFont f = label->font();
    f.setPointSizeF(f.pointSizeF() * scale);
    f.setBold(bold);
    label->setFont(f);
    return label;
}

// Equal stretches above and below keep the column in the vertical middle. The children may be
// created without a parent, since each is moved into the new box here.
QWidget* centred(QWidget* parent, std::initializer_list<QWidget*> children) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    column->addStretch(1);
    for (QWidget* child : children) {
        child->setParent(box);
        column->addWidget(child, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    return box;
}

// A card on the surface colour with a hairline.
void paintCard(QPainter& painter, const QRectF& box, const ZtTokens& tokens) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(tokens.colors.line, 1));
    painter.setBrush(tokens.colors.surface);
    // The half-pixel inset puts the middle of the 1 px pen on pixel centres: a 100 px wide box is
    // outlined from 0.5 to 99.5, so the strokes fill the first and last pixel columns instead of
    // smearing over two or being cut at the edge.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), tokens.borderRadius(16),
                            tokens.borderRadius(16));
}

// Note with an icon that rebuild() puts in the list in place of the packs when card checkout is
// unavailable.
class NoteCard : public QWidget {
public:
    NoteCard(Glyph glyph, const QString& note, QWidget* parent) : QWidget(parent) {
        setObjectName(u"credits-buy-on-phone"_s);
        const ZtTokens tokens = zt(parent);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 16, 16, 16);
        row->setSpacing(12);
        row->addWidget(new GlyphIcon(glyph, 28, tokens.colors.primary, this), 0, Qt::AlignTop);
        row->addWidget(text(note, this, tokens.colors.ink, 1.0, false, Qt::AlignLeft | Qt::AlignVCenter), 1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The tokens are read again on each paint, so the card background takes the theme in force
        // at that moment rather than the one at construction.
        paintCard(painter, QRectF(rect()), zt(this));
    }
};

}  // namespace

// Lays out icon, amount with optional bonus chip, and buy button in one row. The price arrives
// ready to display; the caller decides whether it is the store's or the listed one.
PackCard::PackCard(const CreditProduct& product, const QString& price, QWidget* parent)
    : QWidget(parent), product_(product) {
    setObjectName(u"credits-pack-"_s + product.productId);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // Decided once here, because both the right margin below and paintEvent() depend on it. A
    // change in eligibility therefore needs a new card, which rebuild() makes after the products
    // are reloaded.
    ribbon_ = product.productId == "credits_100"_L1 && product.firstPurchaseEligible;
    const ZtTokens tokens = zt(parent);
    const AppLocalizations& l10n = AppLocalizations::of(parent);

    auto* row = new QHBoxLayout(this);
    // Room for the ribbon across the top right corner.
    row->setContentsMargins(16, 18, ribbon_ ? 56 : 16, 18);
    row->setSpacing(12);
    row->addWidget(new GlyphIcon(Glyph::diamond, 28, tokens.colors.primary, this), 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    auto* amount = new QHBoxLayout;
    amount->setSpacing(6);
    // The number is formatted in the app's language rather than the system's, so 1200 reads 1,200
    // in English and 1.200 in German.
    QLabel* number = text(QLocale(l10n.localeName()).toString(PurchaseCreditsScreen::shownCredits(product)),
                          this, tokens.colors.ink, 1.5, true, Qt::AlignLeft | Qt::AlignBaseline);
    number->setObjectName(u"credits-pack-number"_s);
    number_ = number;
    amount->addWidget(number);
    amount->addWidget(followMadeText(
        text(l10n.credits(), this, tokens.colors.inkMuted, 1.0, false, Qt::AlignLeft | Qt::AlignBaseline),
        &AppLocalizations::credits));
    amount->addStretch(1);
    column->addLayout(amount);
    // Without a bonus no chip is created, and chipText() then answers with an empty string.
    if (product.bonusCredits > 0) {
        const QString chip = product.productId == "credits_100"_L1
                                 ? l10n.doubleBonusCredits(product.bonusCredits)
                                 : l10n.bonusCreditsLabel(product.bonusCredits);
        QLabel* chipLabel = bonusChip(chip, this);
        chipLabel->setObjectName(u"credits-pack-chip"_s);
        QFont small = chipLabel->font();
        small.setPointSizeF(small.pointSizeF() * 0.9);
        chipLabel->setFont(small);
        chip_ = chipLabel;
        column->addWidget(chipLabel, 0, Qt::AlignLeft);
    }
    row->addLayout(column, 1);
    auto* button = new QPushButton(price, this);
    button->setObjectName(u"credits-pack-buy"_s);
    button->setProperty(ZtStyle::kButtonKind, u"filled"_s);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumWidth(96);
    // The button forwards to the same signal that a click elsewhere on the card raises in
    // mouseReleaseEvent(), so the screen has a single signal to connect to.
    connect(button, &QPushButton::clicked, this, &PackCard::buy);
    button_ = button;
    row->addWidget(button, 0, Qt::AlignVCenter);
    auto* spinner = new ProgressSpinner(20, 2, tokens.colors.primary, this);
    spinner->setObjectName(u"credits-pack-spinner"_s);
    // Starts hidden and shares the row with the button; setBusy() shows one of the two at a time.
    spinner->hide();
    spinner_ = spinner;
    row->addWidget(spinner, 0, Qt::AlignVCenter);
}

QString PackCard::chipText() const {
    // qobject_cast turns a null pointer into null, so a card with no chip needs no check of its
    // own.
    auto* label = qobject_cast<QLabel*>(chip_);
    return label ? label->text() : QString();
}

QString PackCard::creditsText() const {
    // The static cast relies on the constructor, which sets number_ to a QLabel for every card.
    return static_cast<QLabel*>(number_)->text();
}

void PackCard::setBusy(bool busy) {
    button_->setVisible(!busy);
    spinner_->setVisible(busy);
}

// Paints the card, then the ribbon on top when there is one. Child widgets are drawn after this,
// which is why the constructor reserves a wider right margin for the ribbon.
void PackCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const ZtTokens tokens = zt(this);
    paintCard(painter, QRectF(rect()), tokens);
    if (!ribbon_) {
        return;
    }
    // The ribbon across the top right corner.
    const QString label = AppLocalizations::of(this).bestDeal();
    QFont f = font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 0.75);
    painter.setFont(f);
    const QFontMetrics metrics(f);
    const qreal band = metrics.height() + 4;
    const qreal inset = 34;  // the strip's centre from the corner, along both edges
    // A 45 degree line whose centre is 34 from both edges meets them 68 from the corner, so it is
    // 68 * 1.4142, about 96.2, long. The strip's inner side is longer by half the band at each
    // end, hence the added band: with a band of 20 the reach is about 116.2.
    const qreal reach = 2 * inset * 1.4142 + band;
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), tokens.borderRadius(16), tokens.borderRadius(16));
    // The clip uses the same radius as the card, so the strip ends follow the rounded corner. It
    // has to be set before the translate and rotate, while the path is still in widget
    // coordinates.
    painter.setClipPath(clip);
    painter.translate(width() - inset, inset);
    painter.rotate(45);
    // After the translate and rotate the origin is the middle of the ribbon, so the strip is laid
    // out symmetrically around zero and the label is centred in it.
    const QRectF strip(-reach / 2.0, -band / 2.0, reach, band);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tokens.colors.warning);
    painter.drawRect(strip);
    painter.setPen(tokens.onWarning());
    painter.drawText(strip, Qt::AlignCenter, label);
    painter.restore();
}

// The release must land inside the card, so pressing and then dragging off it cancels the click.
// While a purchase runs, setBuying() has the cards disabled and nothing is raised.
void PackCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && isEnabled()) {
        Q_EMIT buy();
    }
    QWidget::mouseReleaseEvent(event);
}

void PackCard::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        update();
    }
}

// With a bonus the base amount is shown, because the chip states the bonus separately: base 100
// and bonus 20 show 100 plus a chip for 20. Without a bonus the total is shown.
qint64 PurchaseCreditsScreen::shownCredits(const CreditProduct& product) {
    return product.bonusCredits < 1 ? product.totalCredits : product.baseCredits;
}

// services.credits must be set, as it is dereferenced here; iap and connectivity may be null and
// are checked before use. The frame has to exist before rebuild(), which hands it a body.
PurchaseCreditsScreen::PurchaseCreditsScreen(CreditsScreenServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setObjectName(u"purchase-credits-screen"_s);
    Analytics::screen(AppScreen::buyCredits);
    cardCheckout_ = std::make_unique<CardCheckout>(*services_.credits, services_.launcher, services_.clock);
    // A screen built without a parent looks up its texts from itself instead.
    const AppLocalizations& l10n = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    frame_ = followMadeText(new CreditsPageFrame(l10n.getCredits(), this), &AppLocalizations::getCredits);
    column->addWidget(frame_);
    QToolButton* history = frame_->addAction(Glyph::history, l10n.purchaseHistory(), [this] {
        async::detach(PurchaseHistoryScreen::open(this, *services_.credits), u"PurchaseHistory"_s);
    });
    followToolTip(history, &AppLocalizations::purchaseHistory);
    followAccessibleName(history, &AppLocalizations::purchaseHistory);
    if (services_.iap) {
        connect(services_.iap, &IapService::statusChanged, this,
                &PurchaseCreditsScreen::onPurchaseStatusChanged);
    }
    // The first body is in place before loading starts. loadProducts() runs at once up to its
    // first wait, and when offline it calls rebuild() again before the constructor returns.
    rebuild();
    async::detach(loadProducts(), u"CreditPacks"_s);
}

PurchaseCreditsScreen::~PurchaseCreditsScreen() = default;

// Pushes the screen as a route and completes when the push result arrives. Without a navigator
// around the context it finishes at once and shows nothing.
QCoro::Task<void> PurchaseCreditsScreen::open(QWidget* context) {
    Navigator* navigator = Navigator::of(context);
    if (!navigator) {
        co_return;
    }
    CreditsScreenServices services = CreditsScreenServices::fromLocator();
    // Built in the context so that it reads the context's catalogue and theme from the start.
    QPointer<QWidget> parent(context);
    // The route builder holds the context weakly: if it is destroyed before the page is built, the
    // constructor receives a null parent, which it handles.
    async::SharedResult<QVariant> left = navigator->push(std::make_unique<PageRoute>(
        RouteSettings{u"purchase_credits"_s, {}},
        [services, parent] { return new PurchaseCreditsScreen(services, parent.data()); }));
    co_await left;
}

// Reduces the locale to its bare language code for the checkout: pt_BR gives pt, and de, which
// QLocale completes to de_DE, gives de.
QString PurchaseCreditsScreen::language() const {
    return QLocale(AppLocalizations::of(this).localeName()).name().section(u'_', 0, 0);
}

// Fetches the packs and the availability of card checkout, then rebuilds. It does not set loading_
// back to true, so on a reload after a purchase the old list stays up until the answers are in.
QCoro::Task<void> PurchaseCreditsScreen::loadProducts() {
    QPointer<PurchaseCreditsScreen> self(this);
    // A missing connectivity service counts as online. On a reload while offline, products_ keeps
    // its old value but the offline body replaces the list.
    if (services_.connectivity && !services_.connectivity->online()) {
        offline_ = true;
        loading_ = false;
        rebuild();
        co_return;
    }
    CreditsService& credits = *services_.credits;
    // Both tasks are created before either is awaited, and QCoro tasks start when called, so the
    // two requests overlap instead of running one after the other.
    QCoro::Task<bool> available = credits.checkoutAvailable();
    QCoro::Task<QList<CreditProduct>> products = credits.getProducts();
    const bool card = co_await available;
    const QList<CreditProduct> packs = co_await products;
    // The answers are held in locals until this check, so no member is touched if the screen was
    // destroyed during either wait.
    if (!self) {
        co_return;
    }
    offline_ = false;
    products_ = packs;
    cardAvailable_ = card;
    loading_ = false;
    rebuild();
}

// An empty value means no purchase is running. Otherwise every pack is disabled and the one being
// bought swaps its button for the spinner. The argument is taken by value, which lets rebuild()
// pass buying_ itself.
void PurchaseCreditsScreen::setBuying(std::optional<QString> productId) {
    buying_ = std::move(productId);
    for (PackCard* card : cards_) {
        card->setEnabled(!buying_);
        card->setBusy(buying_ && *buying_ == card->product().productId);
    }
}

void PurchaseCreditsScreen::purchase(const CreditProduct& product) {
    // Both routes below call setBuying() before their first wait, so a second click already finds
    // buying_ set and is dropped.
    if (buying_) {
        return;
    }
    if (cardAvailable_) {
        async::detach(payByCard(product), u"CardCheckout"_s);
        return;
    }
    async::detach(buyInStore(product), u"StorePurchase"_s);
}

// Runs one card purchase from opening the checkout to reporting its result. The product is taken
// by value because the coroutine outlives the click, and a rebuild may meanwhile remove the card
// and the connection holding the original.
QCoro::Task<void> PurchaseCreditsScreen::payByCard(CreditProduct product) {
    // Reserved before the first co_await, so it still runs inside the handling of the user's
    // click.
    const CheckoutTab tab = cardCheckout_->reserveTab();
    QPointer<PurchaseCreditsScreen> self(this);
    setBuying(product.productId);
    Analytics::purchaseStarted(product.productId);
    const std::optional<CheckoutStart> start =
        co_await cardCheckout_->open(tab, language(), product.productId);
    if (!self) {
        co_return;
    }
    // No checkout was started, so the packs are released and the user can try again straight away.
    if (!start) {
        setBuying(std::nullopt);
        Analytics::purchaseFailed(product.productId, u"checkout_not_started"_s);
        showTopErrorSnackBar(this, AppLocalizations::of(this).purchaseFailedPleaseTryAgain());
        co_return;
    }
    // buying_ stays set while the dialog waits, which keeps the packs locked until the checkout
    // has an outcome.
    const std::optional<CheckoutState> state =
        co_await CheckoutWaitingDialog::show(this, *cardCheckout_, start->sessionId);
    if (!self) {
        co_return;
    }
    setBuying(std::nullopt);
    // The wait ended without a state, so there is no outcome to report; the packs are already
    // released.
    if (!state) {
        co_return;
    }
    if (state->status == CheckoutStatus::paid && state->result) {
        Analytics::creditsEarned(CreditSource::purchase, state->result->creditsAdded);
        showPurchaseSuccessDialog(this, *state->result);
        // Fetches the packs again, so that first-purchase eligibility and bonuses match what the
        // service reports after the purchase.
        async::detach(loadProducts(), u"CreditPacks"_s);
    } else if (state->status == CheckoutStatus::paid) {
        // Paid, but the purchase could not be read: the balance has been read afresh; the user is
        // told the payment went through rather than left to pay again.
        showTopErrorSnackBar(this, AppLocalizations::of(this).checkoutPaidUnreadable());
        async::detach(loadProducts(), u"CreditPacks"_s);
    } else if (state->status == CheckoutStatus::expired) {
        showTopErrorSnackBar(this, AppLocalizations::of(this).checkoutExpired());
    }
}

// Starts a purchase through the in-app store. It reports only problems met before the start; the
// outcome arrives later in onPurchaseStatusChanged().
QCoro::Task<void> PurchaseCreditsScreen::buyInStore(CreditProduct product) {
    QPointer<PurchaseCreditsScreen> self(this);
    IapService* iap = services_.iap;
    setBuying(product.productId);
    if (iap) {
        async::SharedResult<void> ready = iap->ready();
        co_await ready;
    }
    if (!self) {
        co_return;
    }
    // Covers a missing store service, an unavailable store and a product the store does not list;
    // all three release the packs with the same message.
    if (!iap || !iap->isAvailable() || !iap->getStoreProduct(product.productId)) {
        setBuying(std::nullopt);
        showTopErrorSnackBar(this, AppLocalizations::of(this).purchaseFailedPleaseTryAgain());
        co_return;
    }
    // The store builds pass the signed-in user's id here; the desktop never gets this far.
    const bool started = co_await iap->buyProduct(product.productId, QString());
    // After a successful start buying_ is left set on purpose: the status signal clears it when
    // the purchase ends.
    if (self && !started) {
        setBuying(std::nullopt);
    }
}

// Connected only when services_.iap is set, so the pointer can be used here without a check. The
// signal may also concern a purchase that this screen is not currently tracking.
void PurchaseCreditsScreen::onPurchaseStatusChanged(PurchaseStatus status) {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    switch (status) {
        case PurchaseStatus::idle:
            setBuying(std::nullopt);
            break;
        case PurchaseStatus::purchasing:
        case PurchaseStatus::verifying:
            // The purchase is still under way, so the packs stay locked.
            break;
        case PurchaseStatus::adding:
            // Releases the packs before the credits have arrived. A success that follows finds
            // buying_ empty and so reloads the packs without a dialog.
            setBuying(std::nullopt);
            showTopInfoSnackBar(this, l10n.purchaseAddingCredits());
            break;
        case PurchaseStatus::success: {
            // Must be read before setBuying() clears it. It separates a purchase the user is
            // waiting for, which gets a dialog or message, from one that merely refreshes the
            // packs.
            const bool wasBuying = buying_.has_value();
            setBuying(std::nullopt);
            if (wasBuying) {
                if (services_.iap->lastResult()) {
                    showPurchaseSuccessDialog(this, *services_.iap->lastResult());
                } else {
                    showTopSuccessSnackBar(this, l10n.creditsAdded());
                }
            }
            async::detach(loadProducts(), u"CreditPacks"_s);
            break;
        }
        case PurchaseStatus::error:
            setBuying(std::nullopt);
            showTopErrorSnackBar(this, services_.iap->lastProblem() == PurchaseProblem::notConfirmed
                                           ? l10n.purchaseNotConfirmed()
                                           : l10n.purchaseFailed());
            break;
    }
}

// Builds a new body from the state fields, checked in the order loading, offline, no products,
// list. Call it after changing any of them, since nothing else updates the body.
void PurchaseCreditsScreen::rebuild() {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    const ZtTokens tokens = zt(this);
    // Emptied first so that setBuying() reaches only the cards of the new body, also when that
    // body has none.
    cards_.clear();
    QWidget* body = nullptr;
    if (loading_) {
        body = centred(this, {new ProgressSpinner(32, 3, tokens.colors.primary)});
        body->setObjectName(u"credits-loading"_s);
    } else if (offline_) {
        body = centred(
            this,
            {new GlyphIcon(Glyph::wifiOff, 48, tokens.colors.inkMuted),
             followMadeText(text(l10n.noInternetConnectionPleaseCheck(), nullptr, tokens.colors.inkMuted),
                            &AppLocalizations::noInternetConnectionPleaseCheck)});
        body->setObjectName(u"credits-offline"_s);
    } else if (!products_ || products_->isEmpty()) {
        body =
            centred(this, {followMadeText(text(l10n.unableToLoadProducts(), nullptr, tokens.colors.inkMuted),
                                          &AppLocalizations::unableToLoadProducts)});
        body->setObjectName(u"credits-no-products"_s);
    } else {
        auto* scroll = new QScrollArea(this);
        scroll->setObjectName(u"credits-list"_s);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* list = new QWidget(scroll);
        list->setAutoFillBackground(false);
        // Neither the list nor the viewport fills its background, so the page behind shows
        // through.
        scroll->viewport()->setAutoFillBackground(false);
        auto* column = new QVBoxLayout(list);
        column->setContentsMargins(16, 16, 16, 24);
        column->setSpacing(12);
        column->addWidget(new GlyphIcon(Glyph::diamondOutline, 48, tokens.colors.primary, list), 0,
                          Qt::AlignHCenter);
        column->addWidget(followMadeText(text(l10n.creditsHeading(), list, tokens.colors.ink, 1.5, true),
                                         &AppLocalizations::creditsHeading));
        column->addWidget(followText(text(QString(), list, tokens.colors.inkMuted),
                                     [on = aiFeaturesOn()](const AppLocalizations& t) {
                                         return on ? t.powerYourRoleplay() : t.powerYourRoleplayNoAi();
                                     }));
        column->addSpacing(8);
        if (cardAvailable_) {
            for (const CreditProduct& product : *products_) {
                // The store's own price wins when it lists the product; otherwise the service's
                // dollar price is used, so 4.99 shows as $4.99.
                std::optional<StoreProduct> store =
                    services_.iap ? services_.iap->getStoreProduct(product.productId) : std::nullopt;
                auto* card = new PackCard(product, store ? store->price : u"$"_s + product.priceUsd, list);
                // The product is captured by copy, because the loop variable refers into
                // products_, which loadProducts() replaces.
                connect(card, &PackCard::buy, this, [this, product] { purchase(product); });
                cards_.append(card);
                column->addWidget(card);
            }
            column->addWidget(
                followMadeText(text(l10n.checkoutPricesNote(), list, tokens.colors.inkMuted, 0.85),
                               &AppLocalizations::checkoutPricesNote));
        } else {
            column->addWidget(followMadeText(new NoteCard(Glyph::phone, l10n.creditsBuyOnPhone(), list),
                                             &AppLocalizations::creditsBuyOnPhone));
        }
        auto* history = followText(new QPushButton(glyphIcon(Glyph::history, tokens.colors.primary, 18),
                                                   l10n.viewTransactionHistory(), list),
                                   &AppLocalizations::viewTransactionHistory);
        // Text and icon follow separately: followText handles the language, this call the theme
        // colour of the icon.
        setThemedIcon(history, Glyph::history, &ThemeColors::primary, 18);
        history->setObjectName(u"credits-view-history"_s);
        history->setProperty(ZtStyle::kButtonKind, u"text"_s);
        history->setCursor(Qt::PointingHandCursor);
        connect(history, &QPushButton::clicked, this, [this] {
            async::detach(PurchaseHistoryScreen::open(this, *services_.credits), u"PurchaseHistory"_s);
        });
        column->addWidget(history, 0, Qt::AlignHCenter);
        column->addStretch(1);
        scroll->setWidget(list);
        body = scroll;
    }
    frame_->setBody(body);
    // New cards start enabled and without a spinner. If a reload finishes while a purchase is
    // running, this locks them again and puts the spinner back on the right pack.
    setBuying(buying_);
}

}  // namespace zt
