/*
 * Presents the ways to earn credits as one page that shows a spinner, a failure with a retry, or a
 * list of cards. Data flows one way: load() asks the rewards service to refresh, and both the
 * service's changed signal and the end of load() lead to rebuild(), which makes the whole list
 * anew from the service's current state. Clicks start detached coroutines that hold the screen
 * through a QPointer while they wait. The service may be null, in which case the page ends at the
 * failure.
 */
#include "features/rewards/presentation/earn_credits_screen.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/analytics/analytics.h"
#include "core/app_lock/app_lock.h"
#include "core/navigation/navigator.h"
#include "core/navigation/navigator_utils.h"
#include "core/navigation/route.h"
#include "core/theme/color_utils.h"
#include "core/theme/theme_scope.h"
#include "core/theme/toolkit_theme.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/rounded_panel.h"
#include "core/widgets/share_sheet.h"
#include "core/widgets/theme_follow.h"
#include "features/profile/presentation/credits_page.h"
#include "features/rewards/rewards_service.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// Labels draw with the WindowText role and buttons with ButtonText, so both are set and the helper
// serves either kind of widget.
void setInk(QWidget* widget, const QColor& colour) {
    followRole(widget, QPalette::WindowText, colour);
    followRole(widget, QPalette::ButtonText, colour);
}

// Scales relative to the given font: 10 points at 1.15 become 11.5. The font must be sized in
// points, because pointSizeF() is -1 for one sized in pixels. A weight of -1 keeps the font's own
// weight.
QFont scaled(QFont font, qreal factor, int weight = -1) {
    font.setPointSizeF(font.pointSizeF() * factor);
    if (weight > 0) {
        font.setWeight(QFont::Weight(weight));
    }
    return font;
}

// At size 1.0 no font is set, so the label goes on inheriting its parent's; any other factor fixes
// a size taken from the font at this moment. Without an ink the palette is left alone.
QLabel* textLine(const QString& text, QWidget* parent, qreal size = 1.0,
                 std::optional<QColor> ink = std::nullopt) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    if (size != 1.0) {
        label->setFont(scaled(label->font(), size));
    }
    if (ink) {
        setInk(label, *ink);
    }
    return label;
}

// An icon with a text beside it on a tinted rounded panel (the temporary note, the disclosure).
RoundedPanel* notePanel(Glyph glyph, int iconSize, const QString& text, const QColor& fill, QWidget* parent) {
    auto* panel = new RoundedPanel(12, parent);
    panel->setFill(fill);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    const QColor ink = zt(parent).colors.ink;
    // Aligned to the top so the icon stays beside the first line when the text wraps.
    row->addWidget(new GlyphIcon(glyph, iconSize, ink, panel), 0, Qt::AlignTop);
    QLabel* words = textLine(text, panel, 0.9, ink);
    words->setObjectName(u"note-text"_s);
    row->addWidget(words, 1);
    return panel;
}

QWidget* heading(Glyph glyph, const QString& title, bool done, QWidget* parent) {
    const ZtTokens tokens = zt(parent);
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(new GlyphIcon(glyph, 24, tokens.colors.primary, row));
    auto* label = new QLabel(title, row);
    label->setObjectName(u"heading"_s);
    label->setWordWrap(true);
    label->setFont(scaled(label->font(), 1.15, QFont::Bold));
    // The stretch gives the title all spare width, which also pushes the optional done mark to the
    // right edge.
    layout->addWidget(label, 1);
    if (done) {
        auto* mark = new GlyphIcon(Glyph::checkCircle, 24, tokens.colors.success, row);
        mark->setObjectName(u"heading-done"_s);
        layout->addWidget(mark);
    }
    return row;
}

// Hands back two things: the panel to place in the list, and through the reference parameter the
// column its content goes into. The panel owns that layout, so callers only add to it.
RoundedPanel* card(const QString& key, QWidget* parent, QVBoxLayout*& column) {
    const ZtTokens tokens = zt(parent);
    auto* panel = new RoundedPanel(16, parent);
    panel->setObjectName(key);
    panel->setFill(tokens.colors.surface);
    panel->setBorder(tokens.colors.line);
    column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    return panel;
}

