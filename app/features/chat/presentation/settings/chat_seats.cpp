/*
 * Sells extra seats in a chat: a settings tile shows how full the chat is, and a bottom sheet lets
 * the user choose a number and pay. The tile loads an offer from the repository and passes a copy
 * to the sheet; the sheet returns its purchase through a shared outcome, after which the tile
 * raises its limit and loads the next offer. Both widgets draw from their fields through one
 * repaint method, so a change to state must be followed by refresh or rebuild. Waiting coroutines
 * hold a QPointer to their widget and check it before touching it again.
 */
#include "features/chat/presentation/settings/chat_seats.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/navigation/overlays.h"
#include "core/navigation/route.h"
#include "core/services/credits_service.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/repeat_stepper_button.h"
#include "core/widgets/rounded_panel.h"
#include "core/widgets/theme_follow.h"
#include "features/chat/data/repositories/chat_repository.h"
#include "features/chat/roles/presentation/roles_ui.h"
#include "features/shop/presentation/insufficient_credits_dialog.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/async/sleep.h"

namespace zt {

namespace {

// A clock set in the services takes the place of the default one, for the recheck delay in load as
// well as for the stepper buttons.
async::Clock& clockOf(const ChatSeatsServices& services) {
    return services.clock ? *services.clock : async::defaultClock();
}

// Completes with true when the purchase may go on. A paywall set in the services replaces the
// standard dialog.
QCoro::Task<bool> paywallFor(const ChatSeatsServices& services, QWidget* context, qint64 cost) {
    if (services.paywall) {
        QCoro::Task<bool> asking = services.paywall(context, cost);
        const bool yes = co_await std::move(asking);
        co_return yes;
    }
    QCoro::Task<bool> asking = showInsufficientCreditsDialog(context, cost);
    const bool yes = co_await std::move(asking);
    co_return yes;
}

// Whether every extra seat up to `n` costs what the first one does.
bool samePrice(const QList<int>& costs, int n) {
    // The list holds running totals, so the difference between neighbours is the price of one
    // seat. Totals of 50, 100, 150 give steps of 50 and pass; 50, 90 gives a step of 40 and fails.
    // With n = 1 nothing is compared and the answer is true.
    for (int i = 1; i < n && i < costs.size(); ++i) {
        if (costs[i] - costs[i - 1] != costs[0]) {
            return false;
        }
    }
    return true;
}

// Builds an icon-and-text row and hands the label back through `text`. The label starts empty, so
// the caller has to fill it; the row belongs to `parent`.
QWidget* noteLine(Glyph glyph, QLabel*& text, QWidget* parent) {
    const ZtTokens tokens = zt(parent);
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(new GlyphIcon(glyph, 16, tokens.colors.inkMuted, row), 0, Qt::AlignTop);
    text = plainLabel(QString(), 13, QFont::Normal, tokens.colors.inkMuted, row);
    text->setWordWrap(true);
    line->addWidget(text, 1);
    return row;
}

// Builds a large number above a caption. The number label comes back empty through `number`, and
// rebuild writes the value into it.
QWidget* seatCount(QLabel*& number, const QString& caption, const QColor& colour, QWidget* parent) {
    const ZtTokens tokens = zt(parent);
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    number = plainLabel(QString(), 26, QFont::Bold, colour, box);
    number->setAlignment(Qt::AlignCenter);
    column->addWidget(number);
    QLabel* under = plainLabel(caption, 12, QFont::Normal, tokens.colors.inkMuted, box);
    under->setAlignment(Qt::AlignCenter);
    column->addWidget(under);
    return box;
}

}  // namespace

// Turns an offer and a wished count into what is really bought. Without a next step the result
// keeps its default values; a fixed pack ignores `count` altogether.
SeatAmounts SeatAmounts::of(const SeatOffer& offer, int count) {
    SeatAmounts a;
    if (!offer.next) {
        return a;
    }
    if (offer.sellsAnyNumber()) {
        // The wished count is forced into the range that has a price: 9 with three totals becomes
        // 3, and 0 becomes 1. The clamp needs a non-empty list, otherwise its upper bound would
        // lie below its lower one.
        a.added = std::clamp(count, 1, static_cast<int>(offer.costs.size()));
        // Entry n - 1 is the total for n seats, not the price of the nth seat.
        a.cost = offer.costs[a.added - 1];
        // A price per seat is given when the total divides evenly and each seat costs the same.
        // Totals 50, 100 with two seats give 100 / 2 = 50. Totals 50, 90 give 0 although 90 is
        // even, because the second seat costs 40; rebuild then hides the line.
        a.perSeat = (a.cost % a.added == 0 && samePrice(offer.costs, a.added)) ? a.cost / a.added : 0;
    } else {
        a.added = offer.next->seatsAdded;
        a.cost = offer.next->credits;
        a.perSeat = offer.next->seatCredits;
    }
    return a;
}

// --- ChatSeatsTile -------------------------------------------------------------------------------

ChatSeatsTile::ChatSeatsTile(Chat chat, int taken, std::function<void(const Chat&)> onChatUpdated,
                             ChatSeatsServices services, QWidget* parent)
    : QWidget(parent),
      chat_(std::move(chat)),
      taken_(taken),
      onChatUpdated_(std::move(onChatUpdated)),
      services_(std::move(services)) {
    setObjectName(QStringLiteral("chat-seats-tile"));
    const ZtTokens tokens = zt(parent ? parent : this);
    const AppLocalizations& texts = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(new GlyphIcon(Glyph::eventSeat, 22, tokens.colors.primary, this), 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(
        followMadeText(plainLabel(texts.chatSeatsTitle(), 15, QFont::DemiBold, tokens.colors.ink, this),
                       &AppLocalizations::chatSeatsTitle));
    taken_label_ = plainLabel(QString(), 13, QFont::Normal, tokens.colors.inkMuted, this);
    taken_label_->setObjectName(QStringLiteral("chat-seats-taken"));
    titles->addWidget(taken_label_);
    head->addLayout(titles, 1);
    count_ = plainLabel(QString(), 15, QFont::Bold, tokens.colors.ink, this);
    count_->setObjectName(QStringLiteral("chat-seats-count"));
    head->addWidget(count_, 0, Qt::AlignTop);
    column->addLayout(head);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("chat-seats-bar"));
    bar_->setTextVisible(false);
    bar_->setFixedHeight(6);
    // The bar counts in thousandths, which refresh relies on when it scales the share by 1000.
    bar_->setRange(0, 1000);
    column->addWidget(bar_);
    action_ = new QWidget(this);
    action_->setObjectName(QStringLiteral("chat-seats-action"));
    auto* line = new QHBoxLayout(action_);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    hint_ = plainLabel(QString(), 13, QFont::Normal, tokens.colors.inkMuted, action_);
    hint_->setObjectName(QStringLiteral("chat-seats-hint"));
    hint_->setWordWrap(true);
    line->addWidget(hint_, 1);
    retry_ = followMadeText(kindButton(texts.retry(), "text", action_), &AppLocalizations::retry);
    retry_->setObjectName(QStringLiteral("chat-seats-retry"));
    line->addWidget(retry_);
    add_ = followMadeText(kindButton(texts.chatSeatsAddButton(), "tonal", action_),
                          &AppLocalizations::chatSeatsAddButton);
    add_->setObjectName(QStringLiteral("chat-seats-add"));
    setThemedIcon(add_, Glyph::add, &ThemeColors::primary);
    line->addWidget(add_);
    column->addWidget(action_);
    const QPointer<ChatSeatsTile> self(this);
    connect(retry_, &QPushButton::clicked, this, [self] {
        if (self) {
            async::detach(self->load(), QStringLiteral("SeatsLoad"));
        }
    });
    connect(add_, &QPushButton::clicked, this, [self] {
        if (self) {
            async::detach(self->addSeats(), QStringLiteral("SeatsAdd"));
        }
    });
    // A first load has nothing to clear and so does not repaint by itself; without this call the
    // labels would stay blank until the offer arrives.
    refresh();
    async::detach(load(), QStringLiteral("SeatsLoad"));
}

// Takes over a newer state of the chat. A change in `taken` alone is just repainted, while another
// chat or an unexpected limit makes the current offer outdated and starts a new load.
void ChatSeatsTile::setChat(const Chat& chat, int taken) {
    // Both comparisons have to come before chat_ is overwritten. A limit equal to expected_ is one
    // the latest load was already started for, so it does not start another.
    const bool other = chat.id != chat_.id;
    const bool limit = chat.maxParticipants != chat_.maxParticipants && chat.maxParticipants != expected_;
    chat_ = chat;
    taken_ = taken;
    refresh();
    if (other || limit) {
        async::detach(load(), QStringLiteral("SeatsLoad"));
    }
}

QString ChatSeatsTile::takenText() const {
    return taken_label_->text();
}

QString ChatSeatsTile::actionText() const {
    return hint_->text();
}

// Redraws the whole tile from chat_, taken_, offer_ and failed_. It changes none of them, so it
// can be called after any update.
void ChatSeatsTile::refresh() {
    const ZtTokens tokens = zt(this);
    const int limit = chat_.maxParticipants;
    const bool full = taken_ >= limit;
    followText(taken_label_,
               [a1 = taken_, a2 = limit](const AppLocalizations& t) { return t.chatSeatsTaken(a1, a2); });
    count_->setText(QStringLiteral("%1/%2").arg(taken_).arg(limit));
    followRole(count_, QPalette::WindowText, full ? tokens.colors.danger : tokens.colors.ink);
    // 3 of 4 seats give 0.75 and a bar value of 750; 12 of 10 is capped at 1000. A limit below 1
    // is caught first, which avoids a division by zero.
    const double share = limit < 1 ? 0.0 : std::clamp(double(taken_) / double(limit), 0.0, 1.0);
    bar_->setValue(static_cast<int>(share * 1000));
    followRole(bar_, QPalette::Highlight, full ? tokens.colors.danger : tokens.colors.primary);
    bar_->setProperty("full", full);

    // An offer without a next step means the chat has reached its maximum, so there is nothing to
    // buy or retry. This case is tested before failed_ and wins over it.
    if (offer_ && !offer_->next) {
        followText(hint_, [a = offer_->max](const AppLocalizations& t) { return t.chatSeatsMaxReached(a); });
        add_->hide();
        retry_->hide();
    } else if (failed_) {
        followText(hint_, &AppLocalizations::chatSeatsOfferFailed);
        add_->hide();
        retry_->show();
    } else {
        // What remains is loading or ready to sell. While loading, the add button stays visible
        // but disabled and the hint is empty, so the row keeps its button when the offer comes in.
        retry_->hide();
        add_->show();
        if (!offer_) {
            hint_->clear();
        } else if (offer_->sellsAnyNumber()) {
            // When seats are sold singly the first total is also the price of one seat, which is
            // what the hint quotes. A pack quotes its size and full price instead.
            followText(hint_, [a = offer_->costs.first()](const AppLocalizations& t) {
                return t.chatSeatsSheetPerSeat(a);
            });
        } else {
            followText(hint_, [a1 = offer_->next->seatsAdded, a2 = offer_->next->credits](
                                  const AppLocalizations& t) { return t.chatSeatsAddHint(a1, a2); });
        }
        add_->setEnabled(offer_ && offer_->next);
    }
}

// Fetches the offer and ends in either offer_ or failed_. `forCap` is the limit a purchase has
// just reached; with it, an answer that still reports a lower limit is not accepted.
QCoro::Task<> ChatSeatsTile::load(std::optional<int> forCap) {
    const QPointer<ChatSeatsTile> self(this);
    // Each load takes a new number, and an answer counts only while its number is the latest. If
    // load 1 is still waiting when setChat starts load 2, the late answer of load 1 finds 2
    // instead of 1 and is dropped.
    const int generation = ++generation_;
    expected_ = forCap.value_or(chat_.maxParticipants);
    // The old offer goes before the request starts, so addSeats cannot open a sheet with outdated
    // prices while the new one is on its way.
    if (offer_ || failed_) {
        offer_.reset();
        failed_ = false;
        refresh();
    }
    // Read out of the tile before the first wait: afterwards the tile may be gone, or setChat may
    // have put another chat into chat_.
    ChatRepository* repository = services_.repository;
    async::Clock& clock = clockOf(services_);
    const QString chatId = chat_.id;
    try {
        // A missing repository takes the same path as a failed request and ends in the retry
        // state.
        if (!repository) {
            throw std::runtime_error("no chat repository");
        }
        QCoro::Task<SeatOffer> asking = repository->getSeatOffer(chatId);
        SeatOffer offer = co_await std::move(asking);
        // After a purchase up to 15 an answer of 10 is behind, and its next step and prices would
        // be too. A second answer of 10 throws and shows the retry button; a retry passes no
        // `forCap` and takes the offer as it comes.
        if (forCap && offer.maxParticipants < *forCap) {
            // The service has not counted the purchase yet: one more look after a second.
            co_await async::sleep(clock, kRecheckMs);
            if (!self || self->generation_ != generation) {
                co_return;
            }
            QCoro::Task<SeatOffer> again = repository->getSeatOffer(chatId);
            offer = co_await std::move(again);
            if (offer.maxParticipants < *forCap) {
                throw std::runtime_error("the seats were not counted yet");
            }
        }
        if (!self || self->generation_ != generation) {
            co_return;
        }
        self->offer_ = offer;
        self->refresh();
    } catch (...) {
        // The failure of an outdated load is swallowed, since it would otherwise replace the
        // result of a newer one.
        if (self && self->generation_ == generation) {
            self->failed_ = true;
            self->refresh();
        }
    }
}

// Opens the sheet and waits for it to close. A result means seats were bought; no result means the
// sheet ended without a purchase, and the tile stays as it is.
QCoro::Task<> ChatSeatsTile::addSeats() {
    if (!offer_ || !offer_->next) {
        co_return;
    }
    const QPointer<ChatSeatsTile> self(this);
    // Lets the sheet pass on a newer offer while it is still open, as priceChanged does, so the
    // tile does not go back to old prices after a cancel.
    auto onOffer = [self](const SeatOffer& offer) {
        if (self) {
            self->offer_ = offer;
            self->refresh();
        }
    };
    QCoro::Task<std::optional<SeatPurchaseResult>> sheet =
        AddSeatsSheet::show(this, chat_, *offer_, onOffer, services_);
    const std::optional<SeatPurchaseResult> result = co_await std::move(sheet);
    if (!result || !self) {
        co_return;
    }
    const int limit = result->maxParticipants;
    // The load runs up to its first wait before this returns, so expected_ already holds the new
    // limit when the callback below runs. A setChat from there with the same limit starts no
    // second load.
    async::detach(self->load(limit), QStringLiteral("SeatsLoad"));
    // A separate copy goes to the callback, which may itself lead to setChat and overwrite chat_
    // while the argument is still in use.
    Chat changed = self->chat_.copyWith({.maxParticipants = limit});
    self->chat_ = changed;
    self->refresh();
    if (self->onChatUpdated_) {
        self->onChatUpdated_(changed);
    }
    // Checked once more because the callback may have destroyed the tile.
    if (self) {
        showTopSuccessSnackBar(self, AppLocalizations::of(self).chatSeatsAdded(limit));
    }
}

// --- AddSeatsSheet -------------------------------------------------------------------------------

AddSeatsSheet::AddSeatsSheet(Chat chat, SeatOffer offer, std::function<void(const SeatOffer&)> onOffer,
                             ChatSeatsServices services, QWidget* parent)
    : QWidget(parent),
      chat_(std::move(chat)),
      offer_(std::move(offer)),
      onOffer_(std::move(onOffer)),
      services_(std::move(services)) {
    setObjectName(QStringLiteral("add-seats-sheet"));
    const ZtTokens tokens = zt(parent ? parent : this);
    const AppLocalizations& texts = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 8, 24, 16);
    column->setSpacing(12);
    auto* title = new QHBoxLayout;
    title->setSpacing(10);
    title->addWidget(new GlyphIcon(Glyph::eventSeat, 24, tokens.colors.primary, this));
    title->addWidget(
        followMadeText(plainLabel(texts.chatSeatsAddButton(), 20, QFont::Bold, tokens.colors.ink, this),
                       &AppLocalizations::chatSeatsAddButton),
        1);
    column->addLayout(title);
    body_ = plainLabel(QString(), 14, QFont::Normal, tokens.colors.ink, this);
    body_->setObjectName(QStringLiteral("seats-sheet-body"));
    body_->setWordWrap(true);
    column->addWidget(body_);

