/*
 * Builds a chat's list of roles from the value in its roles slot and turns taps, drags and buttons
 * into calls on RolesActions. Requests run as detached coroutines; when the slot reports a change,
 * rebuild() discards the old widgets and makes the list anew. A drag starts in eventFilter() on a
 * row's handle and runs through startDrag(), dragTo() and endDrag() to moveRole(), with drag_ as
 * the shared state. A rebuild can fall in the middle of a drag, so it drops drag_ along with the
 * rows. The coroutines guard the page with a QPointer, as it may close while they wait.
 */
#include "features/chat/roles/presentation/roles_screen.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QUuid>
#include <QVBoxLayout>

#include "core/errors/app_exception.h"
#include "core/layout/content_box.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "core/widgets/timed_animation.h"
#include "features/chat/roles/data/chat_roles_store.h"
#include "features/chat/roles/presentation/role_editor_screen.h"
#include "features/chat/roles/presentation/role_tag.h"
#include "features/chat/roles/presentation/roles_ui.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"

namespace zt {

namespace {

// Dynamic property with a role's rank index. On a drag handle it is also the mark by which
// eventFilter() knows a handle, so a handle without it could not start a drag.
const char* kRoleIndex = "ztRoleIndex";

// A row the whole of which is one tap target.
class TapRow : public QWidget {
public:
    explicit TapRow(std::function<void()> onTap, QWidget* parent = nullptr)
        : QWidget(parent), onTap_(std::move(onTap)) {
        // Makes Qt repaint the row when the pointer enters or leaves, which keeps the underMouse()
        // highlight in paintEvent() up to date.
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setAutoFillBackground(false);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override { pressed_ = event->button() == Qt::LeftButton; }
    // A tap needs the left button to go down on the row and come up inside it; a press that slides
    // off and ends elsewhere does nothing.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            onTap_) {
            // Cleared before the callback, and no member is touched after it, since the callback
            // may lead to this row being replaced.
            pressed_ = false;
            onTap_();
            return;
        }
        pressed_ = false;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const ZtTokens tokens = zt(this);
        // A row that was never dragged has no "lift" property; the invalid QVariant converts to 0
        // and the hover branch applies. During a drag the value is used directly as opacity, so at
        // 0.5 the card is half transparent.
        if (const double lift = property("lift").toDouble(); lift > 0) {
            // The dragged row's card fades in as it lifts.
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setOpacity(lift);
            painter.setBrush(tokens.colors.surface);
            painter.drawRoundedRect(QRectF(rect()).adjusted(2, 1, -2, -1), 12, 12);
        } else if (underMouse()) {
            QColor hover = tokens.colors.ink;
            hover.setAlphaF(0.05f);
            painter.fillRect(rect(), hover);
        }
    }

private:
    std::function<void()> onTap_;
    bool pressed_ = false;
};

// A role with empty perms gets a second part on its line: with 3 holders it reads as the count
// text for 3, then " · ", then the tag-only text.
QString countLine(const AppLocalizations& texts, const ChatRole& role, int holders) {
    QString line = texts.rolesMemberCount(holders);
    if (role.perms.isEmpty()) {
        line += QStringLiteral(" · ") + texts.rolesTagOnly();
    }
    return line;
}

}  // namespace

