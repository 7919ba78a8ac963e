/*
 * Shows a chat's AI summary in a bottom sheet, from the first offer through streaming to the
 * finished text or an error. showChatSummarySheet builds the sheet, whose cubit reports states;
 * showView turns each state into a new body for the scroll area, except that streamed text grows
 * in place. Generating goes through consent, the loaded messages and the cubit, and a lack of
 * credits leads to the paywall and from there back to generating. The price is fetched separately
 * and changes just the trailing part of the current generate button. Coroutines that use the sheet
 * after a wait first check through a QPointer that it still exists.
 */
#include "features/chat/presentation/summary/chat_summary_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/ai_consent/ai_consent_gates.h"
#include "core/ai_features/ai_services.h"
#include "core/errors/app_exception.h"
#include "core/navigation/overlays.h"
#include "core/services/credits_service.h"
#include "core/services/websocket_service.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/rounded_panel.h"
#include "core/widgets/theme_follow.h"
#include "features/chat/data/services/chat_summary_service.h"
#include "features/chat/presentation/bloc/messages_bloc.h"
#include "features/chat/presentation/summary/summary_history_screen.h"
#include "features/chat/presentation/summary/summary_views.h"
#include "features/chat/presentation/widgets/chat_theme_scope.h"
#include "features/chat/roles/presentation/roles_ui.h"
#include "features/shop/presentation/insufficient_credits_dialog.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(lcSummarySheet, "zt.chat.summary.sheet")

bool storyLine(const Message& m) {
    // Decides whether the initial view offers a summary at all: a chat holding other kinds of
    // messages alone, or just deleted story lines, keeps its button disabled.
    return !m.deleted && (m.messageType == MessageType::ic || m.messageType == MessageType::narrator);
}

QLabel* centred(const QString& text, int size, QFont::Weight weight, const QColor& colour, QWidget* parent) {
    QLabel* label = plainLabel(text, size, weight, colour, parent);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}

// The price inside a generate button: a diamond outline and the number on a faint rounded ground.
class PriceBadge : public QWidget {
public:
    // The fixed width is the number plus 26 pixels, matched to paintEvent: the text starts at 19,
    // after the 12-pixel diamond at 5. A number 14 pixels wide gives a badge of 40 and a text box
    // of 18, ending 3 pixels before the edge.
    PriceBadge(qint64 credits, QColor ink, QWidget* parent) : QWidget(parent), ink_(std::move(ink)) {
        setObjectName(u"summary-price-badge"_s);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        text_ = QString::number(credits);
        // The number is painted, not held in a label, so assistive tools get it from here.
        setAccessibleName(text_);
        QFont f = font();
        f.setPixelSize(12);
        f.setBold(true);
        setFont(f);
        setFixedSize(QFontMetrics(f).horizontalAdvance(text_) + 14 + 12, 20);
    }
    const QString& text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The ground is the ink itself at 18 percent, so the badge fits whatever colour it is
        // given.
        QColor ground = ink_;
        ground.setAlphaF(0.18f);
        p.setPen(Qt::NoPen);
        p.setBrush(ground);
        p.drawRoundedRect(QRectF(rect()), 8, 8);
        const QIcon diamond = glyphIcon(Glyph::diamondOutline, ink_, 12);
        diamond.paint(&p, QRect(5, 4, 12, 12));
        p.setPen(ink_);
        p.drawText(QRect(19, 0, width() - 22, height()), Qt::AlignVCenter | Qt::AlignLeft, text_);
    }

private:
    QColor ink_;
    QString text_;
};