// One platform row: the status icon, the name above the status, a chevron when it can be tapped.
class PlatformRow : public QPushButton {
public:
    PlatformRow(const SocialPlatformState& platform, int credits, QWidget* parent) : QPushButton(parent) {
        const AppLocalizations& texts = AppLocalizations::of(parent);
        const ZtTokens tokens = zt(parent);
        setObjectName(u"earn-platform-"_s + platform.id);
        setProperty(ZtStyle::kButtonKind, u"text"_s);
        setFlat(true);
        // These starting values are the look of an available platform, which is why that case
        // below sets nothing but its subtitle.
        Glyph glyph = Glyph::addCircleOutline;
        QColor colour = tokens.colors.primary;
        QString subtitle;
        switch (platform.status) {
            case PostStatus::available:
                subtitle = texts.earnPostAvailable(credits);
                break;
            case PostStatus::pending:
                glyph = Glyph::hourglass;
                colour = tokens.colors.inkMuted;
                subtitle = texts.earnPostPending();
                break;
            case PostStatus::approved:
                glyph = Glyph::checkCircle;
                colour = tokens.colors.success;
                subtitle = texts.earnPostApproved();
                break;
            case PostStatus::rejected:
                glyph = Glyph::errorOutline;
                colour = tokens.colors.warning;
                subtitle = texts.earnPostRejected(rejectReason(texts, platform.reason));
                break;
        }
        // A post can be sent when none exists yet or the last one was turned down. Pending and
        // approved rows are disabled, so they emit no click and need no check in the click
        // handler.
        tappable_ = platform.status == PostStatus::available || platform.status == PostStatus::rejected;
        setEnabled(tappable_);
        setCursor(tappable_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 8, 8, 8);
        row->setSpacing(14);
        auto* icon = new GlyphIcon(glyph, 24, colour, this);
        // Mouse events go through the icon and the labels to the button beneath, so the whole row
        // acts as one target.
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(icon);
        auto* words = new QVBoxLayout;
        words->setSpacing(2);
        QLabel* name = textLine(platformName(platform.id), this, 1.0, tokens.colors.ink);
        name->setObjectName(u"title"_s);
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        words->addWidget(name);
        QLabel* sub = textLine(subtitle, this, 0.9, tokens.colors.inkMuted);
        sub->setObjectName(u"subtitle"_s);
        sub->setAttribute(Qt::WA_TransparentForMouseEvents);
        words->addWidget(sub);
        row->addLayout(words, 1);
        if (tappable_) {
            auto* chevron = new GlyphIcon(Glyph::chevronRight, 20, tokens.colors.inkMuted, this);
            chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
            row->addWidget(chevron);
        }
        // The button has no text of its own, as its words sit in child labels, so a screen reader
        // needs the name and status joined here.
        setAccessibleName(platformName(platform.id) + u", "_s + subtitle);
    }
    // QPushButton would measure its own empty text and icon, so the size comes from the inner
    // layout instead. The height depends on the width because both labels wrap: in a narrow window
    // the row has to grow, or its second line would be cut off.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return layout()->heightForWidth(width); }

private:
    bool tappable_ = false;
};

// The share dialog (or the given share), run inside the app lock's outside-action guard.
QCoro::Task<void> openShare(QPointer<QWidget> context, QString text,
                            std::function<QCoro::Task<void>(QWidget*, QString)> share) {
    // The parameters are taken by value so they live in the coroutine's frame for the whole wait.
    // A context already destroyed ends the call quietly, and a given share function replaces the
    // dialog entirely.
    if (!context) {
        co_return;
    }
    if (share) {
        co_await share(context.data(), text);
        co_return;
    }
    async::SharedResult<QVariant> shown = showShareSheet(context.data(), text);
    co_await shown;
}

}  // namespace

