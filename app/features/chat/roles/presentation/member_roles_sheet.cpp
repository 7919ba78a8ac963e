/*
 * Shows one member's roles as a list of check boxes in a bottom sheet and sends each change to the
 * service. The panel follows the chat's role slot and rebuilds its rows from the slot's value. A
 * click does not edit that value: it sends the member's complete new list through the role
 * actions, with a spinner in the changed row until the call ends. One change runs at a time,
 * guarded by inFlight_. The sheet function places a scope around the panel, and the panel falls
 * back on its store when it finds none.
 */
#include "features/chat/roles/presentation/member_roles_sheet.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/errors/app_exception.h"
#include "core/navigation/navigator.h"
#include "core/navigation/overlays.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "features/chat/domain/feature_switches.h"
#include "features/chat/roles/data/chat_roles_store.h"
#include "features/chat/roles/presentation/role_tag.h"
#include "features/chat/roles/presentation/roles_screen.h"
#include "features/chat/roles/presentation/roles_ui.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

// Judges the member as a whole, while each box is judged by its own role in rebuild(). A viewer
// who passes here can still meet disabled rows, for instance for their own top role.
bool mayAssignRoles(const Chat& chat, const QString& viewer, const QString& target,
                    const std::optional<ChatRoles>& roles) {
    return RolesSwitch::on().value() && chat.kind != ChatKind::direct &&
           chatMayOn(chat, viewer, RolePermission::roles, target, roles);
}

// Without a store the app-wide one is used. The arguments are moved from, so later initialisers
// and the body read the members instead; actions_ needs chat_ and store_ to be initialised before
// it, which depends on their order of declaration in the class.
MemberRolesPanel::MemberRolesPanel(Chat chat, std::optional<QString> viewer, QString memberId,
                                   QString memberName, ChatRolesStore* store, QWidget* parent)
    : QWidget(parent),
      chat_(std::move(chat)),
      viewer_(std::move(viewer)),
      memberId_(std::move(memberId)),
      memberName_(std::move(memberName)),
      store_(store ? store : &ChatRolesStore::app()),
      actions_(chat_.id, *store_, store_->api()) {
    setObjectName(QStringLiteral("member-roles"));
    const ZtTokens tokens = zt(parent ? parent : this);
    const AppLocalizations& texts = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 12);
    column->setSpacing(6);
    // The lambda keeps its own copy of the name, so the title can be made again from other texts
    // without reaching into the panel.
    auto* title = followMadeText(
        new ClampedText(texts.memberRolesTitle(memberName_), 2, 18, QFont::DemiBold, tokens.colors.ink, this),
        [a = memberName_](const AppLocalizations& t) { return t.memberRolesTitle(a); });
    title->setObjectName(QStringLiteral("member-roles-title"));
    column->addWidget(title);
    QLabel* hint =
        followMadeText(plainLabel(texts.memberRolesHint(), 13, QFont::Normal, tokens.colors.inkMuted, this),
                       &AppLocalizations::memberRolesHint);
    hint->setWordWrap(true);
    column->addWidget(hint);
    content_ = new QWidget(this);
    body_ = new QVBoxLayout(content_);
    body_->setContentsMargins(0, 8, 0, 8);
    body_->setSpacing(0);
    scroll_ = new QScrollArea(this);
    QScrollArea* scroll = scroll_;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content_);
    // The rows sit on the sheet's own surface.
    scroll->viewport()->setAutoFillBackground(false);
    content_->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    QPushButton* manageButton = followMadeText(kindButton(texts.memberRolesManage(), "text", this),
                                               &AppLocalizations::memberRolesManage);
    manageButton->setObjectName(QStringLiteral("member-roles-manage"));
    setThemedIcon(manageButton, Glyph::shield, &ThemeColors::primary, 20);
    connect(manageButton, &QPushButton::clicked, this, &MemberRolesPanel::manage);
    column->addWidget(manageButton, 0, Qt::AlignLeft);
    // Comes last because follow() rebuilds at once, and rebuild() uses body_, content_ and
    // scroll_.
    follow();
}

// The scope is looked up from this widget, so a new parent can mean another slot; looking again on
// show covers a panel that was placed after it was built.
bool MemberRolesPanel::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        follow();
    }
    return QWidget::event(event);
}