// A button with a view after its label (the price): the label keeps its place, the view sits at the end.
class PricedButton : public QPushButton {
public:
    PricedButton(const QString& label, const char* kind, QWidget* parent) : QPushButton(label, parent) {
        setProperty(ZtStyle::kButtonKind, QString::fromLatin1(kind));
    }
    // Deletes the previous view and takes over the new one; null just removes it. The view must
    // already be a child of this button, since place() moves it in the button's coordinates.
    // show() is needed because a child added to a visible parent stays hidden, and
    // updateGeometry() makes the layout ask for the new sizeHint.
    void setTrailing(QWidget* trailing) {
        delete trailing_;
        trailing_ = trailing;
        if (trailing_) {
            trailing_->setAttribute(Qt::WA_TransparentForMouseEvents);
            trailing_->show();
        }
        updateGeometry();
        place();
    }
    QWidget* trailing() const { return trailing_; }
    QSize sizeHint() const override {
        QSize size = QPushButton::sizeHint();
        if (trailing_) {
            // Room for the view and the gap of 8 before it: a badge of 40 widens the button by 48.
            // room() must reserve the same amount, or the label and the view would overlap.
            size.rwidth() += trailing_->width() + 8;
        }
        return size;
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QPushButton::resizeEvent(event);
        place();
    }
    void paintEvent(QPaintEvent* event) override {
        if (!trailing_) {
            QPushButton::paintEvent(event);
            return;
        }
        // The label is centred in the room left of the price, so label and price sit together.
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        painter.drawControl(QStyle::CE_PushButtonBevel, option);
        // Narrowed only after the bevel is drawn, so the ground spans the full width and just the
        // label is centred in less.
        option.rect.setWidth(option.rect.width() - room());
        painter.drawControl(QStyle::CE_PushButtonLabel, option);
    }

private:
    int room() const { return trailing_ ? trailing_->width() + 8 : 0; }
    void place() {
        if (!trailing_) {
            return;
        }
        // Finds where the centred label ends. With a width of 200, a view of 40, a text of 90 and
        // an icon of 18, the content is 112 and the room 48, so the label ends at (200 - 48 + 112)
        // / 2 = 132.
        const int content =
            fontMetrics().horizontalAdvance(text()) + (icon().isNull() ? 0 : iconSize().width() + 4);
        const int labelEnd = (width() - room() + content) / 2;
        // The view goes 8 after the label, but stays at least 10 from the right edge. In the
        // example above that is min(140, 150) = 140.
        trailing_->move(std::min(labelEnd + 8, width() - trailing_->width() - 10),
                        (height() - trailing_->height()) / 2);
    }

    // Guarded because the view is an ordinary child widget: if it is deleted elsewhere, this reads
    // null and the button goes back to plain painting.
    QPointer<QWidget> trailing_;
};

}  // namespace

// Both closures hold the bloc through a QPointer, so they may outlive it: loaded then answers
// nullopt and watch does nothing.
SummaryMessages SummaryMessages::of(MessagesBloc& messages) {
    QPointer<MessagesBloc> held(&messages);
    SummaryMessages s;
    s.loaded = [held]() -> std::optional<QList<Message>> {
        if (!held) {
            return std::nullopt;
        }
        const MessagesState& state = held->state();
        // While older messages are being fetched the present ones still count as loaded. Nullopt
        // means "not loaded", which differs from an empty list: generateSummary stops on the first
        // and carries on with the second.
        if (state.status != MessagesStatus::success && state.status != MessagesStatus::loadingMore) {
            return std::nullopt;
        }
        return state.messages;
    };
    s.watch = [held](QObject* context, std::function<void()> changed) {
        if (held) {
            held->listen(context, [changed](const MessagesState&) { changed(); });
        }
    };
    return s;
}

// Collects what the running app has registered. An absent service leaves a null pointer or an
// empty closure instead of failing here; the constructor and the methods check for these.
ChatSummaryBottomSheet::Services ChatSummaryBottomSheet::Services::app() {
    locator::Locator& registry = locator::locator();
    Services s;
    s.summaries = registry.isRegistered<ChatSummaryService>() ? &registry.get<ChatSummaryService>() : nullptr;
    s.credits = registry.isRegistered<CreditsService>() ? &registry.get<CreditsService>() : nullptr;
    if (registry.isRegistered<ModelSettingsService>()) {
        QPointer<ModelSettingsNotifier> settings(&registry.get<ModelSettingsService>().settings());
        // Once the notifier is gone this falls back to default settings.
        s.modelSettings = [settings] { return settings ? settings->value() : ModelSettings{}; };
    }
    WebSocketService* socket =
        registry.isRegistered<WebSocketService>() ? &registry.get<WebSocketService>() : nullptr;
    QPointer<WebSocketService> heldSocket(socket);
    // The captured pointer is read only before the wait. After it the coroutine uses nothing but
    // its own frame, so the closure need not live until the answer comes.
    s.estimate = [heldSocket](QString chatId) -> QCoro::Task<qint64> {
        if (!heldSocket) {
            // Ends up in fetchEstimate, which logs it and leaves the button without a price.
            throw std::runtime_error("no realtime connection");
        }
        QCoro::Task<EstimateSummaryCostResponse> asking = heldSocket->requestEstimateSummaryCost(chatId);
        const EstimateSummaryCostResponse answer = co_await std::move(asking);
        co_return answer.creditsNeeded;
    };
    s.consent = [](QWidget* context) { return ensureAiConsent(context); };
    s.paywall = [](QWidget* context, qint64 credits) {
        return showInsufficientCreditsDialog(context, credits);
    };
    s.openHistory = [](QWidget* context, QString chatId) { openSummaryHistory(context, chatId); };
    s.locale = [](const QWidget* context) {
        return ChatSummaryBottomSheet::localeOf(AppLocalizations::of(context).localeName());
    };
    return s;
}