// The theme's tertiary container: the scheme names no such role, so it is made as the other
// containers of the theme are, the tertiary colour faint over the surface; the primary container
// for a theme without a tertiary colour.
namespace {
QColor tertiaryContainerOf(const QWidget* widget) {
    const std::shared_ptr<const ToolkitTheme> theme = ThemeScope::of(widget);
    const ZtTokens tokens = zt(widget);
    // Both the theme and its tertiary colour can be absent; an unset QColor is invalid, which is
    // what the check relies on.
    if (theme && theme->scheme.tertiary.isValid()) {
        return alphaBlend(withAlpha(theme->scheme.tertiary, 0.16), tokens.colors.surface);
    }
    return tokens.colors.primaryContainer;
}
}  // namespace

// ---- DisclosureNote ----

DisclosureNote::DisclosureNote(QWidget* parent) : QWidget(parent) {
    // Texts, tokens and theme are looked up from the parent when there is one and from the note
    // itself otherwise, so it can also be made without a parent.
    setObjectName(u"earn-post-disclosure"_s);
    const AppLocalizations& texts = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    const ZtTokens tokens = zt(parent ? parent : this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The secondary container, half see-through; a theme without one lends its secondary colour.
    const std::shared_ptr<const ToolkitTheme> theme = ThemeScope::of(parent ? parent : this);
    QColor fill = theme && theme->scheme.secondaryContainer.isValid() ? theme->scheme.secondaryContainer
                                                                      : tokens.colors.secondary;
    // Replaces the colour's alpha rather than multiplying it, so either source colour ends at
    // exactly one half.
    fill.setAlphaF(0.5);
    layout->addWidget(notePanel(Glyph::campaign, 20, texts.earnPostDisclosure(), fill, this));
}

// ---- EarnCreditsScreen ----

EarnCreditsServices EarnCreditsServices::fromLocator() {
    // Asks before getting, so an unregistered rewards service leaves the pointer null instead of
    // failing. The screen's methods test that pointer before use. The share and screenshot hooks
    // keep their defaults.
    EarnCreditsServices services;
    locator::Locator& registry = locator::locator();
    if (registry.isRegistered<RewardsService>()) {
        services.rewards = &registry.get<RewardsService>();
    }
    return services;
}

EarnCreditsScreen::EarnCreditsScreen(EarnCreditsServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setObjectName(u"earn-credits-screen"_s);
    // Needed for the reload keys: a plain QWidget takes no focus by default and would then get no
    // key events of its own.
    setFocusPolicy(Qt::StrongFocus);
    const AppLocalizations& texts = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    frame_ = followMadeText(new CreditsPageFrame(texts.earnCreditsTitle(), this),
                            &AppLocalizations::earnCreditsTitle);
    column->addWidget(frame_);
    body_ = new QWidget;
    stack_ = new QStackedLayout(body_);
    auto* waiting = new QWidget(body_);
    auto* waitingLayout = new QVBoxLayout(waiting);
    spinner_ = new ProgressSpinner(32, 3, std::nullopt, waiting);
    spinner_->setObjectName(u"earn-loading"_s);
    waitingLayout->addStretch(1);
    waitingLayout->addWidget(spinner_, 0, Qt::AlignCenter);
    waitingLayout->addStretch(1);
    // The order of the addWidget calls fixes the page numbers that rebuild() selects by: 0 is the
    // spinner, 1 the failure, 2 the list. Inserting a page between them means changing rebuild()
    // too.
    stack_->addWidget(waiting);

    failure_ = new QWidget(body_);
    failure_->setObjectName(u"earn-failure"_s);
    auto* failureLayout = new QVBoxLayout(failure_);
    failureLayout->addStretch(1);
    QLabel* wrong =
        followMadeText(textLine(texts.somethingWentWrong(), failure_), &AppLocalizations::somethingWentWrong);
    wrong->setAlignment(Qt::AlignCenter);
    failureLayout->addWidget(wrong);
    auto* retry = new QPushButton(failure_);
    followText(retry, &AppLocalizations::retry);
    retry->setObjectName(u"earn-retry"_s);
    retry->setProperty(ZtStyle::kButtonKind, u"text"_s);
    retry->setCursor(Qt::PointingHandCursor);
    connect(retry, &QPushButton::clicked, this, &EarnCreditsScreen::reload);
    failureLayout->addWidget(retry, 0, Qt::AlignHCenter);
    failureLayout->addStretch(1);
    stack_->addWidget(failure_);

    scroll_ = new QScrollArea(body_);
    scroll_->setObjectName(u"earn-list"_s);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stack_->addWidget(scroll_);
    frame_->setBody(body_);

    if (services_.rewards) {
        connect(services_.rewards, &RewardsService::changed, this, &EarnCreditsScreen::rebuild);
    }
    // Runs before the refresh so that a state the service already holds appears at once. It must
    // come after the three pages and the scroll area exist, since it uses all of them.
    rebuild();
    // The list is made from the state again in the new language, at the same scroll place.
    followLanguageChanges(
        this, [this] { rebuild(); }, "list");
    async::detach(load(), u"EarnCredits"_s);
}

EarnCreditsScreen::~EarnCreditsScreen() = default;

QCoro::Task<void> EarnCreditsScreen::open(QWidget* context) {
    co_await open(context, EarnCreditsServices::fromLocator());
}

// Keeps at most one copy of the screen on the stack. If it is on top nothing happens, if it lies
// deeper the routes above it are popped, and only otherwise is it pushed. After a push the
// returned task waits for the route's result; in the other cases it ends at once.
QCoro::Task<void> EarnCreditsScreen::open(QWidget* context, EarnCreditsServices services) {
    if (NavigatorUtils::currentRouteName() == kRouteName) {
        co_return;
    }
    if (NavigatorUtils::isRouteInStack(kRouteName)) {
        // Returns even when no navigator was found to pop with, so a second copy is never pushed
        // over the first.
        if (Route* top = NavigatorUtils::topRoute(); top && top->navigator()) {
            top->navigator()->popUntil(
                [](const Route* route) { return route->settings().name == kRouteName; });
        }
        co_return;
    }
    Navigator* navigator = Navigator::of(context);
    if (!navigator) {
        co_return;
    }
    // The route's builder may run when the context is already gone; the QPointer then gives it a
    // null parent instead of a dangling one.
    QPointer<QWidget> parent(context);
    async::SharedResult<QVariant> left =
        navigator->push(std::make_unique<PageRoute>(RouteSettings{kRouteName, {}}, [services, parent] {
            return new EarnCreditsScreen(services, parent.data());
        }));
    co_await left;
}

// The loading flag only shows while there is no state: a retry after a failure swaps the failure
// page for the spinner, but a reload over a visible list leaves the list in place until new data
// arrives.
void EarnCreditsScreen::reload() {
    loading_ = true;
    rebuild();
    // The list is made from the state again in the new language, at the same scroll place.
    followLanguageChanges(
        this, [this] { rebuild(); }, "list");
    async::detach(load(), u"EarnCredits"_s);
}

// The screen can be destroyed while the refresh is awaited, so after it members are reached only
// through the checked pointer. The flag has to be cleared before rebuild(), which then shows the
// failure page if there is still no state. Without a service nothing is awaited and that page
// follows directly.
QCoro::Task<void> EarnCreditsScreen::load() {
    QPointer<EarnCreditsScreen> self(this);
    if (services_.rewards) {
        co_await services_.rewards->refresh();
    }
    if (self) {
        self->loading_ = false;
        self->rebuild();
    }
}

// Reads the service's state rather than the widgets, in the order the rows are made. Without a
// service or a state the list is empty.
QStringList EarnCreditsScreen::shownPlatforms() const {
    QStringList ids;
    if (services_.rewards && services_.rewards->state()) {
        for (const SocialPlatformState& p : services_.rewards->state()->platforms) {
            ids.append(p.id);
        }
    }
    return ids;
}

void EarnCreditsScreen::keyPressEvent(QKeyEvent* event) {
    // Only the Control bit is tested, so Ctrl+Shift+R reloads as well. Other keys go to the base
    // class, which lets them travel on to the parent.
    if (event->key() == Qt::Key_F5 ||
        (event->key() == Qt::Key_R && event->modifiers() & Qt::ControlModifier)) {
        reload();
        return;
    }
    QWidget::keyPressEvent(event);
}

void EarnCreditsScreen::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(AppLocalizations::of(this).retry(), this, &EarnCreditsScreen::reload);
    menu.exec(event->globalPos());
}

