/*
 * Lets the user choose a number of packs, buy them and get the outcome back, and draws the card
 * that shows how full one kind of slot is. show() opens the sheet with a shared outcome, which
 * finish() fills before it closes the route. rebuild() derives texts and buttons from the report,
 * pack count, balance and busy flag, so it has to run after they change. purchase() checks the
 * balance, calls the paywall on a shortfall, sends the request, then closes, reloads through
 * priceChanged() or reports the failure. Coroutines watch the sheet through a QPointer, since it
 * may go while they wait.
 */
#include "core/purchases/slot_purchase_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/navigation/overlays.h"
#include "core/navigation/route.h"
#include "core/services/credits_service.h"
#include "core/theme/theme_scope.h"
#include "core/theme/toolkit_theme.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/repeat_stepper_button.h"
#include "core/widgets/rounded_panel.h"
#include "core/widgets/theme_follow.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// The sheet's accent: the theme's tertiary colour, secondary for a theme without one.
QColor tertiaryOf(const QWidget* widget) {
    const auto theme = ThemeScope::of(widget);
    if (theme && theme->scheme.tertiary.isValid()) {
        return theme->scheme.tertiary;
    }
    return zt(widget).colors.secondary;
}

QColor onTertiaryOf(const QWidget* widget) {
    const auto theme = ThemeScope::of(widget);
    // Tests tertiary as well as onTertiary: without a tertiary colour, tertiaryOf() falls back to
    // secondary, and the text on it then has to be onSecondary, even if the theme sets onTertiary.
    if (theme && theme->scheme.tertiary.isValid() && theme->scheme.onTertiary.isValid()) {
        return theme->scheme.onTertiary;
    }
    return zt(widget).colors.onSecondary;
}

// The panel behind the numbers: the theme's highest surface container.
QColor highestContainerOf(const QWidget* widget) {
    const auto theme = ThemeScope::of(widget);
    if (theme && theme->scheme.surfaceContainerHighest.isValid()) {
        return theme->scheme.surfaceContainerHighest;
    }
    return zt(widget).colors.surfaceMuted;
}

void setInk(QWidget* widget, const QColor& colour) {
    // QLabel draws its text with WindowText and a push button with ButtonText, so setting both
    // roles makes the helper fit either.
    followRole(widget, QPalette::WindowText, colour);
    followRole(widget, QPalette::ButtonText, colour);
}

// Expects a font sized in points, because pointSizeF() is -1 for one sized in pixels. A weight of
// 0 or less keeps the font's own weight.
QFont scaled(QFont font, qreal factor, int weight = -1) {
    font.setPointSizeF(font.pointSizeF() * factor);
    if (weight > 0) {
        font.setWeight(QFont::Weight(weight));
    }
    return font;
}

// A small muted icon, a gap of 8 and the text, top-aligned.
QWidget* noteLine(Glyph glyph, QLabel*& text, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const QColor muted = zt(parent).colors.inkMuted;
    layout->addWidget(new GlyphIcon(glyph, 16, muted, row), 0, Qt::AlignTop);
    // Handed back through the reference: the row owns the label, and the caller gives it its
    // words, once for the note on permanence and from rebuild() for the balance.
    text = new QLabel(row);
    text->setWordWrap(true);
    text->setFont(scaled(text->font(), 0.9));
    setInk(text, muted);
    layout->addWidget(text, 1);
    return row;
}

QLabel* countLabel(const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(scaled(label->font(), 2.0, QFont::Bold));
    setInk(label, colour);
    return label;
}

QWidget* countColumn(QLabel* number, const QString& caption, QWidget* parent) {
    auto* column = new QWidget(parent);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // Adding the number to this layout makes the column its parent, although countLabel() created
    // it under the panel.
    layout->addWidget(number);
    auto* label = new QLabel(caption, column);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(scaled(label->font(), 0.85));
    setInk(label, zt(parent).colors.inkMuted);
    layout->addWidget(label);
    return column;
}

}  // namespace

