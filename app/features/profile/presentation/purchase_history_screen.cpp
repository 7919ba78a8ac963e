/*
 * Loads a credit transaction history page by page and draws it as a scrolling list with a trailing
 * row that fetches the next page. The screen awaits the credits service and hands each result to
 * the list model, whose resets make the view ask the delegate for sizes and painting. The delegate
 * turns a record's raw type, amount, description and time into display text and colours through
 * the free helper functions. The screen holds the next-page token, and whether one exists decides
 * if the trailing row is there. A second flag, kept by both screen and model, blocks repeated
 * requests in the one and switches the drawn row in the other.
 */
#include "features/profile/presentation/purchase_history_screen.h"

#include <QAction>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/date_formats.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/row_fills.h"
#include "core/widgets/theme_follow.h"
#include "features/profile/presentation/credits_page.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

using Tone = TransactionKind::Tone;

// Takes seconds since the epoch, not milliseconds, and shows them in the machine's local time
// zone; the pattern gives a 12-hour clock with an AM/PM mark.
QString dateText(qint64 seconds, const QString& localeName) {
    return dateFormat(u"MMM d, yyyy • h:mm AP"_s, localeName)
        .format(QDateTime::fromSecsSinceEpoch(seconds).toLocalTime());
}

}  // namespace

TransactionKind transactionKindOf(const QString& type, const AppLocalizations& l) {
    struct Row {
        const char* type;
        // A pointer to the getter rather than its text: the table is built once and shared by all
        // calls, so a stored string would stay in the language of the first call.
        QString (AppLocalizations::*label)() const;
        Glyph glyph;
        Tone tone;
    };
    static const Row rows[] = {
        {"purchase", &AppLocalizations::transactionTypePurchase, Glyph::cart, Tone::success},
        {"ad_reward", &AppLocalizations::transactionTypeAdReward, Glyph::play, Tone::warning},
        {"ai_action", &AppLocalizations::transactionTypeAiAction, Glyph::autoAwesome, Tone::primary},
        {"initial", &AppLocalizations::transactionTypeWelcomeBonus, Glyph::gift, Tone::secondary},
        {"invite_reward", &AppLocalizations::transactionTypeInviteReward, Glyph::groupAdd, Tone::success},
        {"invite_welcome", &AppLocalizations::transactionTypeInviteWelcome, Glyph::gift, Tone::success},
        {"social_post", &AppLocalizations::transactionTypeSocialPost, Glyph::campaign, Tone::success},
        {"boost", &AppLocalizations::transactionTypeBoost, Glyph::rocket, Tone::warning},
        {"session", &AppLocalizations::transactionTypeSession, Glyph::event, Tone::warning},
        {"dice_theme", &AppLocalizations::transactionTypeDiceTheme, Glyph::casino, Tone::primary},
        {"dice_set", &AppLocalizations::transactionTypeDiceSet, Glyph::casino, Tone::primary},
        {"channel", &AppLocalizations::transactionTypeChannel, Glyph::tag, Tone::secondary},
        {"seats", &AppLocalizations::transactionTypeSeats, Glyph::eventSeat, Tone::secondary},
        {"chat_slots", &AppLocalizations::transactionTypeChatSlots, Glyph::forumOutline, Tone::secondary},
        {"character_slots", &AppLocalizations::transactionTypeCharacterSlots, Glyph::peopleOutline,
         Tone::secondary},
        {"image_slots", &AppLocalizations::transactionTypeImageSlots, Glyph::photoLibraryOutline,
         Tone::secondary},
        {"emoji_slots", &AppLocalizations::transactionTypeEmojiSlots, Glyph::emojiEmotionsOutline,
         Tone::secondary},
        {"app_theme", &AppLocalizations::transactionTypeAppTheme, Glyph::palette, Tone::primary},
        {"cosmetic", &AppLocalizations::transactionTypeCosmetic, Glyph::autoAwesomeOutline, Tone::primary},
        {"cosmetic_pack", &AppLocalizations::transactionTypeCosmeticPack, Glyph::autoAwesomeOutline,
         Tone::primary},
        {"animated_picture", &AppLocalizations::transactionTypeAnimatedPicture, Glyph::gifBoxOutline,
         Tone::primary},
        {"ai_draft", &AppLocalizations::transactionTypeAiDraft, Glyph::autoAwesome, Tone::primary},
        {"character_portrait", &AppLocalizations::transactionTypeCharacterPortrait, Glyph::brushOutline,
         Tone::primary},
        {"translations", &AppLocalizations::transactionTypeTranslations, Glyph::translate, Tone::primary},
        {"refund", &AppLocalizations::transactionTypeRefund, Glyph::undo, Tone::success},
        {"adjustment", &AppLocalizations::transactionTypeAdjustment, Glyph::tune, Tone::muted},
    };
    // The match is exact and case-sensitive. The getter runs on the `l` of this call, so the label
    // is in the caller's current language.
    for (const Row& row : rows) {
        if (type == QLatin1String(row.type)) {
            return TransactionKind{(l.*row.label)(), row.glyph, row.tone};
        }
    }
    // A type missing from the table still gets a row: its raw string becomes the label, with a
    // neutral receipt glyph and the muted tone.
    return TransactionKind{type, Glyph::receipt, Tone::muted};
}