// Replaces the entire list instead of updating single cards, so a card never has to handle a
// change of state. The order matters: the scroll place is read first, the new list is completed,
// then swapped in, and the list page is selected last.
void EarnCreditsScreen::rebuild() {
    const std::optional<RewardsState> state =
        services_.rewards ? services_.rewards->state() : std::optional<RewardsState>();
    if (!state) {
        // Having no state means either that the first answer is still awaited or that none came;
        // the flag tells the two apart.
        stack_->setCurrentIndex(loading_ ? 0 : 1);
        return;
    }
    const int scrollTop = scroll_->verticalScrollBar() ? scroll_->verticalScrollBar()->value() : 0;
    auto* list = new QWidget(scroll_);
    list->setObjectName(u"earn-content"_s);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(16);
    QColor noteFill = tertiaryContainerOf(this);
    noteFill.setAlphaF(0.6);
    RoundedPanel* note =
        notePanel(Glyph::hourglass, 20, AppLocalizations::of(this).earnTemporaryNote(), noteFill, list);
    note->setObjectName(u"earn-temporary-note"_s);
    column->addWidget(note);
    column->addWidget(inviteCard(list));
    // Someone who neither can claim an invite nor has claimed one gets no claim card at all.
    if (state->canClaim || state->claimed) {
        column->addWidget(claimCard(list));
    }
    column->addWidget(postsCard(list));
    column->addStretch(1);
    // The old list is taken out first because setWidget() would delete it on the spot. A rebuild
    // can be set off by a click inside that list, so it is released only once control is back in
    // the event loop.
    QWidget* old = scroll_->takeWidget();
    scroll_->setWidget(list);
    if (old) {
        old->deleteLater();
    }
    list_ = list;
    // The scroll bar limits the value to its range, so an old place beyond the end of a shorter
    // list is cut back to what the bar allows.
    scroll_->verticalScrollBar()->setValue(scrollTop);
    stack_->setCurrentIndex(2);
}