// Either service may be missing. A null credits pointer and an empty paywall are valid values,
// which the constructor and purchase() test before use.
SlotSheetServices SlotSheetServices::fromLocator() {
    SlotSheetServices services;
    services.credits = locator::find<CreditsService>();
    if (const PaywallEntry* paywall = locator::find<PaywallEntry>()) {
        services.paywall = paywall->show;
    }
    return services;
}

// The report starts from inputs_.info and not from the parameter, which has been moved from by
// then. This relies on inputs_ being declared before report_, since members are initialised in the
// order of their declaration.
SlotPurchaseSheet::SlotPurchaseSheet(SlotSheetInputs inputs, SlotSheetServices services, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)), services_(std::move(services)), report_(inputs_.info) {
    setObjectName(u"slot-purchase-sheet"_s);
    const AppLocalizations& texts = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    const ZtTokens tokens = zt(parent ? parent : this);
    const QWidget* context = parent ? parent : this;
    const QColor accent = tertiaryOf(context);
    const QColor onAccent = onTertiaryOf(context);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 8, 24, 16);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new GlyphIcon(inputs_.icon, 28, accent, this));
    title_ = new QLabel(this);
    title_->setObjectName(u"slots-sheet-title"_s);
    title_->setWordWrap(true);
    title_->setFont(scaled(title_->font(), 1.35, QFont::DemiBold));
    header->addWidget(title_, 1);
    column->addLayout(header);

    body_ = new QLabel(this);
    body_->setObjectName(u"slots-sheet-body"_s);
    body_->setWordWrap(true);
    column->addWidget(body_);

    auto* panel = new RoundedPanel(12, this);
    panel->setFill(highestContainerOf(context));
    auto* inside = new QVBoxLayout(panel);
    inside->setContentsMargins(16, 16, 16, 16);
    inside->setSpacing(12);
    auto* counts = new QHBoxLayout;
    counts->setSpacing(20);
    counts->addStretch(1);
    now_ = countLabel(tokens.colors.inkMuted, panel);
    now_->setObjectName(u"slots-sheet-now"_s);
    counts->addWidget(countColumn(now_, texts.chatSeatsSheetNow(), panel));
    counts->addWidget(new GlyphIcon(Glyph::arrowForward, 24, tokens.colors.inkMuted, panel), 0,
                      Qt::AlignVCenter);
    after_ = countLabel(tokens.colors.primary, panel);
    after_->setObjectName(u"slots-sheet-after"_s);
    counts->addWidget(countColumn(after_, texts.chatSeatsSheetAfter(), panel));
    counts->addStretch(1);
    inside->addLayout(counts);

    stepper_ = new QWidget(panel);
    stepper_->setObjectName(u"slots-stepper"_s);
    auto* steps = new QHBoxLayout(stepper_);
    steps->setContentsMargins(0, 0, 0, 0);
    steps->addStretch(1);
    // Both stepper buttons start without a handler. rebuild() sets or clears it, depending on the
    // pack count and on whether a purchase is running.
    fewer_ = followMadeText(new RepeatStepperButton(Glyph::remove, texts.slotsSheetFewer(), {}, stepper_),
                            &AppLocalizations::slotsSheetFewer);
    fewer_->setObjectName(u"slots-fewer"_s);
    steps->addWidget(fewer_);
    addedLabel_ = new QLabel(stepper_);
    addedLabel_->setObjectName(u"slots-sheet-added"_s);
    // The fixed width keeps the two buttons in place while the text grows, for example from "+5"
    // to "+10".
    addedLabel_->setFixedWidth(72);
    addedLabel_->setAlignment(Qt::AlignCenter);
    addedLabel_->setFont(scaled(addedLabel_->font(), 1.15, QFont::DemiBold));
    steps->addWidget(addedLabel_);
    more_ = followMadeText(new RepeatStepperButton(Glyph::add, texts.slotsSheetMore(), {}, stepper_),
                           &AppLocalizations::slotsSheetMore);
    more_->setObjectName(u"slots-more"_s);
    steps->addWidget(more_);
    steps->addStretch(1);
    inside->addWidget(stepper_);
    column->addWidget(panel);

    QLabel* permanent = nullptr;
    column->addWidget(noteLine(Glyph::allInclusive, permanent, this));
    followText(permanent, &AppLocalizations::slotsSheetPermanent);
    balanceRow_ = noteLine(Glyph::diamondOutline, balanceText_, this);
    balanceRow_->setObjectName(u"slots-sheet-balance"_s);
    column->addWidget(balanceRow_);

    confirm_ = new QPushButton(this);
    confirm_->setObjectName(u"slots-confirm"_s);
    confirm_->setProperty(ZtStyle::kButtonKind, u"filled"_s);
    confirm_->setMinimumHeight(48);
    confirm_->setCursor(Qt::PointingHandCursor);
    followRole(confirm_, QPalette::Button, accent);
    followRole(confirm_, QPalette::ButtonText, onAccent);
    // The spinner lies inside the button, centred by a stretch on either side. rebuild() empties
    // the button's text and icon while the spinner shows, so they do not overlap.
    auto* inner = new QHBoxLayout(confirm_);
    inner->setContentsMargins(16, 0, 16, 0);
    spinner_ = new ProgressSpinner(16, 2, onAccent, confirm_);
    spinner_->hide();
    inner->addStretch(1);
    inner->addWidget(spinner_);
    inner->addStretch(1);
    connect(confirm_, &QPushButton::clicked, this, &SlotPurchaseSheet::confirm);
    column->addWidget(confirm_);

    cancel_ = new QPushButton(this);
    followText(cancel_, &AppLocalizations::cancel);
    cancel_->setObjectName(u"slots-cancel"_s);
    cancel_->setProperty(ZtStyle::kButtonKind, u"text"_s);
    cancel_->setCursor(Qt::PointingHandCursor);
    connect(cancel_, &QPushButton::clicked, this, [this] { finish(std::nullopt); });
    column->addWidget(cancel_, 0, Qt::AlignHCenter);

    // The balance the service already holds is shown first and replaced once a fresh one arrives.
    // A QCoro task starts running at once, so fetchBalance() may reach rebuild() before it returns
    // here; the widgets that rebuild() touches must therefore exist before this point.
    if (services_.credits) {
        balance_ = services_.credits->balance();
        async::detach(fetchBalance(), u"SlotSheet"_s);
    }
    rebuild();
    // The words made from the state are made again in a new language.
    followLanguageChanges(
        this, [this] { rebuild(); }, "sheet");
}