    auto* panel = new RoundedPanel(12, this);
    panel->setFill(tokens.colors.surfaceMuted);
    auto* inside = new QVBoxLayout(panel);
    inside->setContentsMargins(16, 16, 16, 16);
    inside->setSpacing(12);
    auto* counts = new QHBoxLayout;
    counts->setSpacing(20);
    counts->addStretch(1);
    counts->addWidget(seatCount(now_, texts.chatSeatsSheetNow(), tokens.colors.inkMuted, panel));
    counts->addWidget(new GlyphIcon(Glyph::arrowForward, 24, tokens.colors.inkMuted, panel), 0,
                      Qt::AlignVCenter);
    counts->addWidget(seatCount(after_, texts.chatSeatsSheetAfter(), tokens.colors.primary, panel));
    counts->addStretch(1);
    inside->addLayout(counts);
    stepper_ = new QWidget(panel);
    stepper_->setObjectName(QStringLiteral("seats-stepper"));
    auto* steps = new QHBoxLayout(stepper_);
    steps->setContentsMargins(0, 0, 0, 0);
    steps->addStretch(1);
    // Both stepper buttons start without an action; rebuild gives them one whenever a step in
    // their direction is possible.
    fewer_ = followMadeText(
        new RepeatStepperButton(Glyph::remove, texts.slotsSheetFewer(), {}, clockOf(services_), stepper_),
        &AppLocalizations::slotsSheetFewer);
    fewer_->setObjectName(QStringLiteral("seats-fewer"));
    steps->addWidget(fewer_);
    added_ = plainLabel(QString(), 18, QFont::DemiBold, tokens.colors.ink, stepper_);
    added_->setObjectName(QStringLiteral("seats-added"));
    added_->setFixedWidth(72);
    added_->setAlignment(Qt::AlignCenter);
    steps->addWidget(added_);
    more_ = followMadeText(
        new RepeatStepperButton(Glyph::add, texts.slotsSheetMore(), {}, clockOf(services_), stepper_),
        &AppLocalizations::slotsSheetMore);
    more_->setObjectName(QStringLiteral("seats-more"));
    steps->addWidget(more_);
    steps->addStretch(1);
    inside->addWidget(stepper_);
    column->addWidget(panel);