// Reads the state without checking for it, so it may be called only after rebuild() has found one.
// With 2 of 5 friends joined it shows two filled and three open dots, two name lines, and the code
// with its share button; at 5 of 5 the heading gets its mark and a closing line replaces the code.
QWidget* EarnCreditsScreen::inviteCard(QWidget* parent) {
    const RewardsState& state = *services_.rewards->state();
    const AppLocalizations& texts = AppLocalizations::of(this);
    const ZtTokens tokens = zt(this);
    QVBoxLayout* column = nullptr;
    RoundedPanel* panel = card(u"earn-invite"_s, parent, column);
    const int joined = int(state.invitedFriends.size());
    column->addWidget(heading(Glyph::groupAdd, texts.earnInviteTitle(), joined >= state.maxFriends, panel));
    column->addWidget(
        followMadeText(textLine(texts.earnInviteBody(state.inviteCredits, state.maxFriends), panel),
                       [a1 = state.inviteCredits, a2 = state.maxFriends](const AppLocalizations& t) {
                           return t.earnInviteBody(a1, a2);
                       }));
    auto* progress = new QHBoxLayout;
    progress->setSpacing(4);
    // The loop runs to the limit, not to the number joined, so more friends than the limit still
    // give exactly that many dots.
    for (int i = 0; i < state.maxFriends; ++i) {
        const bool filled = i < joined;
        auto* dot = new GlyphIcon(filled ? Glyph::checkCircle : Glyph::circleOutline, 20,
                                  filled ? tokens.colors.success : tokens.colors.line, panel);
        dot->setObjectName(filled ? u"earn-friend-joined"_s : u"earn-friend-open"_s);
        progress->addWidget(dot);
    }
    progress->addSpacing(8);
    progress->addWidget(
        followMadeText(textLine(texts.earnInviteProgress(joined, state.maxFriends), panel, 0.9),
                       [a1 = joined, a2 = state.maxFriends](const AppLocalizations& t) {
                           return t.earnInviteProgress(a1, a2);
                       }),
        1);
    column->addLayout(progress);
    for (const InvitedFriend& person : state.invitedFriends) {
        const QString name = person.name.isEmpty() ? texts.unknownUser() : person.name;
        QLabel* line = followMadeText(textLine(texts.earnInviteFriendJoined(name, state.inviteCredits), panel,
                                               0.9, tokens.colors.inkMuted),
                                      [a1 = name, a2 = state.inviteCredits](const AppLocalizations& t) {
                                          return t.earnInviteFriendJoined(a1, a2);
                                      });
        line->setObjectName(u"earn-invite-friend"_s);
        // The name is text from another user, and a QLabel would otherwise guess whether it is
        // rich text; this way characters that look like markup are shown as typed.
        line->setTextFormat(Qt::PlainText);
        column->addWidget(line);
    }
    // The code is offered only while another friend can still count towards the reward.
    if (joined < state.maxFriends) {
        auto* codePanel = new RoundedPanel(12, panel);
        codePanel->setObjectName(u"earn-invite-code"_s);
        codePanel->setFill(tokens.colors.surfaceMuted);
        auto* row = new QHBoxLayout(codePanel);
        row->setContentsMargins(14, 10, 8, 10);
        auto* words = new QVBoxLayout;
        words->setSpacing(2);
        words->addWidget(
            followMadeText(textLine(texts.earnInviteYourCode(), codePanel, 0.85, tokens.colors.inkMuted),
                           &AppLocalizations::earnInviteYourCode));
        auto* code = new QLabel(state.inviteCode, codePanel);
        code->setObjectName(u"earn-invite-code-text"_s);
        code->setTextFormat(Qt::PlainText);
        // The code can be selected by hand with mouse or keyboard; the copy button beside it takes
        // the link instead.
        code->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        QFont codeFont = scaled(code->font(), 1.4, QFont::Bold);
        codeFont.setLetterSpacing(QFont::AbsoluteSpacing, 3);
        code->setFont(codeFont);
        words->addWidget(code);
        row->addLayout(words, 1);
        auto* copy = new QToolButton(codePanel);
        copy->setObjectName(u"earn-invite-copy"_s);
        setThemedIcon(copy, Glyph::copy, &ThemeColors::primary, 22);
        copy->setIconSize(QSize(22, 22));
        followToolTip(copy, &AppLocalizations::earnInviteCopy);
        followAccessibleName(copy, &AppLocalizations::earnInviteCopy);
        copy->setAutoRaise(true);
        copy->setCursor(Qt::PointingHandCursor);
        connect(copy, &QToolButton::clicked, this, &EarnCreditsScreen::copyInvite);
        row->addWidget(copy);
        column->addWidget(codePanel);
        auto* shareButton = new QPushButton(glyphIcon(Glyph::share, tokens.colors.onPrimary, 18),
                                            texts.earnInviteShare(), panel);
        setThemedIcon(shareButton, Glyph::share, &ThemeColors::onPrimary, 18);
        shareButton->setObjectName(u"earn-invite-share"_s);
        shareButton->setProperty(ZtStyle::kButtonKind, u"filled"_s);
        shareButton->setCursor(Qt::PointingHandCursor);
        connect(shareButton, &QPushButton::clicked, this,
                [this] { async::detach(share(), u"EarnCredits"_s); });
        column->addWidget(shareButton);
    } else {
        QLabel* used = followMadeText(textLine(texts.earnInviteUsedUp(), panel, 1.0, tokens.colors.inkMuted),
                                      &AppLocalizations::earnInviteUsedUp);
        used->setObjectName(u"earn-invite-used-up"_s);
        column->addWidget(used);
    }
    return panel;
}