SlotPurchaseSheet::~SlotPurchaseSheet() = default;

QCoro::Task<std::optional<SlotPurchaseResult>> SlotPurchaseSheet::show(QWidget* context,
                                                                       SlotSheetInputs inputs,
                                                                       SlotSheetServices services) {
    // Becomes null if the widget is deleted before the sheet is built, where a plain pointer would
    // dangle.
    QPointer<QWidget> parent(context);
    QCoro::Task<std::optional<SlotPurchaseResult>> shown =
        showOutcomeSheet<std::optional<SlotPurchaseResult>>(
            context, u"slot-purchase"_s,
            [inputs = std::move(inputs), services = std::move(services),
             parent](std::shared_ptr<std::optional<SlotPurchaseResult>> outcome) mutable {
                // The inputs and services are moved out of the closure, so this builder can make
                // one sheet only.
                auto* sheet = new SlotPurchaseSheet(std::move(inputs), std::move(services), parent);
                // The sheet and the code awaiting it share this object. It has to be set before
                // finish() can run, or the result would have nowhere to go.
                sheet->outcome_ = std::move(outcome);
                return sheet;
            });
    std::optional<SlotPurchaseResult> result = co_await std::move(shown);
    co_return result;
}

// With 10 packs allowed per purchase and 3 left, the answer is 3. The early 0 also covers a report
// whose limit has reached max while packs_left is still positive.
int SlotPurchaseSheet::mostPacks() const {
    if (report_.isAtMax()) {
        return 0;
    }
    return std::min(inputs_.packsPerPurchase, report_.packsLeftCount());
}

