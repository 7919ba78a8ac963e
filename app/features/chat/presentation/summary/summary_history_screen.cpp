/*
 * Builds the page of past summaries with its cards and pushes it onto the navigator. The cubit
 * owned by the page holds the state; onState turns each state into a fresh view, swaps out the one
 * before and adds or removes the clear-all button to match. Clicks go the other way: a card or the
 * button starts a coroutine that asks first and then calls the cubit, and the list changes only
 * when a new state comes back through onState. The page may be closed while a question is open, so
 * those coroutines hold it by QPointer.
 */
#include "features/chat/presentation/summary/summary_history_screen.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/content_filter/content_filter_views.h"
#include "core/layout/content_box.h"
#include "core/navigation/navigator_utils.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/date_formats.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "features/chat/data/datasources/summary_store.h"
#include "features/chat/presentation/summary/summary_views.h"
#include "features/chat/presentation/widgets/chat_theme_scope.h"
#include "features/chat/roles/presentation/roles_ui.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// One past summary: the time and message count over the summary, which opens and closes on a click.
class HistoryCard : public QWidget {
public:
    HistoryCard(const SummaryHistoryRecord& record, const QString& when, std::function<void()> onDelete,
                QWidget* parent)
        : QWidget(parent) {
        setObjectName(u"summary-history-card-%1"_s.arg(record.id));
        const ZtTokens tokens = zt(parent);
        const AppLocalizations& texts = AppLocalizations::of(parent);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 10, 8, 12);
        column->setSpacing(8);
        header_ = new QWidget(this);
        header_->setCursor(Qt::PointingHandCursor);
        // Only the header is filtered, so clicking in the opened text selects there and does not
        // close the card. A mouse event that a label leaves unhandled climbs to the header; the
        // delete button handles its own clicks, so deleting does not toggle the card too.
        header_->installEventFilter(this);
        auto* row = new QHBoxLayout(header_);
        row->setContentsMargins(0, 0, 0, 0);
        auto* titles = new QVBoxLayout;
        titles->setSpacing(2);
        QLabel* title = plainLabel(when, 15, QFont::DemiBold, tokens.colors.ink, header_);
        title->setObjectName(u"summary-history-when"_s);
        titles->addWidget(title);
        auto* sub = new QHBoxLayout;
        sub->setSpacing(4);
        sub->addWidget(new GlyphIcon(Glyph::chatBubbleOutline, 14, tokens.colors.inkMuted, header_));
        // The number is captured by value, so the text can be made again without the record.
        QLabel* count = followMadeText(plainLabel(texts.messagesCount(int(record.messageCountAtGeneration)),
                                                  12, QFont::Normal, tokens.colors.inkMuted, header_),
                                       [a = int(record.messageCountAtGeneration)](const AppLocalizations& t) {
                                           return t.messagesCount(a);
                                       });
        count->setObjectName(u"summary-history-count"_s);
        sub->addWidget(count);
        sub->addStretch(1);
        titles->addLayout(sub);
        row->addLayout(titles, 1);
        auto* remove = new QToolButton(header_);
        remove->setObjectName(u"summary-history-delete-%1"_s.arg(record.id));
        setThemedIcon(remove, Glyph::deleteOutline, &ThemeColors::danger, 22);
        remove->setAutoRaise(true);
        followToolTip(remove, &AppLocalizations::delete_);
        connect(remove, &QToolButton::clicked, this, [onDelete] { onDelete(); });
        row->addWidget(remove);
        column->addWidget(header_);
        text_ = new SummaryMarkdownView(this);
        text_->setMarkdown(record.summary);
        // Cards start closed, and onState builds new ones for every list, so an open card closes
        // again with the next state.
        text_->setVisible(false);
        column->addWidget(text_);
    }

    // isVisibleTo asks whether the text is hidden within the card, so the answer holds even while
    // the card itself is off screen, when isVisible would be false.
    bool expanded() const { return text_->isVisibleTo(this); }
    void setExpanded(bool open) { text_->setVisible(open); }
    SummaryMarkdownView* text() const { return text_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == header_ && event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // The pressed widget keeps the mouse until the release, which can therefore come from
            // outside; the bounds check lets the user cancel by dragging off the header.
            if (mouse->button() == Qt::LeftButton && header_->rect().contains(mouse->position().toPoint())) {
                setExpanded(!expanded());
                return true;
            }
        }
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ZtTokens tokens = zt(this);
        p.setPen(QPen(tokens.colors.line, 1));
        p.setBrush(tokens.colors.surface);
        const qreal r = tokens.borderRadius(12);
        // A 1 px pen is centred on its path, so the rectangle goes in by half a pixel: on a card
        // 300 wide the outline runs from 0.5 to 299.5 and fills pixels 0 and 299 instead of being
        // half cut off.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    }

private:
    QWidget* header_ = nullptr;
    SummaryMarkdownView* text_ = nullptr;
};

}  // namespace