// Also relies on rebuild() having checked the state. The mark in the heading appears once the
// invite is claimed.
QWidget* EarnCreditsScreen::claimCard(QWidget* parent) {
    const RewardsState& state = *services_.rewards->state();
    const AppLocalizations& texts = AppLocalizations::of(this);
    QVBoxLayout* column = nullptr;
    RoundedPanel* panel = card(u"earn-claim"_s, parent, column);
    column->addWidget(heading(Glyph::gift, texts.earnClaimTitle(), state.claimed, panel));
    QString text;
    // The claimed state wins over a kept code. A missing inviter name and an empty one are treated
    // alike, so the sentence never has a gap where the name should be. When nothing is claimed, a
    // kept code decides between the reward still to come and the phone-only hint.
    if (state.claimed) {
        text = state.inviterName && !state.inviterName->isEmpty() ? texts.earnClaimedFrom(*state.inviterName)
                                                                  : texts.earnClaimedFromSomeone();
    } else if (state.keptCode) {
        text = texts.earnInviteKept(state.inviteCredits);
    } else {
        text = texts.earnClaimPhoneOnly();
    }
    QLabel* line = textLine(text, panel);
    line->setObjectName(u"earn-claim-text"_s);
    line->setTextFormat(Qt::PlainText);
    column->addWidget(line);
    return panel;
}