void SlotPurchaseSheet::fewer() {
    // The same conditions under which rebuild() removes the button's handler. They are tested
    // again because fewer() and more() are public and can be called without the button.
    if (busy_ || packs_ <= 1) {
        return;
    }
    packs_ = std::max(packs_ - 1, 1);
    rebuild();
}

void SlotPurchaseSheet::more() {
    if (busy_ || packs_ >= mostPacks()) {
        return;
    }
    packs_ = std::min(packs_ + 1, mostPacks());
    rebuild();
}

void SlotPurchaseSheet::confirm() {
    if (busy_) {
        return;
    }
    // A click handler cannot wait, so the task runs detached. The false marks a first try, which
    // may still be repeated once after the paywall.
    async::detach(purchase(false), u"SlotSheet"_s);
}

bool SlotPurchaseSheet::gone() const {
    return closed_;
}

// While busy, the route cannot be dismissed. A path that sets this to true has to end in
// setBusy(false) or in finish(), which makes the route dismissible again; otherwise the sheet
// would stay locked.
void SlotPurchaseSheet::setBusy(bool busy) {
    busy_ = busy;
    if (Route* route = Route::of(this)) {
        route->setDismissible(!busy);
    }
    rebuild();
}

// Does nothing once closed, and ignores a close without a result while busy, so a caller that
// wants to give up has to clear busy_ first. A call with a result passes even while busy.
void SlotPurchaseSheet::finish(std::optional<SlotPurchaseResult> result) {
    if (closed_) {
        return;
    }
    if (busy_ && !result) {
        return;  // Cancel is off while a purchase runs
    }
    // Written before the route closes, so that the value is in place when the code waiting in
    // show() goes on. It is null for a sheet constructed directly and not through show().
    if (outcome_) {
        *outcome_ = result;
    }
    if (Route* route = Route::of(this)) {
        // setBusy(true) may have locked the route, and callers clear busy_ directly without
        // unlocking it, so that is done here before closing.
        route->setDismissible(true);
    }
    // The sheet counts as closed only if the route really closed. After a refused close, finish()
    // can be called again.
    if (closeRoute(this, result.has_value())) {
        closed_ = true;
    }
}

// Requires services_.credits to be set. A failed read is swallowed and leaves the earlier balance
// on show, since purchase() asks again before it spends anything.
QCoro::Task<void> SlotPurchaseSheet::fetchBalance() {
    QPointer<SlotPurchaseSheet> self(this);
    CreditsService* credits = services_.credits;
    try {
        const qint64 fresh = co_await credits->getBalance();
        if (self && !self->gone()) {
            self->balance_ = fresh;
            self->rebuild();
        }
    } catch (...) {
    }
}