RolesScreen::RolesScreen(Chat chat, std::optional<QString> viewer, ChatRolesStore* store,
                         std::optional<RolesPeople> people, QWidget* parent)
    : QWidget(parent),
      chat_(std::move(chat)),
      viewer_(std::move(viewer)),
      store_(store ? store : &ChatRolesStore::app()),
      actions_(chat_.id, *store_, store_->api()),
      people_(people ? std::move(*people) : RolesPeople::app()) {
    setObjectName(QStringLiteral("roles-screen"));
    setAutoFillBackground(true);
    const ZtTokens tokens = zt(parent ? parent : this);
    paintRole(this, QPalette::Window, &ThemeColors::bg);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new ContentAppBar(kMaxWidth, pageAppBar(this, &AppLocalizations::rolesTitle, nullptr),
                                        std::nullopt, this));

    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("roles-body"));
    stack_ = new QStackedWidget(body);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addWidget(stack_);
    column->addWidget(new ContentBox(kMaxWidth, body, this), 1);
    // Made before the first rebuild(), which reads the slot through scope_. The connection is in
    // place before the reload starts, so the page hears the change it brings.
    scope_ = new ChatRolesScope(body, chat_, store_);
    connect(&scope_->slot(), &ChatRolesSlot::changed, this, &RolesScreen::rebuild);

    // The spinner is wanted only while no roles are known. Otherwise the list shows at once and
    // the reload refreshes it in the background.
    loading_ = !actions_.current().has_value();
    rebuild();
    async::detach(reloadStep(), QStringLiteral("RolesScreenReload"));
}

RolesScreen::~RolesScreen() = default;

QCoro::Task<void> RolesScreen::reloadStep() {
    // self turns null when the page is destroyed. The actions and the owner id are copied into the
    // coroutine's frame, so the wait can outlast the page.
    QPointer<RolesScreen> self(this);
    const RolesActions actions = actions_;
    const QString owner = chat_.createdBy;
    co_await actions.reload(owner);
    // loading_ is still set only if the page opened without roles or retry() ran. Clearing it
    // replaces the spinner by the list, or by the try-again button if the slot is still empty. In
    // other cases the slot's changed signal is enough.
    if (self && self->loading_) {
        self->loading_ = false;
        self->rebuild();
    }
}

void RolesScreen::retry() {
    // Set before rebuild(), so the new widgets show the spinner in place of the button just
    // clicked.
    loading_ = true;
    rebuild();
    async::detach(reloadStep(), QStringLiteral("RolesScreenReload"));
}