// Both halves come from the same local time and the given locale rather than the system's. With a
// local offset one hour ahead of UTC, 0 gives 1 January 1970 and 01:00, written in that locale's
// style.
QString SummaryHistoryScreen::whenText(qint64 generatedAtMs, const QString& localeName) {
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(generatedAtMs).toLocalTime();
    const QString date = dateFormat(abbreviatedDatePattern(localeName), localeName).format(local);
    const QString time =
        dateFormat(QLocale(localeName).timeFormat(QLocale::ShortFormat), localeName).format(local);
    return date + u' ' + time;
}

// The store is passed on by reference and not owned here, so it must outlive the page.
SummaryHistoryScreen::SummaryHistoryScreen(QString chatId, SummaryStore& store, QWidget* parent)
    : QWidget(parent), cubit_(std::make_unique<SummaryHistoryCubit>(std::move(chatId), store)) {
    setObjectName(u"summary-history-screen"_s);
    // A plain QWidget child paints no background of its own without this; the Window role set
    // below supplies the colour.
    setAutoFillBackground(true);
    const ZtTokens tokens = zt(parent ? parent : this);
    paintRole(this, QPalette::Window, &ThemeColors::bg);

    // The bar and the body are held to the page width on wide windows, centred.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The row starts empty and stays in the bar; onState reaches it through actions_->layout() to
    // add the clear-all button, so the bar itself is not rebuilt.
    actions_ = new QWidget(this);
    auto* actionRow = new QHBoxLayout(actions_);
    actionRow->setContentsMargins(0, 0, 0, 0);
    QLabel* title = nullptr;
    layout->addWidget(new ContentAppBar(kMaxWidth,
                                        pageAppBar(this, &AppLocalizations::summaryHistory, &title, actions_),
                                        std::nullopt, this));

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(u"summary-history-scroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content grows to fill the viewport, which gives the stretches in the loading, empty and
    // error views room to centre vertically.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body_ = new QWidget;
    body_->setObjectName(u"summary-history-body"_s);
    bodyLayout_ = new QVBoxLayout(body_);
    bodyLayout_->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(new ContentBox(kMaxWidth, body_, scroll));
    layout->addWidget(scroll, 1);

    // The order matters: onState needs actions_ and bodyLayout_, so it comes after the layout is
    // built, and the listener is in place before the load starts, so no state of the load is
    // missed. The current state is drawn by hand in between. The load is detached because a
    // constructor cannot await.
    cubit_->listen(this, [this](const SummaryHistoryState& state) { onState(state); });
    onState(cubit_->state());
    async::detach(cubit_->loadHistory(), u"SummaryHistoryLoad"_s);
}

SummaryHistoryScreen::~SummaryHistoryScreen() {
    // Closed while the members are still alive; cubit_ is freed after this body, and the child
    // widgets after that, in the QWidget destructor.
    cubit_->close();
}

void SummaryHistoryScreen::onState(const SummaryHistoryState& state) {
    const ZtTokens tokens = zt(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    if (shown_) {
        retireWidget(shown_);
        shown_ = nullptr;
    }
    auto* view = new QWidget(body_);
    auto* column = new QVBoxLayout(view);
    // Null in the other states. A loaded state without records shares the view of the empty state,
    // so an emptied list never shows as a blank page.
    const auto* loaded = std::get_if<SummaryHistoryLoaded>(&state);
    if (std::holds_alternative<SummaryHistoryLoading>(state)) {
        view->setObjectName(u"summary-history-loading"_s);
        column->addStretch(1);
        column->addWidget(new ProgressSpinner(32, 3, std::nullopt, view), 0, Qt::AlignCenter);
        column->addStretch(1);
    } else if (std::holds_alternative<SummaryHistoryEmpty>(state) || (loaded && loaded->records.isEmpty())) {
        view->setObjectName(u"summary-history-empty"_s);
        column->addStretch(1);
        QColor faint = tokens.colors.inkMuted;
        faint.setAlphaF(0.5f);
        column->addWidget(new GlyphIcon(Glyph::history, 64, faint, view), 0, Qt::AlignHCenter);
        QLabel* none = followMadeText(
            plainLabel(texts.noSummaryHistoryYet(), 17, QFont::DemiBold, tokens.colors.ink, view),
            &AppLocalizations::noSummaryHistoryYet);
        none->setAlignment(Qt::AlignHCenter);
        column->addWidget(none);
        QLabel* hint = followMadeText(plainLabel(texts.generatedSummariesWillAppearHere(), 13, QFont::Normal,
                                                 tokens.colors.inkMuted, view),
                                      &AppLocalizations::generatedSummariesWillAppearHere);
        hint->setAlignment(Qt::AlignHCenter);
        column->addWidget(hint);
        column->addStretch(1);
    } else if (loaded) {
        view->setObjectName(u"summary-history-list"_s);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(12);
        for (const SummaryHistoryRecord& record : loaded->records) {
            // The card is made with the page as parent, and adding it to this column moves it
            // under the view, so it is retired together with the view.
            column->addWidget(card(record));
        }
        // Takes up the spare height, so a short list stays at the top instead of spreading out.
        column->addStretch(1);
    } else if (const auto* error = std::get_if<SummaryHistoryError>(&state)) {
        view->setObjectName(u"summary-history-error"_s);
        column->addStretch(1);
        // This text comes ready-made from the state, so it is not tied to the language as the
        // labels above are.
        QLabel* message = plainLabel(error->message, 14, QFont::Normal, tokens.colors.danger, view);
        message->setAlignment(Qt::AlignHCenter);
        message->setWordWrap(true);
        column->addWidget(message);
        column->addStretch(1);
    } else {
        // Whatever state is left gets an empty view, so shown_ is set on every path.
        view->setObjectName(u"summary-history-initial"_s);
    }
    shown_ = view;
    bodyLayout_->addWidget(view, 1);

    // The button is kept across lists and made only when the first records appear: going from
    // three records to two leaves it alone, and going from one to none retires it.
    const bool any = loaded && !loaded->records.isEmpty();
    if (any && !clearAll_) {
        clearAll_ = new QToolButton(actions_);
        clearAll_->setObjectName(u"summary-history-clear-all"_s);
        setThemedIcon(clearAll_, Glyph::deleteSweep, &ThemeColors::ink, 24);
        clearAll_->setAutoRaise(true);
        followToolTip(clearAll_, &AppLocalizations::clearAll);
        connect(clearAll_, &QToolButton::clicked, this,
                [this] { async::detach(confirmClearAll(), u"SummaryHistoryClear"_s); });
        actions_->layout()->addWidget(clearAll_);
    } else if (!any && clearAll_) {
        retireWidget(clearAll_);
        clearAll_ = nullptr;
    }
}

QWidget* SummaryHistoryScreen::card(const SummaryHistoryRecord& record) {
    // The id is copied because the click comes later, when the state that holds the record may
    // have been replaced.
    const qint64 id = record.id;
    const QPointer<SummaryHistoryScreen> self(this);
    return new HistoryCard(
        record, whenText(record.generatedAtMs, AppLocalizations::of(this).localeName()),
        [self, id] {
            if (self) {
                async::detach(self->confirmDelete(id), u"SummaryHistoryDelete"_s);
            }
        },
        this);
}

QCoro::Task<> SummaryHistoryScreen::confirmDelete(qint64 id) {
    const QPointer<SummaryHistoryScreen> self(this);
    // The texts and tokens are used only before the first wait, as the page they come from may be
    // gone after it.
    const AppLocalizations& texts = AppLocalizations::of(this);
    const ZtTokens tokens = zt(this);
    QCoro::Task<bool> asking =
        askToConfirm(this, texts.deleteSummary(), texts.deleteSummaryConfirmation(), texts.delete_(),
                     u"summary-history-delete-confirm"_s, tokens.colors.danger, tokens.colors.onDanger);
    const bool yes = co_await std::move(asking);
    // The page is tested before anything of it is touched; closing it while the question is open
    // counts as a no.
    if (!self || !yes) {
        co_return;
    }
    QCoro::Task<void> deleting = self->cubit_->deleteEntry(id);
    co_await std::move(deleting);
}

QCoro::Task<> SummaryHistoryScreen::confirmClearAll() {
    // Follows the same steps as confirmDelete, but names no button colours and so leaves them to
    // the dialog's defaults.
    const QPointer<SummaryHistoryScreen> self(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    QCoro::Task<bool> asking =
        askToConfirm(this, texts.clearAllHistory(), texts.clearAllHistoryConfirmation(), texts.clearAll(),
                     u"summary-history-clear-confirm"_s);
    const bool yes = co_await std::move(asking);
    if (!self || !yes) {
        co_return;
    }
    QCoro::Task<void> clearing = self->cubit_->deleteAll();
    co_await std::move(clearing);
}

void openSummaryHistory(QWidget* context, const QString& chatId) {
    locator::Locator& registry = locator::locator();
    // Without a registered store there is nothing to list, so the call does nothing and no page is
    // pushed.
    if (!registry.isRegistered<SummaryStore>()) {
        return;
    }
    SummaryStore* store = &registry.get<SummaryStore>();
    // The factory may run after this call returns, so it holds the context weakly and the chat id
    // by copy. If the context has died, the page is made without a parent, which its constructor
    // allows for.
    const QPointer<QWidget> from(context);
    NavigatorUtils::pushPage(context, u"summary_history"_s, [from, chatId, store] {
        return ChatThemeScope::carry(from, new SummaryHistoryScreen(chatId, *store, from.data()));
    });
}

}  // namespace zt