QCoro::Task<void> SlotPurchaseSheet::purchase(bool isRetry) {
    QPointer<SlotPurchaseSheet> self(this);
    if (busy_) {
        co_return;
    }
    // Packs, added slots and price are taken together before the first wait, so the request stays
    // consistent even if the stepper is moved meanwhile. The `this->` is needed because the new
    // local already hides the method of the same name in its own initialiser.
    const int packs = packs_;
    const int added = this->added();
    const std::optional<int> price = this->cost();
    if (!price) {
        showTopErrorSnackBar(this, AppLocalizations::of(this).slotsAddFailed());
        co_return;
    }
    const int cost = *price;
    // Copied into the coroutine because the sheet, and services_ with it, may be gone after a
    // wait.
    CreditsService* credits = services_.credits;
    const SlotPaywall paywall = services_.paywall;
    qint64 balance = balance_.value_or(0);
    if (credits) {
        try {
            // If this read fails, the balance last shown is used, or 0 when none is known. With 0,
            // a price above 0 leads to the paywall.
            balance = co_await credits->getBalance();
        } catch (...) {
        }
    }
    if (!self || self->gone()) {
        co_return;
    }
    // Without a credits service there is nothing to compare, so the request is sent and the
    // service decides. A balance equal to the cost is enough.
    if (credits && balance < cost) {
        if (!paywall) {
            co_return;
        }
        const bool enough = co_await paywall(this, cost);
        if (!enough || !self || self->gone()) {
            co_return;
        }
    }
    self->setBusy(true);
    // The local copy keeps the callable alive until the wait ends. A lambda coroutine reads its
    // captures from its closure, which would be destroyed along with the sheet's inputs_.
    const SlotPurchase buy = self->inputs_.buy;
    std::optional<SlotPurchaseResult> bought;
    std::optional<SlotErrorKind> refused;
    // Leaves one of three states: bought is set, refused holds the kind of a SlotException, or
    // both are empty after some other failure. An empty refused equals no kind, so that last case
    // falls through to the general error message.
    try {
        bought = co_await buy(cost, packs);
    } catch (const SlotException& e) {
        refused = e.kind();
    } catch (...) {
    }
    if (!self || self->gone()) {
        co_return;
    }
    const AppLocalizations& texts = AppLocalizations::of(self.data());
    if (bought) {
        if (credits) {
            // The balance from before the purchase is out of date. It is cleared and read again in
            // a detached task, so closing the sheet does not wait for it.
            credits->setBalance(std::nullopt);
            async::detach(credits->getBalance(), u"SlotSheet"_s);
        }
        SlotPurchaseResult result = *bought;
        // Lets the caller compare what was asked for with what was added: three packs of 5 with
        // enough room give requested = 15. For a single pack it stays empty.
        result.requested = packs > 1 ? std::optional<int>(added) : std::nullopt;
        // Set directly, since setBusy(false) would rebuild the sheet and turn its buttons on again
        // just before it closes.
        self->busy_ = false;
        self->finish(result);
        co_return;
    }
    if (refused == SlotErrorKind::conflict) {
        // Still busy here, so the controls stay off during the reload. priceChanged() clears the
        // flag on its own paths.
        co_await self->priceChanged();
        co_return;
    }
    // Has to come before the retry below, because purchase() returns at once while busy_ is set.
    self->setBusy(false);
    // Reached when the service refuses although the balance seemed enough or could not be checked.
    // isRetry limits this to one round: a second refusal for credits ends in the error message.
    if (refused == SlotErrorKind::insufficientCredits && !isRetry && paywall) {
        const bool enough = co_await paywall(self.data(), cost);
        if (enough && self && !self->gone()) {
            co_await self->purchase(true);
        }
        co_return;
    }
    showTopErrorSnackBar(self.data(), texts.slotsAddFailed());
}

QCoro::Task<void> SlotPurchaseSheet::priceChanged() {
    QPointer<SlotPurchaseSheet> self(this);
    const SlotQuery load = inputs_.load;
    std::optional<SlotInfo> fresh;
    // With no loader, or when loading fails, the old report stays and the user still learns that
    // the price changed.
    if (load) {
        try {
            fresh = co_await load();
        } catch (...) {
        }
    }
    if (!self || self->gone()) {
        co_return;
    }
    const AppLocalizations& texts = AppLocalizations::of(self.data());
    if (fresh && fresh->isAtMax()) {
        showTopInfoSnackBar(self.data(), texts.slotsMaxReached(fresh->max));
        // finish() ignores an empty result while busy, so the flag has to be cleared first or the
        // sheet would stay open.
        self->busy_ = false;
        self->finish(std::nullopt);
        co_return;
    }
    if (fresh) {
        self->report_ = *fresh;
        // A choice of 5 packs drops to 3 when the fresh report allows no more. The upper bound is
        // raised to at least 1 because std::clamp is undefined when it lies below the lower one.
        self->packs_ = std::clamp(self->packs_, 1, std::max(self->mostPacks(), 1));
    }
    self->setBusy(false);
    showTopErrorSnackBar(self.data(), texts.purchasePriceChanged());
}