// Brings a catalogue name into the form language_REGION: "pt-br" becomes "pt_BR" and "EN" becomes
// "en". With more than two parts the middle ones are dropped, so "zh_Hans_CN" gives "zh_CN". An
// empty name gives "en".
QString ChatSummaryBottomSheet::localeOf(const QString& catalogueLocale) {
    QString name = catalogueLocale;
    name.replace(u'-', u'_');
    const QStringList parts = name.split(u'_', Qt::SkipEmptyParts);
    if (parts.isEmpty()) {
        return u"en"_s;
    }
    if (parts.size() == 1) {
        return parts[0].toLower();
    }
    return parts[0].toLower() + u'_' + parts.last().toUpper();
}

// The clock is looked up in the services_ member because the parameter has been moved from by
// then. The same clock goes to the cubit and to the streaming cursor, so one injected clock drives
// both.
ChatSummaryBottomSheet::ChatSummaryBottomSheet(QString chatId, qint64 messageCount, SummaryMessages messages,
                                               Services services, QWidget* parent)
    : QWidget(parent),
      chatId_(std::move(chatId)),
      messageCount_(messageCount),
      messages_(std::move(messages)),
      services_(std::move(services)),
      clock_(services_.clock ? *services_.clock : async::defaultClock()) {
    setObjectName(u"chat-summary-sheet"_s);
    // Built inside the sheet's builder: without its services the sheet shows its error view rather
    // than throwing out of the sheet being built.
    if (services_.summaries && services_.credits) {
        cubit_ = std::make_unique<ChatSummaryCubit>(chatId_, *services_.summaries, *services_.credits,
                                                    services_.modelSettings, &clock_);
    }
    const ZtTokens tokens = zt(parent ? parent : this);
    const AppLocalizations& texts = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 4, 8, 8);
    header->setSpacing(10);
    header->addWidget(new GlyphIcon(Glyph::autoAwesome, 22, tokens.colors.primary, this));
    header->addWidget(followMadeText(plainLabel(texts.aiSummary(), 20, QFont::Bold, tokens.colors.ink, this),
                                     &AppLocalizations::aiSummary),
                      1);
    auto* close = new QToolButton(this);
    close->setObjectName(u"chat-summary-close"_s);
    setThemedIcon(close, Glyph::clear, &ThemeColors::ink, 24);
    close->setAutoRaise(true);
    followToolTip(close, &AppLocalizations::close);
    connect(close, &QToolButton::clicked, this, [this] { closeRoute(this); });
    header->addWidget(close);
    column->addLayout(header);
    auto* divider = new QWidget(this);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    paintRole(divider, QPalette::Window, &ThemeColors::line);
    column->addWidget(divider);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(u"chat-summary-scroll"_s);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the bar always present the text width stays the same, so a streaming summary does not
    // rewrap at the moment it outgrows the view.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll_, 1);
    setMinimumHeight(360);

    // The early return also keeps loadCachedSummary from starting, which uses cubit_ without
    // checking it.
    if (!cubit_) {
        showView(ChatSummaryError{});
        return;
    }
    // Registered before any loading starts, so no state the loads produce is missed.
    cubit_->listen(this, [this](const ChatSummaryState& state) { onState(state); });
    if (messages_.watch) {
        messages_.watch(this, [this] {
            // Only the initial view depends on the messages (story content enables its button).
            if (view_ == View::initial && hasStoryContent() != initialHadStory_) {
                // Reached only when the answer has flipped. Otherwise each arriving message would
                // replace the view, and with it the button the user may be pressing.
                showView(cubit_->state());
            }
        });
    }
    showView(cubit_->state());
    // The two loads run side by side and neither waits for the other: a stored summary arrives as
    // a new state and replaces the view, while the price only redecorates the button.
    async::detach(loadCachedSummary(), u"SummaryStored"_s);
    async::detach(fetchEstimate(), u"SummaryEstimate"_s);
}