QColor toneColor(Tone tone, const ZtTokens& tokens) {
    switch (tone) {
        case Tone::success:
            return tokens.colors.success;
        case Tone::warning:
            return tokens.colors.warning;
        case Tone::primary:
            return tokens.colors.primary;
        case Tone::secondary:
            return tokens.colors.secondary;
        case Tone::muted:
            return tokens.colors.inkMuted;
    }
    // Reached only by a value outside the listed tones. It stands after the switch instead of in a
    // default case, so compilers can still warn when a new tone is not handled.
    return tokens.colors.inkMuted;
}

// Cuts the text at the first " [" and then at the first " (", so "Dragon pack [id7] (x2)" becomes
// "Dragon pack". The space is part of the search, so "roll(2)" stays whole.
QString shortDescription(const QString& description) {
    QString shown = description;
    const qsizetype bracket = shown.indexOf(" ["_L1);
    // Greater than zero, not just found: a text that begins with the marker is kept, since cutting
    // at 0 would leave nothing to show.
    if (bracket > 0) {
        shown.truncate(bracket);
    }
    const qsizetype paren = shown.indexOf(" ("_L1);
    if (paren > 0) {
        shown.truncate(paren);
    }
    return shown;
}

// Zero reads as the localized word for free. A gain gets an explicit plus, 50 giving "+50", while
// a negative number already brings its own sign, -3 giving "-3".
QString amountText(qint64 amount, const AppLocalizations& l10n) {
    if (amount == 0) {
        return l10n.free();
    }
    return amount > 0 ? u"+"_s + QString::number(amount) : QString::number(amount);
}

int TransactionListModel::rowCount(const QModelIndex& parent) const {
    // A flat list, so a valid parent has no children. With 20 records and a further page there are
    // 21 rows, the last being the load-more row; without a further page there are 20.
    return parent.isValid() ? 0 : static_cast<int>(records_.size()) + (more_ ? 1 : 0);
}

QVariant TransactionListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    // True only for the load-more row, as record rows run from 0 to size - 1. The row past them
    // exists only while `more_` is set.
    const bool last = index.row() == records_.size();
    switch (role) {
        case loadMoreRole:
            return last;
        case loadingMoreRole:
            return loadingMore_;
        case Qt::DisplayRole:
            // The load-more row has no record behind it, so it must be answered before `at()`,
            // which would be out of range there.
            return last ? QVariant() : QVariant(records_.at(index.row()).description);
        default:
            return {};
    }
}

// Replaces the whole list, for a first load or a refresh. Clearing `loadingMore_` puts the
// trailing row back to its text form, so callers need no separate setLoadingMore(false).
void TransactionListModel::setRecords(QList<CreditTransactionRecord> records, bool more) {
    beginResetModel();
    records_ = std::move(records);
    more_ = more;
    loadingMore_ = false;
    endResetModel();
}

void TransactionListModel::append(const QList<CreditTransactionRecord>& records, bool more) {
    // A full reset, because the load-more row moves or vanishes along with the new rows: 20
    // records plus that row, then 20 more with nothing after them, goes from 21 rows to 40. Model
    // indexes held across this call become invalid.
    beginResetModel();
    records_.append(records);
    more_ = more;
    loadingMore_ = false;
    endResetModel();
}