// A scope's slot takes precedence over watching through the store. The direct rebuild() brings the
// rows in line with the slot just found, without waiting for its next change.
void MemberRolesPanel::follow() {
    ChatRolesSlot* slot = ChatRolesScope::slotOf(this);
    if (!slot) {
        slot = &store_->watch(chat_.id);
    }
    ChatRolesSlot::follow(slot_, slot, this, &MemberRolesPanel::rebuild);
    rebuild();
}

// The title and hint wrap, so the height depends on the width. Measuring at 360 or more keeps a
// panel that has not been laid out yet from asking for the height of a very narrow one.
QSize MemberRolesPanel::sizeHint() const {
    QSize hint = QWidget::sizeHint();
    if (layout()) {
        hint.setHeight(layout()->totalHeightForWidth(std::max(width(), 360)));
    }
    return hint;
}

// Finds the box by the object name rebuild() gives it. Do not keep the pointer, since the next
// rebuild() replaces the rows.
QCheckBox* MemberRolesPanel::checkBox(const QString& roleId) const {
    return content_->findChild<QCheckBox*>(QStringLiteral("member-role-") + roleId);
}

void MemberRolesPanel::rebuild() {
    // takeAt() hands over the layout item but not its widget, so the two are disposed of
    // separately. This can run inside a box's own clicked signal, by way of setChecked(), where
    // deleting the row directly would destroy the sender.
    while (QLayoutItem* item = body_->takeAt(0)) {
        retireWidget(item->widget());
        delete item;
    }
    const ZtTokens tokens = zt(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    const std::optional<ChatRoles> roles = slot_ ? slot_->value() : std::nullopt;
    // No value means the roles are not known yet, which is different from a known chat without
    // roles below.
    if (!roles) {
        body_->addWidget(new ProgressSpinner(24, 2.5, std::nullopt, content_), 0, Qt::AlignHCenter);
        return;
    }
    if (roles->isEmpty()) {
        QLabel* none = followMadeText(
            plainLabel(texts.memberRolesNone(), 14, QFont::Normal, tokens.colors.inkMuted, content_),
            &AppLocalizations::memberRolesNone);
        none->setObjectName(QStringLiteral("member-roles-none"));
        body_->addWidget(none);
        return;
    }
    const QStringList held = roles->memberRoles().value(memberId_);
    QList<QWidget*> rows;
    for (const ChatRole& role : roles->roles()) {
        // Without a viewer no row is editable. A viewer who manages roles and whose top role is at
        // index 1 can edit from index 2 down; the rows at 0 and 1 get the note and a disabled box.
        const bool mayEdit = viewer_ && roles->mayEditRole(*viewer_, role.id);
        auto* row = new QWidget(content_);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 6, 0, 6);
        line->setSpacing(12);
        if (inFlight_ == role.id) {
            line->addWidget(new ProgressSpinner(16, 1.5, std::nullopt, row));
        } else {
            line->addWidget(new RoleColorDot(role.color, row));
        }
        auto* words = new QVBoxLayout;
        words->setSpacing(1);
        words->addWidget(new ElidedLabel(role.name, 15, QFont::Normal, tokens.colors.ink, row));
        if (!mayEdit) {
            words->addWidget(followMadeText(
                plainLabel(texts.rolesAboveYours(), 12, QFont::Normal, tokens.colors.inkMuted, row),
                &AppLocalizations::rolesAboveYours));
        }
        line->addLayout(words, 1);
        auto* box = new QCheckBox(row);
        box->setObjectName(QStringLiteral("member-role-") + role.id);
        box->setAccessibleName(role.name);
        // The tick shows the slot's value and not the last click, so rebuilding after a refused or
        // failed change puts the box back.
        box->setChecked(held.contains(role.id));
        box->setEnabled(mayEdit && !inFlight_);
        // Copied because the click comes long after this loop's role is gone. clicked is not
        // emitted by a setChecked() in code, so filling in the rows starts no change.
        const QString roleId = role.id;
        connect(box, &QCheckBox::clicked, this,
                [this, roleId](bool checked) { setChecked(roleId, checked); });
        line->addWidget(box);
        body_->addWidget(row);
        rows.append(row);
    }
    body_->addStretch(1);
    // As tall as the list, within the sheet's share of the window.
    const QWidget* top = window();
    // A window 800 high gives 680 - 160 = 520. A panel that is its own window has no outer height
    // to share and uses 480. The lower bound of 48 below wins when the window is very small.
    const int cap = top && top != this ? int(top->height() * 0.85) - 160 : 480;
    // Rows made while the sheet is shown stay hidden until the next turn of the event loop, and the
    // layout leaves hidden rows out of its own measure: the rows are measured one by one.
    const QMargins margins = body_->contentsMargins();
    int listHeight = margins.top() + margins.bottom();
    for (QWidget* row : rows) {
        listHeight += row->sizeHint().height();
    }
    scroll_->setFixedHeight(std::max(48, std::min(listHeight, cap)));
}