ChatSummaryBottomSheet::~ChatSummaryBottomSheet() {
    if (cubit_) {
        cubit_->close();
    }
}

// Messages that are not loaded yet count as no story; the watch set up in the constructor corrects
// the view once they arrive.
bool ChatSummaryBottomSheet::hasStoryContent() const {
    const std::optional<QList<Message>> loaded = messages_.loaded ? messages_.loaded() : std::nullopt;
    return loaded && std::any_of(loaded->cbegin(), loaded->cend(), storyLine);
}

// Nothing of the sheet is used after the wait, so no check for its existence is needed here.
QCoro::Task<> ChatSummaryBottomSheet::loadCachedSummary() {
    QCoro::Task<void> loading = cubit_->loadCachedSummary(messageCount_);
    co_await std::move(loading);
}

// Learns what a summary will cost. With the user's own key the price is 0 and no request is made;
// decorate shows no badge for 0. If the request fails, estimate_ keeps its earlier value, and
// generating stays possible without a price.
QCoro::Task<> ChatSummaryBottomSheet::fetchEstimate() {
    const QPointer<ChatSummaryBottomSheet> self(this);
    const ModelSettings settings = services_.modelSettings ? services_.modelSettings() : ModelSettings{};
    if (settings.usesOwnKey()) {
        estimate_ = 0;
        redecorate();
        co_return;
    }
    if (!services_.estimate) {
        co_return;
    }
    estimateLoading_ = true;
    // Puts the small spinner into the button at once, if the current view has a priced one.
    redecorate();
    std::optional<qint64> price;
    // Catching everything here lets the code below run after a failure too; otherwise
    // estimateLoading_ would stay set and the spinner would turn for good.
    try {
        QCoro::Task<qint64> asking = services_.estimate(chatId_);
        price = co_await std::move(asking);
    } catch (...) {
        qCInfo(lcSummarySheet).noquote()
            << u"Failed to fetch estimate from backend: "_s + caughtFailureText();
    }
    // The sheet may have been closed during the request. Everything below writes to members, and
    // the catch block above uses none.
    if (!self) {
        co_return;
    }
    estimateLoading_ = false;
    if (price) {
        estimate_ = *price;
    }
    redecorate();
}

// Shared by the generate, generate again and retry buttons and by the paywall. It leaves quietly
// when consent is refused, the sheet has closed or the messages are not loaded; the outcome of the
// generation itself arrives through onState.
QCoro::Task<> ChatSummaryBottomSheet::generateSummary() {
    if (!cubit_) {
        co_return;
    }
    const QPointer<ChatSummaryBottomSheet> self(this);
    bool consented = false;
    if (services_.consent) {
        QCoro::Task<bool> asking = services_.consent(this);
        consented = co_await std::move(asking);
    } else {
        // Without a consent closure there is nobody to ask, and generating goes on.
        consented = true;
    }
    if (!consented || !self) {
        co_return;
    }
    // Read after the consent question, which may stay open for a while, so that the messages are
    // those present now and not those at the tap.
    const std::optional<QList<Message>> loaded = messages_.loaded ? messages_.loaded() : std::nullopt;
    if (!loaded) {
        co_return;
    }
    QList<Message> sent;
    for (const Message& m : *loaded) {
        // Wider than storyLine: a chat needs a story line to enable the first button, but other
        // messages are sent along as well. Only deleted and system ones stay out.
        if (!m.deleted && m.messageType != MessageType::system) {
            sent.append(m);
        }
    }
    const QString locale = services_.locale ? services_.locale(this) : u"en"_s;
    // The count is the one the sheet was opened with, not the size of the filtered list.
    QCoro::Task<void> generating = cubit_->generateSummaryStream(locale, messageCount_, sent);
    co_await std::move(generating);
}

// Opens the paywall for the amount the cubit reported. If it answers true and the sheet is still
// open, generating starts again from the top, including the consent step; otherwise the view stays
// as it is.
QCoro::Task<> ChatSummaryBottomSheet::offerCredits(qint64 needed) {
    const QPointer<ChatSummaryBottomSheet> self(this);
    if (!services_.paywall) {
        co_return;
    }
    QCoro::Task<bool> paying = services_.paywall(this, needed);
    const bool covered = co_await std::move(paying);
    if (self && covered) {
        co_await self->generateSummary();
    }
}