    perSeat_ = noteLine(Glyph::tag, perSeatLabel_, this);
    perSeat_->setObjectName(QStringLiteral("seats-sheet-per-seat"));
    column->addWidget(perSeat_);
    QLabel* permanent = nullptr;
    column->addWidget(noteLine(Glyph::allInclusive, permanent, this));
    followText(permanent, &AppLocalizations::chatSeatsSheetPermanent);
    balanceRow_ = noteLine(Glyph::diamondOutline, balanceLabel_, this);
    balanceRow_->setObjectName(QStringLiteral("seats-sheet-balance"));
    column->addWidget(balanceRow_);

    confirm_ = new QPushButton(this);
    confirm_->setObjectName(QStringLiteral("seats-confirm"));
    confirm_->setProperty(ZtStyle::kButtonKind, QStringLiteral("filled"));
    confirm_->setMinimumHeight(48);
    confirm_->setCursor(Qt::PointingHandCursor);
    // The button has a layout of its own, so the spinner sits in its middle. Rebuild clears text
    // and icon while busy, which leaves the spinner alone there.
    auto* inner = new QHBoxLayout(confirm_);
    inner->setContentsMargins(16, 0, 16, 0);
    spinner_ = new ProgressSpinner(16, 2, tokens.colors.onPrimary, confirm_);
    spinner_->hide();
    inner->addStretch(1);
    inner->addWidget(spinner_);
    inner->addStretch(1);
    const QPointer<AddSeatsSheet> self(this);
    connect(confirm_, &QPushButton::clicked, this, [self] {
        if (self) {
            async::detach(self->buy(false), QStringLiteral("SeatsBuy"));
        }
    });
    column->addWidget(confirm_);
    cancel_ = followMadeText(kindButton(texts.cancel(), "text", this), &AppLocalizations::cancel);
    cancel_->setObjectName(QStringLiteral("seats-cancel"));
    connect(cancel_, &QPushButton::clicked, this, [self] {
        if (self && !self->busy_) {
            self->finish(std::nullopt);
        }
    });
    column->addWidget(cancel_, 0, Qt::AlignHCenter);