// Sets the widgets from the current state without changing that state, so it can be run again at
// will. It emits changed() on each run, even if nothing looks different.
void SlotPurchaseSheet::rebuild() {
    const AppLocalizations& texts = AppLocalizations::of(this);
    const int added = this->added();
    title_->setText(inputs_.title ? inputs_.title(report_) : QString());
    body_->setText(inputs_.body ? inputs_.body(report_, added) : QString());
    now_->setText(QString::number(report_.limit));
    after_->setText(QString::number(report_.limit + added));
    const int most = mostPacks();
    // With at most one pack to buy there is nothing to choose, so the whole row is hidden.
    stepper_->setVisible(most > 1);
    addedLabel_->setText(u"+"_s + QString::number(added));
    fewer_->setOnPressed(!busy_ && packs_ > 1 ? std::function<void()>([this] { fewer(); })
                                              : std::function<void()>());
    more_->setOnPressed(!busy_ && packs_ < most ? std::function<void()>([this] { more(); })
                                                : std::function<void()>());
    balanceRow_->setVisible(balance_.has_value());
    if (balance_) {
        // The amount is captured by value, so the text can be made again in another language
        // without reading the sheet. A new balance needs a new call, which the next rebuild()
        // makes.
        followText(balanceText_,
                   [a = *balance_](const AppLocalizations& t) { return t.chatSeatsSheetBalance(a); });
    }
    const std::optional<int> price = cost();
    // Busy comes first, to make room for the spinner. Without a price the button shows the failure
    // text and is disabled further down.
    confirm_->setText(busy_   ? QString()
                      : price ? texts.slotsSheetConfirm(added, *price)
                              : texts.slotsAddFailed());
    if (busy_) {
        // The icon stops following the theme before it is cleared, so that a theme change during a
        // purchase does not put it back beside the spinner.
        unfollowTheme(confirm_, "icon");
        confirm_->setIcon(QIcon());
    } else {
        followIcon(confirm_, Glyph::add, onTertiaryOf(this), 18);
    }
    spinner_->setVisible(busy_);
    confirm_->setEnabled(!busy_ && price);
    cancel_->setEnabled(!busy_);
    Q_EMIT changed();
}

// ---- SlotCard ----

namespace {

// Draws the share of used slots and keeps no numbers of its own: each paint asks the card. The
// card is also its parent and so outlives it, which keeps the plain pointer valid.
class SlotBar : public QWidget {
public:
    SlotBar(const SlotCard* card, QWidget* parent) : QWidget(parent), card_(card) { setFixedHeight(6); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ZtTokens tokens = zt(this);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tokens.colors.surfaceMuted);
        painter.drawRoundedRect(rect(), 4, 4);
        const double share = card_->progress();
        // With a limit of 0 the card counts as full but its progress is 0, so only the empty track
        // is drawn and no danger colour appears.
        if (share > 0) {
            painter.setBrush(card_->isFull() ? tokens.colors.danger : tokens.colors.primary);
            painter.drawRoundedRect(QRectF(0, 0, width() * share, height()), 4, 4);
        }
    }

private:
    const SlotCard* card_;
};

}  // namespace