// Makes the page body anew from the slot's value and the loading_ and adding_ flags; no widget is
// updated in place. Code that changes one of these flags must call this for the change to show.
void RolesScreen::rebuild() {
    // The dragged row is about to go. With drag_ empty, later move and release events and
    // animation ticks do nothing instead of acting on a discarded row.
    if (drag_) {
        drag_.reset();
    }
    const ZtTokens tokens = zt(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    // Old widgets are retired rather than deleted on the spot, because this can run inside an
    // event of one of them, such as a click on the add button or a release on a drag handle.
    while (stack_->count() > 0) {
        QWidget* old = stack_->widget(0);
        stack_->removeWidget(old);
        retireWidget(old);
    }
    // These point into the widgets just retired. In the loading and try-again states they stay
    // empty, so scrollArea() gives null then.
    rows_.clear();
    scroll_ = nullptr;
    listHost_ = nullptr;
    const std::optional<ChatRoles> roles = scope_->slot().value();
    // No value means the roles are unknown. A chat known to have no roles has a value with an
    // empty list and goes on to the full page below.
    if (!roles) {
        auto* centre = new QWidget(stack_);
        auto* layout = new QVBoxLayout(centre);
        layout->addStretch(1);
        if (loading_) {
            auto* spinner = new ProgressSpinner(32, 3, std::nullopt, centre);
            spinner->setObjectName(QStringLiteral("roles-loading"));
            layout->addWidget(spinner, 0, Qt::AlignHCenter);
        } else {
            QPushButton* again =
                followMadeText(kindButton(texts.tryAgain(), "text", centre), &AppLocalizations::tryAgain);
            again->setObjectName(QStringLiteral("roles-try-again"));
            connect(again, &QPushButton::clicked, this, &RolesScreen::retry);
            layout->addWidget(again, 0, Qt::AlignHCenter);
        }
        layout->addStretch(1);
        stack_->addWidget(centre);
        return;
    }
    const QString viewer = viewer_.value_or(QString());
    // Without a viewer id nobody manages: the list then has no handles, locks, hint or create
    // button.
    const bool manages = viewer_ && roles->can(viewer, RolePermission::roles);
    // The empty check keeps an empty viewer id from matching a chat whose createdBy is empty as
    // well.
    const bool isOwner = viewer_ && !viewer.isEmpty() && viewer == chat_.createdBy;

    scroll_ = new QScrollArea(stack_);
    scroll_->setObjectName(QStringLiteral("roles-list"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    listHost_ = new QWidget(scroll_);
    listHost_->setObjectName(QStringLiteral("roles-list-host"));
    rowsLayout_ = new QVBoxLayout(listHost_);
    rowsLayout_->setContentsMargins(0, 8, 0, 24);
    rowsLayout_->setSpacing(0);

    // Header: the intro, the owner row and a divider.
    QLabel* intro =
        followMadeText(plainLabel(texts.rolesIntro(), 12, QFont::Normal, tokens.colors.inkMuted, listHost_),
                       &AppLocalizations::rolesIntro);
    intro->setObjectName(QStringLiteral("roles-intro"));
    intro->setWordWrap(true);
    intro->setContentsMargins(16, 4, 16, 8);
    rowsLayout_->addWidget(intro);
    auto* ownerRow = new QWidget(listHost_);
    ownerRow->setObjectName(QStringLiteral("roles-owner"));
    auto* ownerLine = new QHBoxLayout(ownerRow);
    ownerLine->setContentsMargins(16, 8, 16, 8);
    ownerLine->setSpacing(16);
    ownerLine->addWidget(new GlyphIcon(Glyph::workspacePremium, 24, tokens.colors.primary, ownerRow));
    auto* ownerTexts = new QVBoxLayout;
    ownerTexts->setSpacing(2);
    ownerTexts->addWidget(followMadeText(
        plainLabel(texts.owner(), 15, QFont::Medium, tokens.colors.ink, ownerRow), &AppLocalizations::owner));
    ownerTexts->addWidget(followMadeText(
        plainLabel(texts.rolesOwnerHint(), 13, QFont::Normal, tokens.colors.inkMuted, ownerRow),
        &AppLocalizations::rolesOwnerHint));
    ownerLine->addLayout(ownerTexts, 1);
    rowsLayout_->addWidget(ownerRow);
    auto* divider = new QFrame(listHost_);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    paintRole(divider, QPalette::WindowText, &ThemeColors::line);
    rowsLayout_->addWidget(divider);

    for (int i = 0; i < roles->roles().size(); ++i) {
        const ChatRole& role = roles->roles()[i];
        // mayEdit is decided for each role but manages once for the page, so one viewer can get
        // handles on some rows and locks on others.
        QWidget* row = buildRow(role, i, int(roles->holdersOf(role.id).size()),
                                viewer_ && roles->mayEditRole(viewer, role.id), manages);
        // rows_ is in rank order, so a position in it equals the role's index. endDrag() relies on
        // this when it compares positions with drag.from.
        rows_.append(row);
        rowsLayout_->addWidget(row);
    }

    auto* footer = new QWidget(listHost_);
    footer->setObjectName(QStringLiteral("roles-footer"));
    auto* foot = new QVBoxLayout(footer);
    foot->setContentsMargins(16, 12, 16, 0);
    foot->setSpacing(12);
    if (roles->roles().isEmpty()) {
        QLabel* empty =
            followMadeText(plainLabel(texts.rolesEmpty(), 14, QFont::Normal, tokens.colors.inkMuted, footer),
                           &AppLocalizations::rolesEmpty);
        empty->setObjectName(QStringLiteral("roles-empty"));
        empty->setWordWrap(true);
        foot->addWidget(empty);
        if (manages) {
            foot->addWidget(buildModeratorCard());
        }
    }
    // With fewer than two roles there is nothing to reorder. Wherever the hint's text has the
    // character 0x2261, InlineGlyphText paints the drag handle instead.
    if (manages && roles->roles().size() > 1) {
        auto* hint =
            new InlineGlyphText(isOwner ? texts.rolesDragHint() : texts.rolesBelowYoursHint(), QChar(0x2261),
                                Glyph::dragHandle, 12, tokens.colors.inkMuted, footer);
        hint->setObjectName(QStringLiteral("roles-drag-hint"));
        foot->addWidget(hint);
    }
    if (manages) {
        // The button stays until the count reaches the limit: with a limit of 25, 24 roles still
        // show the button and 25 show the text.
        if (roles->roles().size() < RolesActions::kRoleLimit) {
            QPushButton* create = followMadeText(kindButton(texts.rolesCreate(), "tonal", footer),
                                                 &AppLocalizations::rolesCreate);
            create->setObjectName(QStringLiteral("roles-create"));
            setThemedIcon(create, Glyph::add, &ThemeColors::ink, 18);
            connect(create, &QPushButton::clicked, this, [this] { openRole(std::nullopt); });
            foot->addWidget(create, 0, Qt::AlignLeft);
        } else {
            QLabel* limit = followMadeText(
                plainLabel(texts.rolesLimit(RolesActions::kRoleLimit), 13, QFont::Normal,
                           tokens.colors.inkMuted, footer),
                [a = RolesActions::kRoleLimit](const AppLocalizations& t) { return t.rolesLimit(a); });
            limit->setObjectName(QStringLiteral("roles-limit"));
            foot->addWidget(limit);
        }
    }
    rowsLayout_->addWidget(footer);
    rowsLayout_->addStretch(1);
    // Done once the layout is in place, as QScrollArea needs it to size the widget. The scroll
    // area owns listHost_ from here on.
    scroll_->setWidget(listHost_);
    stack_->addWidget(scroll_);
}

// Answers a wrapper around the tappable row. The wrapper is what rows_ lists and what a drag moves
// and gives a shadow, while the TapRow inside paints the lifted card. startDrag() gets from one to
// the other by their object names, so the "role-row-" and "role-tap-" prefixes must match the ones
// used there.
QWidget* RolesScreen::buildRow(const ChatRole& role, int index, int holders, bool mayEdit, bool manages) {
    const ZtTokens tokens = zt(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    // The tap handler outlives the role reference, which points into a local of rebuild(), so it
    // captures its own copy. The editor opens with the role as it was when the row was built.
    const ChatRole opened = role;
    auto* row = new TapRow([this, opened] { openRole(opened); }, listHost_);
    row->setObjectName(QStringLiteral("role-tap-") + role.id);
    row->setProperty(kRoleIndex, index);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 8, 16, 8);
    line->setSpacing(12);
    if (mayEdit) {
        auto* handle = new GlyphIcon(Glyph::dragHandle, 24, tokens.colors.inkMuted, row);
        handle->setObjectName(QStringLiteral("role-handle-") + role.id);
        handle->setCursor(Qt::OpenHandCursor);
        followToolTip(handle, &AppLocalizations::threadReorder);
        handle->setProperty(kRoleIndex, index);
        // eventFilter() takes the handle's grandparent as the row to drag, so the nesting of
        // handle, TapRow and wrapper must be kept.
        handle->installEventFilter(this);
        line->addWidget(handle);
    } else if (manages) {
        auto* lock = new GlyphIcon(Glyph::lock, 20, tokens.colors.inkMuted, row);
        lock->setObjectName(QStringLiteral("role-locked-") + role.id);
        followAccessibleName(lock, &AppLocalizations::rolesAboveYours);
        auto* slot = new QWidget(row);
        // The 20 px lock with 2 px margins on both sides fills 24 px, the size of a drag handle,
        // so the colour dots line up on locked and movable rows.
        slot->setFixedSize(24, 24);
        auto* slotLayout = new QHBoxLayout(slot);
        slotLayout->setContentsMargins(2, 2, 2, 2);
        slotLayout->addWidget(lock);
        line->addWidget(slot);
    } else {
        line->addSpacing(4);
    }
    line->addWidget(new RoleColorDot(role.color, row));
    auto* textsColumn = new QVBoxLayout;
    textsColumn->setSpacing(2);
    auto* name = new ElidedLabel(role.name, 15, QFont::Medium, tokens.colors.ink, row);
    name->setObjectName(QStringLiteral("role-name-") + role.id);
    textsColumn->addWidget(name);
    QLabel* count =
        plainLabel(countLine(texts, role, holders), 13, QFont::Normal, tokens.colors.inkMuted, row);
    count->setObjectName(QStringLiteral("role-count-") + role.id);
    textsColumn->addWidget(count);
    line->addLayout(textsColumn, 1);
    line->addWidget(new GlyphIcon(Glyph::chevronRight, 20, tokens.colors.inkMuted, row));
    auto* wrapper = new QWidget(listHost_);
    wrapper->setObjectName(QStringLiteral("role-row-") + role.id);
    auto* wrap = new QVBoxLayout(wrapper);
    wrap->setContentsMargins(0, 0, 0, 0);
    // Adding the row to this layout reparents it from listHost_ to the wrapper, which is what
    // makes the wrapper the handle's grandparent.
    wrap->addWidget(row);
    wrapper->setProperty(kRoleIndex, index);
    return wrapper;
}

// The button reflects adding_ at build time: while a request runs it is disabled and has a spinner
// in place of its text.
QWidget* RolesScreen::buildModeratorCard() {
    const ZtTokens tokens = zt(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    auto* card = new QFrame(listHost_);
    card->setObjectName(QStringLiteral("roles-moderator-card"));
    card->setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    auto* title = new QHBoxLayout;
    title->setSpacing(8);
    title->addWidget(new RoleColorDot(RolesActions::kModeratorColor, card));
    title->addWidget(
        followMadeText(plainLabel(texts.rolesModeratorName(), 15, QFont::DemiBold, tokens.colors.ink, card),
                       &AppLocalizations::rolesModeratorName),
        1);
    column->addLayout(title);
    QLabel* hint = followMadeText(
        plainLabel(texts.rolesModeratorHint(), 13, QFont::Normal, tokens.colors.inkMuted, card),
        &AppLocalizations::rolesModeratorHint);
    hint->setWordWrap(true);
    column->addWidget(hint);
    QPushButton* add = kindButton(adding_ ? QString() : texts.rolesAddModerator(), "filled", card);
    add->setObjectName(QStringLiteral("roles-add-moderator"));
    add->setEnabled(!adding_);
    // Keeps the button from shrinking to the width of the spinner when its text is empty.
    add->setMinimumWidth(140);
    if (adding_) {
        auto* spinner = new ProgressSpinner(16, 2, std::nullopt, add);
        auto* inButton = new QHBoxLayout(add);
        inButton->setContentsMargins(0, 0, 0, 0);
        inButton->addWidget(spinner, 0, Qt::AlignCenter);
    }
    connect(add, &QPushButton::clicked, this, &RolesScreen::addModerator);
    column->addWidget(add, 0, Qt::AlignLeft);
    return card;
}

void RolesScreen::addModerator() {
    // Allows one request at a time; a second call during the wait would send another.
    if (adding_) {
        return;
    }
    adding_ = true;
    rebuild();
    async::detach(addModeratorStep(), QStringLiteral("RolesAddModerator"));
}

QCoro::Task<void> RolesScreen::addModeratorStep() {
    QPointer<RolesScreen> self(this);
    const RolesActions actions = actions_;
    const AppLocalizations& texts = AppLocalizations::of(this);
    try {
        co_await actions.addModerator(texts);
    } catch (...) {
        const std::exception& failure = caughtException();
        if (self) {
            self->showFailure(failure);
        }
    }
    // Reached after success and failure alike, so the spinner goes away in both cases.
    if (self) {
        self->adding_ = false;
        self->rebuild();
    }
}

// Both positions are indexes in rank order, with the new one counted as if the role had already
// been taken out of the list. Without a viewer the move is refused, just as when mayMove() says
// no.
void RolesScreen::moveRole(int from, int to) {
    if (from == to) {
        return;
    }
    const std::optional<ChatRoles> roles = scope_->slot().value();
    if (!roles) {
        return;
    }
    if (viewer_ && roles->mayMove(*viewer_, from, to)) {
        async::detach(moveStep(*roles, roles->moved(from, to)), QStringLiteral("RolesReorder"));
        return;
    }
    showTopInfoSnackBar(this, AppLocalizations::of(this).rolesBelowYoursHint());
    rebuild();  // the dragged row goes back to its place
}

// Takes both orders by value, because it may still be waiting after moveRole() and its local
// snapshot are gone.
QCoro::Task<void> RolesScreen::moveStep(ChatRoles before, ChatRoles after) {
    QPointer<RolesScreen> self(this);
    const RolesActions actions = actions_;
    try {
        co_await actions.reorder(std::move(before), std::move(after));
    } catch (...) {
        const std::exception& failure = caughtException();
        if (self) {
            self->showFailure(failure);
        }
        // C++ does not allow co_await in a catch handler, so the reload is started as a coroutine
        // of its own. The actions go in as an argument, which is copied into that coroutine's
        // frame; a capture would die with the temporary lambda at the end of this statement. It
        // sits outside the self check, so it runs even when the page has closed.
        async::detach([](RolesActions again) -> QCoro::Task<void> { co_await again.reload(); }(actions),
                      QStringLiteral("RolesReloadAfterReorder"));
    }
}

void RolesScreen::showFailure(const std::exception& failure) {
    showTopErrorSnackBar(this, roleErrorText(AppLocalizations::of(this), failure));
}

void RolesScreen::openRole(const std::optional<ChatRole>& role) {
    Navigator* navigator = Navigator::of(this);
    if (!navigator) {
        return;
    }
    // The route's builder captures these copies and not the page itself, so it does not depend on
    // this widget or its members when it runs.
    const Chat chat = chat_;
    const std::optional<QString> viewer = viewer_;
    const RolesActions actions = actions_;
    const RolesPeople people = people_;
    ChatRolesStore* store = store_;
    navigator->push(std::make_unique<PageRoute>(
        RouteSettings{QStringLiteral("role_editor"), {}},
        [chat, viewer, role, actions, people, store, navigator]() -> QWidget* {
            // Built under the navigator, which hands it to the route, so it reads the catalogue at once.
            return new RoleEditorScreen(chat, viewer, role, actions, people, store, navigator);
        }));
}

bool RolesScreen::eventFilter(QObject* watched, QEvent* event) {
    auto* handle = qobject_cast<QWidget*>(watched);
    if (!handle || !handle->property(kRoleIndex).isValid()) {
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                QWidget* row = handle->parentWidget() ? handle->parentWidget()->parentWidget() : nullptr;
                startDrag(row, handle->property(kRoleIndex).toInt(), int(mouse->globalPosition().y()));
            }
            // Taking the press here keeps it from passing on to the TapRow underneath, where
            // grabbing the handle could count as a tap and open the editor.
            return true;
        }
        case QEvent::MouseMove:
            if (drag_) {
                // Global coordinates are needed because the handle moves along with the row, so a
                // position relative to it would shift during the drag.
                dragTo(int(static_cast<QMouseEvent*>(event)->globalPosition().y()));
            }
            return true;
        case QEvent::MouseButtonRelease:
            endDrag();
            return true;
        // The second press of a quick pair arrives as a double click and is kept from the row as
        // well.
        case QEvent::MouseButtonDblClick:
            return true;
        default:
            return QWidget::eventFilter(watched, event);
    }
}

// Records the drag and starts the lift. The row is only moved by hand over the others, which keep
// their places until the list is rebuilt.
void RolesScreen::startDrag(QWidget* row, int index, int pressY) {
    if (!row || !listHost_) {
        return;
    }
    // The last value is how far below the row's top edge the press fell: a press at 520 on a row
    // whose top is at 500 gives 20. dragTo() subtracts it, so the row does not jump to the
    // pointer.
    drag_ = Drag{row, nullptr, index, pressY - row->mapToGlobal(QPoint(0, 0)).y()};
    // The role id follows the 9 characters of the prefix: "role-row-abc" gives "abc", and the card
    // is found as "role-tap-abc".
    drag_->card = row->findChild<QWidget*>(QStringLiteral("role-tap-") +
                                           row->objectName().mid(QStringLiteral("role-row-").size()));
    // Puts the row above its siblings, or the rows after it would be painted over it.
    row->raise();
    // Lifted onto a card of elevation 2 over 200 ms: the card and its shadow grow in together.
    row->setGraphicsEffect(new QGraphicsDropShadowEffect(row));
    // One animation serves all drags. Its handler looks up drag_ on each tick and captures no row,
    // so it follows the current drag and does nothing when there is none. At 0.5 the shadow has a
    // blur radius of 4 and an offset of 1.
    if (!lift_) {
        lift_ = new TimedAnimation(async::defaultClock(), 0, this);
        connect(lift_, &TimedAnimation::valueChanged, this, [this](double value) {
            if (!drag_) {
                return;
            }
            if (drag_->row) {
                if (auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(drag_->row->graphicsEffect())) {
                    shadow->setBlurRadius(8 * value);
                    shadow->setOffset(0, 2 * value);
                }
            }
            if (drag_->card) {
                drag_->card->setProperty("lift", value);
                drag_->card->update();
            }
        });
    }
    // An earlier drag may have left the value above 0.
    lift_->setValue(0);
    lift_->forward(kLiftMs);
}

double RolesScreen::lift() const {
    return drag_ && lift_ ? lift_->value() : 0.0;
}

void RolesScreen::dragTo(int globalY) {
    if (!drag_ || !drag_->row) {
        return;
    }
    // Mapping into listHost_ accounts for the scroll position. With a grab offset of 20 and the
    // pointer at 560, the row's top goes to 540 on the screen. listHost_ is set here, since
    // startDrag() requires it and rebuild() clears drag_ before it.
    const int top = listHost_->mapFromGlobal(QPoint(0, globalY - drag_->grabOffset)).y();
    drag_->row->move(drag_->row->x(), top);
}

void RolesScreen::endDrag() {
    if (!drag_) {
        return;
    }
    // Copied and cleared first, so that whatever runs below already sees no drag in progress.
    const Drag drag = *drag_;
    drag_.reset();
    if (lift_) {
        lift_->stop();
    }
    if (!drag.row) {
        return;
    }
    const int centre = drag.row->geometry().center().y();
    // The new index is the number of other rows whose centre lies above the dropped row's centre.
    // With centres at 30, 90 and 150, dropping row 0 at 100 passes only the one at 90, so it
    // becomes index 1.
    int to = 0;
    for (int i = 0; i < rows_.size(); ++i) {
        if (i == drag.from) {
            continue;
        }
        if (centre > rows_[i]->geometry().center().y()) {
            ++to;
        }
    }
    drag.row->setGraphicsEffect(nullptr);
    // Even a role that keeps its rank needs a rebuild, as dragTo() has moved the widget away from
    // its place in the layout.
    if (to == drag.from) {
        rebuild();
        return;
    }
    moveRole(drag.from, to);
}

// The context is used only before the wait, so the widget that opened the page may be gone when
// the page closes. The callback runs even if no navigator is found and nothing is pushed.
QCoro::Task<void> openRolesScreen(QWidget* context, Chat chat, std::optional<QString> viewer,
                                  std::function<void()> onOpened) {
    if (onOpened) {
        onOpened();
    }
    Navigator* navigator = Navigator::of(context);
    if (!navigator) {
        co_return;
    }
    async::SharedResult<QVariant> closed = navigator->push(
        std::make_unique<PageRoute>(RouteSettings{QStringLiteral("roles"), {}}, [chat, viewer, navigator]() {
            return new RolesScreen(chat, viewer, nullptr, std::nullopt, navigator);
        }));
    co_await closed;
}

}  // namespace zt