void TransactionListModel::setLoadingMore(bool loading) {
    loadingMore_ = loading;
    // Only the load-more row looks different while loading, so only it is repainted. Without
    // `more_` that row does not exist and there is nothing to signal.
    if (more_) {
        const QModelIndex end = index(static_cast<int>(records_.size()));
        Q_EMIT dataChanged(end, end);
    }
}

TransactionDelegate::TransactionDelegate(QWidget* view) : QStyledItemDelegate(view), view_(view) {}

// The two row heights differ, which is why the view must not be told that its items are uniform.
QSize TransactionDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    return QSize(option.rect.width(),
                 index.data(TransactionListModel::loadMoreRole).toBool() ? kLoadMoreHeight : kRowHeight);
}

void TransactionDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    // Valid only while the view sits directly on a TransactionListModel. A proxy model in between
    // would make this cast wrong, and the row number might no longer match the record.
    const auto* model = static_cast<const TransactionListModel*>(index.model());
    // Colours and texts are looked up through the view at each paint, so nothing here has to be
    // refreshed when they change.
    const ZtTokens tokens = zt(view_);
    const AppLocalizations& l10n = AppLocalizations::of(view_);
    const QRect box = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (index.data(TransactionListModel::loadMoreRole).toBool()) {
        QFont f = option.font;
        f.setBold(true);
        painter->setFont(f);
        painter->setPen(tokens.colors.primary);
        const bool busy = index.data(TransactionListModel::loadingMoreRole).toBool();
        if (busy) {
            // A small static ring: the list repaints only when the page arrives.
            QPen pen(tokens.colors.primary, 2);
            painter->setPen(pen);
            // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three
            // o'clock. Starting at the top and sweeping 270 degrees leaves the upper right quarter
            // open.
            painter->drawArc(QRectF(box.center().x() - 9, box.center().y() - 9, 18, 18), 90 * 16, 270 * 16);
        } else {
            painter->drawText(box, Qt::AlignCenter, l10n.loadMore());
        }
        // Balances the save() above; this early return needs its own restore or the painter state
        // would leak into the next row.
        painter->restore();
        return;
    }
    // Safe to index only after the load-more row has been dealt with, since its row number equals
    // the record count.
    const CreditTransactionRecord& record = model->records().at(index.row());
    const TransactionKind kind = transactionKindOf(record.transactionType, l10n);
    const QColor accent = toneColor(kind.tone, tokens);
    const QRectF disc(box.left() + 16, box.center().y() - 20, 40, 40);
    QColor wash = accent;
    wash.setAlphaF(0.15);
    // In bands of rows: a disc of 40 px is spans enough for QPainter to hand its fill to its threads and
    // wait for them, at every row of every frame of a scroll.
    painter->setPen(Qt::NoPen);
    fillEllipse(*painter, disc, wash);
    paintGlyph(*painter, kind.glyph, QRectF(disc.center().x() - 10, disc.center().y() - 10, 20, 20), accent);

    // The amount column first, so the texts know their room.
    QFont bold = option.font;
    bold.setBold(true);
    QFont small = option.font;
    small.setPointSizeF(option.font.pointSizeF() * 0.85);
    const QString amount = amountText(record.amount, l10n);
    const QColor amountColour = record.amount > 0   ? tokens.colors.success
                                : record.amount < 0 ? tokens.colors.danger
                                                    : tokens.colors.inkMuted;
    const QFontMetrics boldMetrics(bold);
    const QFontMetrics smallMetrics(small);
    // An unknown balance becomes an empty string, which adds no width to the amount column and is
    // not drawn below.
    const QString balance = record.balanceKnown ? l10n.balanceAfter(record.balanceAfter) : QString();
    const int right = box.right() - 16;
    // Both lines share one right-aligned column as wide as the longer of them, so neither is
    // clipped.
    const int trailing =
        std::max(boldMetrics.horizontalAdvance(amount), smallMetrics.horizontalAdvance(balance));
    painter->setFont(bold);
    painter->setPen(amountColour);
    const int top = box.top() + 14;
    painter->drawText(QRect(right - trailing, top, trailing, boldMetrics.height()), Qt::AlignRight, amount);
    if (!balance.isEmpty()) {
        painter->setFont(small);
        painter->setPen(tokens.colors.inkMuted);
        painter->drawText(
            QRect(right - trailing, top + boldMetrics.height() + 4, trailing, smallMetrics.height()),
            Qt::AlignRight, balance);
    }

    const int left = static_cast<int>(disc.right()) + 14;
    // What remains between disc and amount column, less a gap of 12. For a row 400 wide starting
    // at 0, `right` is 383 and `left` is 70, so a column of 80 leaves 221. In a very narrow window
    // the result would be negative, hence the floor of 0.
    const int width = std::max(0, right - trailing - 12 - left);
    int y = box.top() + 10;
    painter->setFont(bold);
    painter->setPen(tokens.colors.ink);
    painter->drawText(QRect(left, y, width, boldMetrics.height()), Qt::AlignLeft,
                      boldMetrics.elidedText(kind.label, Qt::ElideRight, width));
    y += boldMetrics.height() + 2;
    painter->setFont(small);
    painter->setPen(tokens.colors.inkMuted);
    const QString description = shortDescription(record.description);
    // Without a description `y` does not advance, so the date moves up into its place instead of
    // leaving a blank line.
    if (!description.isEmpty()) {
        painter->drawText(QRect(left, y, width, smallMetrics.height()), Qt::AlignLeft,
                          smallMetrics.elidedText(description, Qt::ElideRight, width));
        y += smallMetrics.height() + 2;
    }
    painter->drawText(
        QRect(left, y, width, smallMetrics.height()), Qt::AlignLeft,
        smallMetrics.elidedText(dateText(record.createdAt, l10n.localeName()), Qt::ElideRight, width));
    painter->setPen(QPen(tokens.colors.line, 1));
    // QRect::bottom() is the last pixel row inside the box, so adding 0.5 centres the one-pixel
    // line on it and keeps it sharp under antialiasing. The line starts at the text, leaving the
    // disc's column open.
    painter->drawLine(QPointF(left, box.bottom() + 0.5), QPointF(box.right() - 16, box.bottom() + 0.5));
    painter->restore();
}