QWidget* EarnCreditsScreen::postsCard(QWidget* parent) {
    const RewardsState& state = *services_.rewards->state();
    const AppLocalizations& texts = AppLocalizations::of(this);
    QVBoxLayout* column = nullptr;
    RoundedPanel* panel = card(u"earn-posts"_s, parent, column);
    // This card never gets the done mark, whatever the state of its platforms; each row shows its
    // own status instead.
    column->addWidget(heading(Glyph::campaign, texts.earnPostsTitle(), false, panel));
    column->addWidget(
        followMadeText(textLine(texts.earnPostsBody(state.socialCredits), panel),
                       [a = state.socialCredits](const AppLocalizations& t) { return t.earnPostsBody(a); }));
    column->addWidget(new DisclosureNote(panel));
    for (const SocialPlatformState& platform : state.platforms) {
        auto* row = new PlatformRow(platform, state.socialCredits, panel);
        // A click comes long after this loop, when the state may have been replaced, so the
        // handler keeps its own copy of the id.
        const QString id = platform.id;
        connect(row, &QPushButton::clicked, this, [this, id] { openPlatform(id); });
        column->addWidget(row);
    }
    return panel;
}

void EarnCreditsScreen::copyInvite() {
    if (!services_.rewards || !services_.rewards->state()) {
        return;
    }
    // Puts the full invite link on the clipboard, not the short code displayed next to the button.
    QApplication::clipboard()->setText(services_.rewards->state()->inviteLink);
    showTopSuccessSnackBar(this, AppLocalizations::of(this).earnInviteCopied());
}

QCoro::Task<void> EarnCreditsScreen::share() {
    if (!services_.rewards || !services_.rewards->state()) {
        co_return;
    }
    const RewardsState& state = *services_.rewards->state();
    // The text is made before anything is awaited, so a refresh during the share cannot change it
    // and the state is not read afterwards.
    const QString text =
        AppLocalizations::of(this).earnInviteShareText(state.inviteCredits, state.inviteLink);
    // Recorded before the share is opened, so a share the user then cancels is counted too.
    Analytics::inviteShared();
    QPointer<QWidget> self(this);
    auto shareFn = services_.share;
    // The lambda refers to locals of this coroutine, whose frame stays alive until the await below
    // has ended. The function and the pointer are copied beforehand, so no member is touched while
    // sharing, even if the screen closes.
    QCoro::Task<void> shared = AppLock::trip([&] { return openShare(self, text, shareFn); });
    co_await std::move(shared);
}

void EarnCreditsScreen::openPlatform(const QString& platformId) {
    async::detach(sendProof(platformId), u"EarnCredits"_s);
}

// The id is taken by value because the reference passed to openPlatform() ends with the click,
// while this coroutine waits until the proof sheet is done.
QCoro::Task<void> EarnCreditsScreen::sendProof(QString platformId) {
    if (!services_.rewards || !services_.rewards->state()) {
        co_return;
    }
    QPointer<EarnCreditsScreen> self(this);
    // Read before the wait, so the sheet keeps the reward that was on offer when it was opened.
    const int credits = services_.rewards->state()->socialCredits;
    const bool sent = co_await PostProofSheet::show(this, credits, platformId, *services_.rewards,
                                                    services_.pickScreenshot);
    // A sheet closed without sending gives false and shows nothing. The screen may have gone
    // meanwhile, and then there is no place left for the message.
    if (sent && self) {
        showTopSuccessSnackBar(self.data(), AppLocalizations::of(self.data()).earnPostSent());
    }
}

}  // namespace zt