    // The known balance is shown first and replaced when the fetched one arrives. This stands
    // after the widgets are made because the answer calls rebuild, which touches them all. Without
    // a credits service balance_ stays empty and its row hidden.
    if (services_.credits) {
        balance_ = services_.credits->balance();
        async::detach(refreshBalance(), QStringLiteral("SeatsBalance"));
    }
    rebuild();
}

// Shows the sheet and completes when its route has closed, with the purchase or with nothing.
QCoro::Task<std::optional<SeatPurchaseResult>> AddSeatsSheet::show(
    QWidget* context, Chat chat, SeatOffer offer, std::function<void(const SeatOffer&)> onOffer,
    ChatSeatsServices services) {
    // Shared between this coroutine and the sheet, so the result can still be read once the sheet
    // has been destroyed. Dismissing the sheet without finish leaves it empty, which reads as no
    // purchase.
    auto outcome = std::make_shared<std::optional<SeatPurchaseResult>>();
    QPointer<QWidget> parent(context);
    BottomSheetOptions options;
    options.scrollControlled = true;
    options.showDragHandle = true;
    // The builder moves its captures into the sheet, so it can make a complete sheet just once.
    async::SharedResult<QVariant> shown = showAppBottomSheet(
        context,
        [chat = std::move(chat), offer = std::move(offer), onOffer = std::move(onOffer),
         services = std::move(services), outcome, parent]() mutable {
            auto* sheet = new AddSeatsSheet(std::move(chat), std::move(offer), std::move(onOffer),
                                            std::move(services), parent);
            sheet->outcome_ = outcome;
            return sheet;
        },
        options, QStringLiteral("add-seats"));
    co_await shown;
    std::optional<SeatPurchaseResult> result = *outcome;
    co_return result;
}