PurchaseHistoryScreen::PurchaseHistoryScreen(CreditsService& credits, QWidget* parent)
    : QWidget(parent), credits_(credits) {
    setObjectName(u"purchase-history-screen"_s);
    // Without a parent the screen itself serves for the lookup, here and for the tokens below.
    const AppLocalizations& l10n = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    const ZtTokens tokens = zt(parent ? parent : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    frame_ = followMadeText(new CreditsPageFrame(l10n.transactionHistory(), this),
                            &AppLocalizations::transactionHistory);
    column->addWidget(frame_);

    auto* body = new QWidget;
    // The order of the addWidget calls is a contract with show(), which selects by number: 0
    // spinner, 1 empty state, 2 list.
    states_ = new QStackedLayout(body);
    auto* spinnerBox = new QWidget;
    auto* spinnerColumn = new QVBoxLayout(spinnerBox);
    spinnerColumn->addWidget(new ProgressSpinner(32, 3, tokens.colors.primary, spinnerBox), 0,
                             Qt::AlignCenter);
    states_->addWidget(spinnerBox);

    auto* empty = new QWidget;
    empty->setObjectName(u"history-empty"_s);
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    QColor faded = tokens.colors.inkMuted;
    faded.setAlphaF(0.5);
    emptyColumn->addWidget(new GlyphIcon(Glyph::receipt, 64, faded, empty), 0, Qt::AlignHCenter);
    auto* emptyText = new QLabel(empty);
    followText(emptyText, &AppLocalizations::noTransactionsYet);
    paintRole(emptyText, QPalette::WindowText, &ThemeColors::inkMuted);
    emptyColumn->addWidget(emptyText, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    states_->addWidget(empty);

    list_ = new QListView;
    list_->setObjectName(u"history-list"_s);
    list_->setModel(&model_);
    // setItemDelegate does not take ownership; passing the list as parent is what frees the
    // delegate with it.
    list_->setItemDelegate(new TransactionDelegate(list_));
    list_->setUniformItemSizes(false);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setMouseTracking(true);
    list_->viewport()->setAutoFillBackground(false);
    // Makes the actions added to the list its right-click menu, so the refresh action serves both
    // as menu entry and as keyboard shortcut.
    list_->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* refresh = new QAction(list_);
    followText(refresh, &AppLocalizations::refresh);
    refresh->setShortcut(QKeySequence::Refresh);
    // With window scope the refresh keys do not depend on the list itself having the keyboard
    // focus.
    refresh->setShortcutContext(Qt::WindowShortcut);
    connect(refresh, &QAction::triggered, this, [this] { async::detach(loadTransactions(), u"History"_s); });
    list_->addAction(refresh);
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) {
        // Clicks on record rows do nothing; only the trailing row starts a request.
        if (index.data(TransactionListModel::loadMoreRole).toBool()) {
            async::detach(loadMore(), u"HistoryPage"_s);
        }
    });
    states_->addWidget(list_);
    frame_->setBody(body);
    // Chooses the page for the initial state before the request starts, so the stack is already
    // right while the first answer is awaited.
    show();
    async::detach(loadTransactions(), u"History"_s);
}