void ChatSummaryBottomSheet::onState(const ChatSummaryState& state) {
    // The view changes before the paywall opens, so the initial view with its button lies behind
    // the dialog and is there again if the user declines.
    showView(state);
    if (const auto* poor = std::get_if<ChatSummaryInsufficientCredits>(&state)) {
        // Detached because a state listener cannot wait for the dialog to be answered.
        async::detach(offerCredits(poor->requiredCredits), u"SummaryPaywall"_s);
    }
}

// Picks the view for a state and swaps it into the scroll area. view_ is set before the builder
// runs and tells later calls, and the message watch, what is on show.
void ChatSummaryBottomSheet::showView(const ChatSummaryState& state) {
    // A streaming text that keeps streaming grows in place: no new view for every piece.
    if (const auto* streaming = std::get_if<ChatSummaryStreaming>(&state)) {
        // Both conditions are needed: the first piece has no text view yet and must build one.
        if (view_ == View::streaming && text_) {
            text_->setMarkdown(streaming->partialSummary);
            return;
        }
    }
    // These point into the view about to go. Clearing them first keeps redecorate() from touching
    // a retired button; the builders set again those their view has.
    text_ = nullptr;
    cursor_ = nullptr;
    generate_ = nullptr;
    QWidget* next = nullptr;
    if (const auto* error = std::get_if<ChatSummaryError>(&state)) {
        view_ = View::error;
        next = errorView(*error);
    } else if (const auto* loaded = std::get_if<ChatSummaryLoaded>(&state)) {
        view_ = View::loaded;
        next = loadedView(*loaded);
    } else if (const auto* streaming = std::get_if<ChatSummaryStreaming>(&state)) {
        view_ = View::streaming;
        next = streamingView(streaming->partialSummary);
    } else if (std::holds_alternative<ChatSummaryLoading>(state)) {
        view_ = View::loading;
        next = loadingView();
    } else {
        // Every remaining state lands here, including the one for insufficient credits.
        view_ = View::initial;
        next = initialView();
    }
    // Taken out first because setWidget() deletes the widget it replaces on the spot, and the old
    // view may hold the button whose click is still being handled.
    if (QWidget* old = scroll_->takeWidget()) {
        retireWidget(old);
    }
    body_ = next;
    scroll_->setWidget(body_);
}