// With fewer than two totals there is no number to choose and the stepper stays hidden.
bool AddSeatsSheet::showsStepper() const {
    return offer_.costs.size() >= 2;
}

QString AddSeatsSheet::confirmText() const {
    const SeatAmounts a = amounts();
    return AppLocalizations::of(this).chatSeatsSheetConfirm(a.added, a.cost);
}

QString AddSeatsSheet::perSeatText() const {
    // isVisibleTo asks whether the row would show if the sheet did, so the answer is right even
    // before the sheet itself is on screen.
    return perSeat_->isVisibleTo(this) ? perSeatLabel_->text() : QString();
}

// Steps from the clamped amount rather than from count_, so a count_ outside the price list cannot
// swallow a press.
void AddSeatsSheet::fewer() {
    const SeatAmounts a = amounts();
    if (busy_ || a.added <= 1) {
        return;
    }
    count_ = std::max(1, a.added - 1);
    rebuild();
}

void AddSeatsSheet::more() {
    const SeatAmounts a = amounts();
    const int most = static_cast<int>(offer_.costs.size());
    if (busy_ || a.added >= most) {
        return;
    }
    count_ = std::min(most, a.added + 1);
    rebuild();
}

// Brings each changing part of the sheet in line with offer_, count_, balance_ and busy_. With 10
// seats and 5 added it shows 10, 15 and +5.
void AddSeatsSheet::rebuild() {
    const SeatAmounts a = amounts();
    const int now = offer_.maxParticipants;
    followText(body_, [a1 = now, a2 = a.added, a3 = now + a.added](const AppLocalizations& t) {
        return t.chatSeatsSheetBody(a1, a2, a3);
    });
    now_->setText(QString::number(now));
    after_->setText(QString::number(now + a.added));
    stepper_->setVisible(showsStepper());
    added_->setText(QStringLiteral("+%1").arg(a.added));
    const QPointer<AddSeatsSheet> self(this);
    // The buttons lose their action at the ends of the range and during a purchase. With three
    // totals, minus has none at 1 and plus has none at 3.
    fewer_->setOnPressed(!busy_ && a.added > 1 ? std::function<void()>([self] {
        if (self) {
            self->fewer();
        }
    })
                                               : std::function<void()>());
    more_->setOnPressed(!busy_ && a.added < offer_.costs.size() ? std::function<void()>([self] {
        if (self) {
            self->more();
        }
    })
                                                                : std::function<void()>());
    // Hidden for 0, which stands for uneven prices, and also for a price of 1.
    perSeat_->setVisible(a.perSeat > 1);
    followText(perSeatLabel_,
               [a = a.perSeat](const AppLocalizations& t) { return t.chatSeatsSheetPerSeat(a); });
    balanceRow_->setVisible(balance_.has_value());
    if (balance_) {
        followText(balanceLabel_,
                   [a = *balance_](const AppLocalizations& t) { return t.chatSeatsSheetBalance(a); });
    }
    confirm_->setText(busy_ ? QString() : confirmText());
    confirm_->setIcon(busy_ ? QIcon() : glyphIcon(Glyph::add, zt(this).colors.onPrimary));
    spinner_->setVisible(busy_);
    confirm_->setEnabled(!busy_);
    cancel_->setEnabled(!busy_);
    // While a purchase runs the route must not be dismissed, or the sheet would be gone before the
    // result could reach the tile.
    if (Route* route = Route::of(this)) {
        route->setDismissible(!busy_);
    }
}