void MemberRolesPanel::setChecked(const QString& roleId, bool checked) {
    // Checked again at the click, since the roles may have changed after the row was made. The box
    // has already flipped by then, so a refusal must rebuild to show the real state.
    const std::optional<ChatRoles> roles = slot_ ? slot_->value() : std::nullopt;
    if (!roles || inFlight_ || !viewer_ || !roles->mayEditRole(*viewer_, roleId)) {
        rebuild();
        return;
    }
    async::detach(changeStep(*roles, roleId, checked), QStringLiteral("MemberRolesChange"));
}

// Takes its arguments by value: after the first suspension the caller's locals are gone, and the
// rebuild below may drop the lambda that held the role id.
QCoro::Task<void> MemberRolesPanel::changeStep(ChatRoles roles, QString roleId, bool checked) {
    QPointer<MemberRolesPanel> self(this);
    QStringList ids;
    // The service is sent the whole list, not the difference, and ids without a known role are
    // left out. For a member with r1 and r3, ticking r2 sends r1, r3, r2, and unticking r3 sends
    // r1.
    for (const ChatRole& held : roles.rolesOf(memberId_)) {
        ids.append(held.id);
    }
    if (checked) {
        if (!ids.contains(roleId)) {
            ids.append(roleId);
        }
    } else {
        ids.removeAll(roleId);
    }
    // Set before the call is awaited, so a click arriving meanwhile is turned away by
    // setChecked().
    inFlight_ = roleId;
    rebuild();
    // Local copies, because the sheet may be closed during the wait; after it the panel is reached
    // through `self` alone.
    const RolesActions actions = actions_;
    const QString member = memberId_;
    try {
        co_await actions.setMemberRoles(member, ids);
    } catch (...) {
        const std::exception& failure = caughtException();
        if (self) {
            showTopErrorSnackBar(self.data(), roleErrorText(AppLocalizations::of(self.data()), failure));
        }
    }
    // Reached after success and failure alike, because the catch does not rethrow; if inFlight_
    // stayed set, the boxes would remain disabled.
    if (self) {
        self->inFlight_.reset();
        self->rebuild();
    }
}

// Closing the route can take this panel with it, so the navigator, chat and viewer are fetched
// first and the roles screen opens from the navigator. Without a navigator the sheet just closes.
void MemberRolesPanel::manage() {
    QWidget* opener = nullptr;
    if (Navigator* navigator = Navigator::of(this)) {
        opener = navigator;
    }
    const Chat chat = chat_;
    const std::optional<QString> viewer = viewer_;
    closeRoute(this);
    if (opener) {
        async::detach(openRolesScreen(opener, chat, viewer), QStringLiteral("MemberRolesManage"));
    }
}

QCoro::Task<void> showMemberRolesSheet(QWidget* context, Chat chat, std::optional<QString> viewer,
                                       QString name, QString memberId, ChatRolesStore* store) {
    QPointer<QWidget> guard(context);
    async::SharedResult<QVariant> closed = showAppBottomSheet(
        context,
        [chat, viewer, name, memberId, store, guard]() -> QWidget* {
            // The guard reads as null once the context is destroyed, so a late build does not
            // touch a dead parent.
            auto* holder = new QWidget(guard.data());
            holder->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
            auto* layout = new QVBoxLayout(holder);
            layout->setContentsMargins(0, 0, 0, 0);
            // Must exist before the panel, whose constructor already looks for a scope.
            new ChatRolesScope(holder, chat, store);
            layout->addWidget(new MemberRolesPanel(chat, viewer, memberId, name, store, holder));
            return holder;
        },
        BottomSheetOptions{.heightFactor = std::nullopt, .scrollControlled = true, .showDragHandle = false},
        QStringLiteral("member_roles"));
    // The task finishes when the sheet is closed, so a caller can await it.
    co_await closed;
}

}  // namespace zt