// Returns at once, showing nothing, when `context` has no navigator. Otherwise it waits on the
// result of the push.
QCoro::Task<void> PurchaseHistoryScreen::open(QWidget* context, CreditsService& credits) {
    Navigator* navigator = Navigator::of(context);
    if (!navigator) {
        co_return;
    }
    CreditsService* source = &credits;
    // The page is built by a callback, by which time `context` may be gone. The guarded pointer
    // then yields null, which the constructor accepts. `credits` has no such guard and must
    // outlive the page.
    QPointer<QWidget> parent(context);
    async::SharedResult<QVariant> left = navigator->push(std::make_unique<PageRoute>(
        RouteSettings{u"purchase_history"_s, {}},
        [source, parent] { return new PurchaseHistoryScreen(*source, parent.data()); }));
    co_await left;
}

// Hides QWidget::show() by name: on this type it picks the stack page and does not make the widget
// visible. Loading takes precedence over the record count, so the empty state cannot flash up
// before the first answer.
void PurchaseHistoryScreen::show() {
    states_->setCurrentIndex(loading_ ? 0 : model_.records().isEmpty() ? 1 : 2);
}

QCoro::Task<void> PurchaseHistoryScreen::loadTransactions() {
    // The screen can be destroyed while the request is pending, so no member may be touched after
    // the await until this pointer has been checked.
    QPointer<PurchaseHistoryScreen> self(this);
    const TransactionHistoryResult page = co_await credits_.getTransactions();
    if (!self) {
        co_return;
    }
    // A failed refresh keeps what is shown; a failed first load shows the empty state.
    if (!page.failed || loading_) {
        // A refresh also replaces the token, so paging starts over behind the new first page. The
        // model must be told in the same step, or its load-more row would disagree with the token.
        nextToken_ = page.nextToken;
        model_.setRecords(page.transactions, nextToken_.has_value());
    }
    // Nothing sets this back to true here, so a later refresh leaves the list on screen instead of
    // returning to the spinner.
    loading_ = false;
    show();
}

QCoro::Task<void> PurchaseHistoryScreen::loadMore() {
    // A second click while a page is on its way, or a call with no further page, ends here;
    // otherwise the same page could be requested and appended twice.
    if (loadingMore_ || !nextToken_) {
        co_return;
    }
    // Set before the await, as other clicks are handled while this coroutine is suspended. The
    // screen's flag blocks them, the model's copy draws the ring.
    loadingMore_ = true;
    model_.setLoadingMore(true);
    QPointer<PurchaseHistoryScreen> self(this);
    const TransactionHistoryResult page = co_await credits_.getTransactions(nextToken_);
    if (!self) {
        co_return;
    }
    // Cleared on failure as well as success, otherwise no further page could be requested.
    loadingMore_ = false;
    if (page.failed) {
        // The token stays: Load More tries the same page again.
        model_.setLoadingMore(false);
        co_return;
    }
    nextToken_ = page.nextToken;
    // An answer without a token removes the load-more row. append() also clears the model's
    // loading flag, so only the failure path above has to do it by hand.
    model_.append(page.transactions, nextToken_.has_value());
    show();
}

}  // namespace zt