// Stores the result and closes the route. closed_ is set when the close succeeds, so later calls
// do nothing, while a refused close can be tried again.
void AddSeatsSheet::finish(std::optional<SeatPurchaseResult> result) {
    if (closed_) {
        return;
    }
    // Written before closing, because show reads it as soon as the route has ended.
    if (outcome_) {
        *outcome_ = result;
    }
    // A successful purchase arrives here with busy_ still set and the route locked by rebuild, so
    // the lock is lifted before the close.
    if (Route* route = Route::of(this)) {
        route->setDismissible(true);
    }
    if (closeRoute(this, result.has_value())) {
        closed_ = true;
    }
}

// Needs a credits service, which the constructor checks before calling. If the fetch fails, the
// balance shown so far stays.
QCoro::Task<> AddSeatsSheet::refreshBalance() {
    const QPointer<AddSeatsSheet> self(this);
    QPointer<CreditsService> credits(services_.credits);
    try {
        QCoro::Task<qint64> asking = credits->getBalance();
        const qint64 fresh = co_await std::move(asking);
        if (self && !self->closed_) {
            self->balance_ = fresh;
            self->rebuild();
        }
    } catch (...) {
    }
}

// Checks the balance, offers the paywall if it is too low, then buys. Success closes the sheet, a
// conflict leads to priceChanged, and too few credits allows one more attempt; `isRetry` marks
// that attempt.
QCoro::Task<> AddSeatsSheet::buy(bool isRetry) {
    const QPointer<AddSeatsSheet> self(this);
    if (busy_ || !offer_.next) {
        co_return;
    }
    // Cost and number are taken together before the first wait, so the pair sent to the repository
    // belongs to one choice. For a fixed pack no number is sent.
    const SeatAmounts a = amounts();
    const int cost = a.cost;
    const std::optional<int> seats = !offer_.sellsAnyNumber() ? std::nullopt : std::optional<int>(a.added);
    // Without a credits service the balance is not known here: the service has the last word.
    std::optional<qint64> balance;
    if (QPointer<CreditsService> credits = services_.credits) {
        // If the fetch below fails, the balance last shown is used, or 0 when there is none.
        balance = balance_.value_or(0);
        try {
            QCoro::Task<qint64> asking = credits->getBalance();
            balance = co_await std::move(asking);
        } catch (...) {
        }
    }
    if (!self || self->closed_) {
        co_return;
    }
    // With a balance of 30 and a cost of 100 the paywall opens. A yes goes straight on to the
    // purchase without reading the balance again; a no leaves the sheet open and unchanged.
    if (balance && *balance < cost) {
        QCoro::Task<bool> asking = paywallFor(services_, this, cost);
        const bool enough = co_await std::move(asking);
        if (!enough || !self || self->closed_) {
            co_return;
        }
    }
    // From here to the answer the sheet is locked: rebuild disables its buttons and the route, and
    // another buy returns at once.
    busy_ = true;
    rebuild();
    ChatRepository* repository = services_.repository;
    const QString chatId = chat_.id;
    // After the try block exactly one of these two is set, which is why `refused` can be read
    // without a check further down.
    std::optional<SeatPurchaseResult> bought;
    std::optional<SeatPurchaseErrorKind> refused;
    try {
        if (!repository) {
            throw std::runtime_error("no chat repository");
        }
        QCoro::Task<SeatPurchaseResult> buying = repository->purchaseSeats(chatId, cost, seats);
        bought = co_await std::move(buying);
    } catch (const SeatPurchaseException& failure) {
        refused = failure.kind();
    } catch (...) {
        refused = SeatPurchaseErrorKind::generic;
    }
    if (!self || self->closed_) {
        co_return;
    }
    if (bought) {
        if (CreditsService* credits = services_.credits) {
            // The purchase has made the cached balance outdated, so it is dropped and fetched
            // anew. The fetch is detached and does not depend on the sheet, which closes right
            // after.
            credits->setBalance(std::nullopt);
            async::detach(
                [](QPointer<CreditsService> c) -> QCoro::Task<> {
                    try {
                        if (c) {
                            co_await c->getBalance();
                        }
                    } catch (...) {
                    }
                }(credits),
                QStringLiteral("SeatsBalance"));
        }
        finish(bought);
        co_return;
    }
    // busy_ stays set here, so the sheet remains locked while the new offer is fetched;
    // priceChanged releases it.
    if (*refused == SeatPurchaseErrorKind::conflict) {
        co_await priceChanged();
        co_return;
    }
    // Released before the paywall, because the retry calls buy, which returns immediately while
    // busy_ is set.
    busy_ = false;
    rebuild();
    // One retry at most: if the second attempt is refused for the same reason, the failure message
    // below ends it.
    if (*refused == SeatPurchaseErrorKind::insufficientCredits && !isRetry) {
        QCoro::Task<bool> asking = paywallFor(services_, this, cost);
        const bool enough = co_await std::move(asking);
        if (enough && self && !self->closed_) {
            co_await self->buy(true);
        }
        co_return;
    }
    showTopErrorSnackBar(this, AppLocalizations::of(this).chatSeatsAddFailed());
}