QWidget* ChatSummaryBottomSheet::initialView() {
    const ZtTokens tokens = zt(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    const bool story = hasStoryContent();
    // Remembers which answer this view was built for, so the message watch can tell when it no
    // longer holds.
    initialHadStory_ = story;
    // Made without a parent, as in the other builders: the scroll area takes ownership in
    // showView.
    auto* view = new QWidget;
    view->setObjectName(u"chat-summary-initial"_s);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(24, 32, 24, 24);
    column->setSpacing(12);
    QColor iconColour = tokens.colors.primary;
    iconColour.setAlphaF(0.5f);
    QColor faint = tokens.colors.inkMuted;
    faint.setAlphaF(0.4f);
    column->addWidget(new GlyphIcon(Glyph::autoAwesome, 64, story ? iconColour : faint, view), 0,
                      Qt::AlignHCenter);
    column->addWidget(centred(story ? texts.getAiPoweredSummary() : texts.noRoleplayContentYet(), 18,
                              QFont::DemiBold, tokens.colors.ink, view));
    column->addWidget(centred(story ? texts.aiSummaryDescription() : texts.startWritingToGenerateSummary(),
                              14, QFont::Normal, tokens.colors.inkMuted, view));
    column->addSpacing(8);
    auto* button = followMadeText(new PricedButton(texts.generateSummary(), "filled", view),
                                  &AppLocalizations::generateSummary);
    button->setObjectName(u"chat-summary-generate"_s);
    setThemedIcon(button, Glyph::autoAwesome, &ThemeColors::onPrimary, 18);
    button->setEnabled(story);
    connect(button, &QPushButton::clicked, this,
            [this] { async::detach(generateSummary(), u"SummaryGenerate"_s); });
    column->addWidget(button, 0, Qt::AlignHCenter);
    generate_ = button;
    // Without story content the disabled button shows no price or spinner either. The flag is kept
    // so that a price arriving later is handled in the same way.
    generateWithPrice_ = story;
    decorate(button, story);
    column->addStretch(1);
    return view;
}

// Leaves generate_ null, so a price that arrives during loading is only stored; the next view with
// a priced button picks it up through decorate.
QWidget* ChatSummaryBottomSheet::loadingView() {
    const ZtTokens tokens = zt(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    auto* view = new QWidget;
    view->setObjectName(u"chat-summary-loading"_s);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(24, 48, 24, 24);
    column->setSpacing(12);
    column->addWidget(new ProgressSpinner(32, 3, std::nullopt, view), 0, Qt::AlignHCenter);
    column->addWidget(
        followMadeText(centred(texts.generatingSummary(), 15, QFont::Medium, tokens.colors.ink, view),
                       &AppLocalizations::generatingSummary));
    column->addWidget(followMadeText(
        centred(texts.generatingSummarySubtext(), 13, QFont::Normal, tokens.colors.inkMuted, view),
        &AppLocalizations::generatingSummarySubtext));
    column->addStretch(1);
    return view;
}

QWidget* ChatSummaryBottomSheet::streamingView(const QString& text) {
    auto* view = new QWidget;
    view->setObjectName(u"chat-summary-streaming"_s);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(20, 16, 20, 16);
    // Kept in text_ so that showView can feed the following pieces into this same view.
    text_ = new SummaryMarkdownView(view);
    text_->setMarkdown(text);
    // The cursor rides on the end of the last line.
    cursor_ = new StreamingCursor(zt(this).colors.primary, clock_, view);
    text_->setTrailing(cursor_);
    column->addWidget(text_);
    column->addStretch(1);
    return view;
}

QWidget* ChatSummaryBottomSheet::loadedView(const ChatSummaryLoaded& loaded) {
    const ZtTokens tokens = zt(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    auto* view = new QWidget;
    view->setObjectName(u"chat-summary-loaded"_s);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(12);
    if (loaded.isOutdated) {
        // A small rounded chip in the tertiary container colours: the tertiary tone, faint.
        auto* chip = new RoundedPanel(8, view);
        chip->setObjectName(u"chat-summary-stale"_s);
        followTheme(
            chip,
            [chip, view](const ZtTokens&) {
                // The shared pointer must be held while the callback runs, because scheme is a
                // reference into the theme it owns.
                const std::shared_ptr<const ToolkitTheme> heldTheme = ThemeScope::of(view);
                const ColorScheme& scheme = heldTheme->scheme;
                // A theme without a tertiary colour falls back to its secondary one.
                QColor ground = scheme.tertiary.isValid() ? scheme.tertiary : scheme.secondary;
                ground.setAlphaF(0.18f);
                chip->setFill(ground);
            },
            "stale-chip");
        auto* chipRow = new QHBoxLayout(chip);
        chipRow->setContentsMargins(10, 4, 12, 4);
        chipRow->setSpacing(6);
        chipRow->addWidget(new GlyphIcon(Glyph::systemUpdate, 14, tokens.colors.ink, chip));
        chipRow->addWidget(followMadeText(
            plainLabel(texts.newMessagesAvailable(), 12, QFont::Medium, tokens.colors.ink, chip),
            &AppLocalizations::newMessagesAvailable));
        column->addWidget(chip, 0, Qt::AlignLeft);
    }
    text_ = new SummaryMarkdownView(view);
    text_->setMarkdown(loaded.summary);
    column->addWidget(text_);
    auto* again = followMadeText(new PricedButton(texts.generateNewSummary(), "filled", view),
                                 &AppLocalizations::generateNewSummary);
    again->setObjectName(u"chat-summary-generate"_s);
    setThemedIcon(again, Glyph::autoAwesome, &ThemeColors::onPrimary, 18);
    connect(again, &QPushButton::clicked, this,
            [this] { async::detach(generateSummary(), u"SummaryGenerate"_s); });
    column->addWidget(again);
    generate_ = again;
    // Unlike the initial view, this one does not ask for story content again: the price is shown
    // whenever it is known.
    generateWithPrice_ = true;
    decorate(again, true);
    auto* history =
        followMadeText(kindButton(texts.viewHistory(), "text", view), &AppLocalizations::viewHistory);
    history->setObjectName(u"chat-summary-history"_s);
    setThemedIcon(history, Glyph::history, &ThemeColors::primary, 18);
    connect(history, &QPushButton::clicked, this, [this] {
        if (services_.openHistory) {
            services_.openHistory(this, chatId_);
        }
    });
    column->addWidget(history);
    column->addStretch(1);
    return view;
}

// Serves failures from the cubit as well as a sheet built without its services, which passes an
// empty error and so gets the plain text.
QWidget* ChatSummaryBottomSheet::errorView(const ChatSummaryError& error) {
    const ZtTokens tokens = zt(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    auto* view = new QWidget;
    view->setObjectName(u"chat-summary-error"_s);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(24, 32, 24, 24);
    column->setSpacing(12);
    column->addWidget(new GlyphIcon(Glyph::errorOutline, 48, tokens.colors.danger, view), 0,
                      Qt::AlignHCenter);
    column->addWidget(followMadeText(
        centred(texts.unableToGenerateSummary(), 16, QFont::DemiBold, tokens.colors.danger, view),
        &AppLocalizations::unableToGenerateSummary));
    // The failure's own text stays in the log: the user gets the own-key explanation or the plain one.
    QLabel* why =
        centred(error.errorCode ? ownKeyProblemText(texts, *error.errorCode) : texts.somethingWentWrong(), 14,
                QFont::Normal, tokens.colors.inkMuted, view);
    why->setObjectName(u"chat-summary-error-text"_s);
    column->addWidget(why);
    auto* retry = followMadeText(kindButton(texts.tryAgain(), "filled", view), &AppLocalizations::tryAgain);
    retry->setObjectName(u"chat-summary-retry"_s);
    retry->setVisible(cubit_ != nullptr);  // nothing to try again without the services
    setThemedIcon(retry, Glyph::refresh, &ThemeColors::onPrimary, 18);
    connect(retry, &QPushButton::clicked, this,
            [this] { async::detach(generateSummary(), u"SummaryGenerate"_s); });
    column->addWidget(retry, 0, Qt::AlignHCenter);
    generate_ = retry;
    // Retrying shows no price, so an estimate that comes in late leaves this button alone.
    generateWithPrice_ = false;
    column->addStretch(1);
    return view;
}

// Chooses what follows the label: a spinner while the price is on its way, a badge for a price
// above 0, otherwise nothing. An estimate of 12 shows "12"; 0 or no estimate shows none. Buttons
// of another kind are left untouched.
void ChatSummaryBottomSheet::decorate(QPushButton* button, bool withPrice) {
    auto* priced = dynamic_cast<PricedButton*>(button);
    if (!priced) {
        return;
    }
    const QColor ink = zt(this).colors.onPrimary;
    QWidget* extra = nullptr;
    if (withPrice && estimateLoading_) {
        extra = new ProgressSpinner(14, 2, ink, button);
        extra->setObjectName(u"summary-price-loading"_s);
    } else if (withPrice && estimate_ && *estimate_ > 0) {
        extra = new PriceBadge(*estimate_, ink, button);
    }
    // Also called with null, which removes a spinner once the request has ended without a price to
    // show.
    priced->setTrailing(extra);
}

// Applies a changed price or loading flag to the button on show; in views without one it does
// nothing.
void ChatSummaryBottomSheet::redecorate() {
    if (generate_) {
        decorate(generate_, generateWithPrice_);
    }
}

// Opens the sheet and finishes when it is closed. The arguments are taken by value because the
// coroutine and the builder closure both keep using them after the caller has moved on.
QCoro::Task<> showChatSummarySheet(QWidget* context, QString chatId, qint64 messageCount,
                                   SummaryMessages messages, ChatSummaryBottomSheet::Services services) {
    const QPointer<QWidget> from(context);
    BottomSheetOptions options;
    options.scrollControlled = true;
    options.heightFactor = 0.9;
    options.showDragHandle = true;
    const async::SharedResult<QVariant> shown = showAppBottomSheet(
        context,
        [from, chatId, messageCount, messages, services]() -> QWidget* {
            // If the context is gone when the builder runs, from reads null and the sheet takes
            // its theme and texts through itself instead of a parent.
            return ChatThemeScope::carry(
                from, new ChatSummaryBottomSheet(chatId, messageCount, messages, services, from));
        },
        options, u"chat_summary_sheet"_s);
    co_await shown;
}

}  // namespace zt