// The card shows the report it was built with and has no way to take another, so new numbers need
// a new card. At the maximum no add button is made and addButton() returns null.
SlotCard::SlotCard(Glyph icon, QString title, SlotInfo info, std::function<void()> onAdd, QWidget* parent)
    : QWidget(parent), info_(info) {
    setObjectName(u"slot-card"_s);
    const AppLocalizations& texts = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    const ZtTokens tokens = zt(parent ? parent : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(new GlyphIcon(icon, 24, tokens.colors.inkMuted, this));
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    auto* name = new QLabel(title, this);
    name->setObjectName(u"slot-card-title"_s);
    name->setFont(scaled(name->font(), 1.05));
    words->addWidget(name);
    auto* used = new QLabel(this);
    followText(
        used, [a1 = info_.used, a2 = info_.limit](const AppLocalizations& t) { return t.slotsUsed(a1, a2); });
    used->setObjectName(u"slot-card-used"_s);
    setInk(used, tokens.colors.inkMuted);
    words->addWidget(used);
    top->addLayout(words, 1);
    auto* count = new QLabel(countText(), this);
    count->setObjectName(u"slot-card-count"_s);
    count->setFont(scaled(count->font(), 1.15, QFont::DemiBold));
    setInk(count, isFull() ? tokens.colors.danger : tokens.colors.ink);
    top->addWidget(count);
    column->addLayout(top);
    bar_ = new SlotBar(this, this);
    bar_->setObjectName(u"slot-card-bar"_s);
    column->addWidget(bar_);
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    if (info_.isAtMax()) {
        bottom->addWidget(new GlyphIcon(Glyph::checkCircleOutline, 16, tokens.colors.inkMuted, this));
        auto* max = new QLabel(this);
        followText(max, [a = info_.max](const AppLocalizations& t) { return t.slotsMaxReached(a); });
        max->setObjectName(u"slot-card-max"_s);
        setInk(max, tokens.colors.inkMuted);
        bottom->addWidget(max, 1);
    } else {
        auto* hint = new QLabel(this);
        // The number of slots is already capped by max: with packs of 5 and room for 3, the hint
        // offers 3. The price is that of a single pack, so the step plays no part.
        followText(hint, [a1 = info_.nextPackSize(), a2 = info_.packCost](const AppLocalizations& t) {
            return t.slotsAddHint(a1, a2);
        });
        hint->setObjectName(u"slot-card-hint"_s);
        hint->setWordWrap(true);
        setInk(hint, tokens.colors.inkMuted);
        bottom->addWidget(hint, 1);
        add_ = followText(
            new QPushButton(glyphIcon(Glyph::add, tokens.colors.ink, 18), texts.slotsAddButton(), this),
            &AppLocalizations::slotsAddButton);
        setThemedIcon(add_, Glyph::add, &ThemeColors::ink, 18);
        add_->setObjectName(u"slot-card-add"_s);
        add_->setProperty(ZtStyle::kButtonKind, u"tonal"_s);
        add_->setCursor(Qt::PointingHandCursor);
        connect(add_, &QPushButton::clicked, this, [onAdd = std::move(onAdd)] {
            // Calling an empty std::function throws std::bad_function_call, so a card without a
            // handler just ignores the click.
            if (onAdd) {
                onAdd();
            }
        });
        bottom->addWidget(add_);
    }
    column->addLayout(bottom);
}

// 3 used of 4 gives 0.75, and 7 of 5 is held at 1 so that the bar does not run past its track.
// countText() does not clamp and shows 7/5.
double SlotCard::progress() const {
    if (info_.limit < 1) {
        return 0;
    }
    return std::clamp(double(info_.used) / info_.limit, 0.0, 1.0);
}

QString SlotCard::countText() const {
    return QString::number(info_.used) + u'/' + QString::number(info_.limit);
}

void SlotCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ZtTokens tokens = zt(this);
    const qreal r = tokens.borderRadius(12);
    painter.setPen(QPen(tokens.colors.line, 1));
    painter.setBrush(tokens.colors.surface);
    // The half-pixel inset centres the 1-wide outline on whole pixels and keeps it inside the
    // widget, where its outer half would otherwise be cut off.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
}

}  // namespace zt