// Fetches the current offer after a conflict and either lets the user decide again or closes the
// sheet when nothing is left to buy. A failed fetch leaves `fresh` empty, and the sheet keeps its
// old offer.
QCoro::Task<> AddSeatsSheet::priceChanged() {
    const QPointer<AddSeatsSheet> self(this);
    std::optional<SeatOffer> fresh;
    try {
        if (services_.repository) {
            QCoro::Task<SeatOffer> asking = services_.repository->getSeatOffer(chat_.id);
            fresh = co_await std::move(asking);
        }
    } catch (...) {
    }
    if (!self || self->closed_) {
        co_return;
    }
    // The tile gets the offer even when it has no next step, so it can show that the maximum is
    // reached after the sheet closes.
    if (fresh && onOffer_) {
        onOffer_(*fresh);
    }
    if (!fresh || fresh->next) {
        busy_ = false;
        if (fresh) {
            offer_ = *fresh;
            // The new list may be shorter: a count of 5 with three totals becomes 3. An empty list
            // gives 1, as the inner max keeps the upper bound from falling below the lower one.
            count_ = std::clamp(count_, 1, std::max<int>(1, static_cast<int>(offer_.costs.size())));
        }
        rebuild();
        showTopErrorSnackBar(this, AppLocalizations::of(this).purchasePriceChanged());
        co_return;
    }
    // Shown before finish, while the sheet is still there to serve as context. The sheet then
    // closes without a result, so the tile reports no purchase.
    showTopInfoSnackBar(this, AppLocalizations::of(this).chatSeatsMaxReached(fresh->max));
    busy_ = false;
    finish(std::nullopt);
}

}  // namespace zt
