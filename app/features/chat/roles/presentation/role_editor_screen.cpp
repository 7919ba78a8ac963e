/*
 * Shows one role for creating or editing and keeps an unsaved draft (name field, color_, perms_)
 * beside role_, the last saved state; without role_ the page is in create mode. Changes to the
 * draft, the stored roles, the people or the busy marks end in sync, which works out the whole
 * page again. Changes go through actions_ in detached coroutines, each holding a QPointer and
 * testing it after a wait, since the page can be closed meanwhile. A successful create keeps the
 * page open as an editor; a successful update or delete closes it. Leaving with unsaved work asks
 * first.
 */
#include "features/chat/roles/presentation/role_editor_screen.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTextDocument>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

#include "core/errors/app_exception.h"
#include "core/images/instant_image.h"
#include "core/layout/content_box.h"
#include "core/navigation/navigator.h"
#include "core/navigation/overlays.h"
#include "core/navigation/route.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/text_rules.h"
#include "core/utils/top_snackbar.h"
#include "core/utils/username_rules.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/avatar_size.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "core/widgets/toggles.h"
#include "core/widgets/user_profile_avatar.h"
#include "features/chat/roles/data/chat_roles_store.h"
#include "features/chat/roles/data/roles_service.h"
#include "features/chat/roles/presentation/role_editor_parts.h"
#include "features/chat/roles/presentation/role_tag.h"
#include "features/chat/roles/presentation/roles_ui.h"
#include "features/world/presentation/listing_refusal_dialog.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

namespace {}  // namespace

// The request id is made once per page and not per attempt, so pressing Create again after a
// failure sends the same id. Without a store the app's own is used.
RoleEditorScreen::RoleEditorScreen(Chat chat, std::optional<QString> viewer, std::optional<ChatRole> role,
                                   RolesActions actions, RolesPeople people, ChatRolesStore* store,
                                   QWidget* parent)
    : QWidget(parent),
      chat_(std::move(chat)),
      viewer_(std::move(viewer)),
      role_(std::move(role)),
      actions_(std::move(actions)),
      people_(std::move(people)),
      store_(store ? store : &ChatRolesStore::app()),
      requestId_(QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    setObjectName(QStringLiteral("role-editor-screen"));
    setAutoFillBackground(true);
    const ZtTokens tokens = zt(parent ? parent : this);
    paintRole(this, QPalette::Window, &ThemeColors::bg);
    const AppLocalizations& texts = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    // A new role starts with the default colour, but an existing role without a colour keeps none;
    // the default must not slip in there, or the page would count as changed at once.
    color_ = role_ ? role_->color : std::optional<quint32>(kNewRoleColor);
    perms_ = role_ ? role_->perms : QSet<QString>();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    save_ = kindButton(role_ ? texts.save() : texts.create(), "filled", this);
    save_->setObjectName(QStringLiteral("role-save"));
    connect(save_, &QPushButton::clicked, this, &RoleEditorScreen::save);
    // Fills title_, which sync writes to.
    QWidget* bar = pageAppBar(this, texts.roleNewTitle(), &title_, save_, [this] { requestClose(); });
    column->addWidget(new ContentAppBar(kMaxWidth, bar, std::nullopt, this));

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("role-editor"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* body = new QWidget(scroll);
    // Ties the page to the chat's stored roles: when they change, sync runs again, so lost or
    // gained rights and new holders show up while the page is open.
    scope_ = new ChatRolesScope(body, chat_, store_);
    connect(&scope_->slot(), &ChatRolesSlot::changed, this, &RoleEditorScreen::sync);
    auto* list = new QVBoxLayout(body);
    list->setContentsMargins(16, 16, 16, 32);
    list->setSpacing(10);

    // Starts as a blank tag; the first sync gives it the draft's name and colour.
    ChatRole previewRole;
    preview_ = new RoleTag(previewRole, 13, body);
    auto* previewRow = new QWidget(body);
    previewRow->setObjectName(QStringLiteral("role-preview"));
    auto* previewLine = new QHBoxLayout(previewRow);
    previewLine->setContentsMargins(0, 0, 0, 8);
    previewLine->addWidget(preview_);
    previewLine->addStretch(1);
    list->addWidget(previewRow);

    list->addWidget(
        followMadeText(plainLabel(texts.roleNameLabel(), 12, QFont::Medium, tokens.colors.inkMuted, body),
                       &AppLocalizations::roleNameLabel));
    name_ = new QLineEdit(role_ ? role_->name : QString(), body);
    name_->setObjectName(QStringLiteral("role-name"));
    followPlaceholder(name_, &AppLocalizations::roleNameHint);
    name_->setMinimumHeight(40);
    // Cuts a name that is too long, whether typed or pasted, on a whole visible character. Setting
    // the cut text fires textChanged again, and that inner call runs sync, so the outer one
    // returns without it. The cursor is put back because setText moves it to the end.
    connect(name_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (TextRules::count(text) > kMaxNameLength) {
            const QString cut = TextRules::leftGraphemes(text, kMaxNameLength);
            const int cursor = std::min<int>(name_->cursorPosition(), int(cut.size()));
            name_->setText(cut);
            name_->setCursorPosition(cursor);
            return;
        }
        sync();
    });
    list->addWidget(name_);

    list->addSpacing(8);
    list->addWidget(
        followMadeText(plainLabel(texts.roleColorLabel(), 15, QFont::DemiBold, tokens.colors.ink, body),
                       &AppLocalizations::roleColorLabel));
    // Both callbacks lead to chooseColor, the second by way of the custom dialog. That step is a
    // coroutine and a callback can't await it, so it is detached.
    colors_ = new ColorChoices(
        [this](std::optional<quint32> colour) { chooseColor(colour); },
        [this] { async::detach(pickCustomStep(), QStringLiteral("RoleCustomColour")); }, body);
    list->addWidget(colors_);

    list->addSpacing(8);
    list->addWidget(
        followMadeText(plainLabel(texts.rolePermissionsLabel(), 15, QFont::DemiBold, tokens.colors.ink, body),
                       &AppLocalizations::rolePermissionsLabel));
    QLabel* note = followMadeText(
        plainLabel(texts.rolePermissionsHint(), 13, QFont::Normal, tokens.colors.inkMuted, body),
        &AppLocalizations::rolePermissionsHint);
    note->setWordWrap(true);
    list->addWidget(note);
    // Fills switches_ and hints_, which the first sync walks through.
    list->addWidget(buildPermissions());

    holders_ = new QWidget(body);
    holders_->setObjectName(QStringLiteral("role-holders"));
    holdersLayout_ = new QVBoxLayout(holders_);
    holdersLayout_->setContentsMargins(0, 8, 0, 0);
    holdersLayout_->setSpacing(4);
    list->addWidget(holders_);

    delete_ = followMadeText(kindButton(texts.roleDelete(), "text", body), &AppLocalizations::roleDelete);
    delete_->setObjectName(QStringLiteral("role-delete"));
    setThemedIcon(delete_, Glyph::deleteOutline, &ThemeColors::danger, 20);
    paintRole(delete_, QPalette::ButtonText, &ThemeColors::danger);
    connect(delete_, &QPushButton::clicked, this, &RoleEditorScreen::remove);
    list->addWidget(delete_, 0, Qt::AlignLeft);
    list->addStretch(1);

    scroll->setWidget(body);
    column->addWidget(new ContentBox(kMaxWidth, scroll, this), 1);

    // Uses cached people, if there are any, so that holders can have names in the first layout;
    // loadPeople replaces the list later.
    if (people_.cachedParticipants) {
        participants_ = people_.cachedParticipants(peopleChatId()).value_or(QList<ChatParticipant>());
    }
    // Must follow the creation of all the widgets above, because it uses most of them without a
    // null test. The load starts after it, on a page that is already complete.
    sync();
    async::detach(loadPeople(), QStringLiteral("RoleEditorPeople"));
}

RoleEditorScreen::~RoleEditorScreen() = default;

// Builds one row per permission, under the heading of its group, and leaves the switches unset.
// Each switch and its hint are remembered by permission, so sync can update them in place instead
// of rebuilding the rows.
QWidget* RoleEditorScreen::buildPermissions() {
    const ZtTokens tokens = zt(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    for (const RolePermissionGroup group : allRolePermissionGroups()) {
        QLabel* heading =
            plainLabel(permissionGroupHeading(texts, group), 13, QFont::DemiBold, tokens.colors.primary, box);
        heading->setContentsMargins(0, 10, 0, 2);
        column->addWidget(heading);
        for (const RolePermission permission : rolePermissionsOf(group)) {
            const QString wire = rolePermissionWireName(permission);
            auto* row = new QWidget(box);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 4, 0, 4);
            line->setSpacing(12);
            auto* words = new QVBoxLayout;
            words->setSpacing(2);
            words->addWidget(
                plainLabel(permissionLabel(texts, permission), 15, QFont::Normal, tokens.colors.ink, row));
            QLabel* hint =
                plainLabel(permissionHint(texts, permission), 13, QFont::Normal, tokens.colors.inkMuted, row);
            hint->setWordWrap(true);
            words->addWidget(hint);
            line->addLayout(words, 1);
            auto* toggle = new ZtSwitch(row);
            toggle->setObjectName(QStringLiteral("role-perm-") + wire);
            toggle->setAccessibleName(permissionLabel(texts, permission));
            // Listens to clicked, which setChecked doesn't emit, so sync can set a switch without
            // starting another toggle.
            connect(toggle, &QAbstractButton::clicked, this,
                    [this, permission] { togglePermission(permission); });
            line->addWidget(toggle, 0, Qt::AlignVCenter);
            column->addWidget(row);
            switches_.insert(permission, toggle);
            hints_.insert(permission, hint);
        }
    }
    return box;
}

// None means the roles aren't known yet, which callers must treat as "not allowed" or "nothing to
// show". Without a scope it asks the store directly.
std::optional<ChatRoles> RoleEditorScreen::knownRoles() const {
    return scope_ ? scope_->slot().value() : store_->peek(chat_.id);
}

// A channel with a parent takes its people from the parent chat; the rest use their own id. This
// is only for loading people: the stored roles are still looked up under chat_.id.
QString RoleEditorScreen::peopleChatId() const {
    if (chat_.channel && !chat_.channel->parentId.isEmpty()) {
        return chat_.channel->parentId;
    }
    return chat_.id;
}

QString RoleEditorScreen::trimmedName() const {
    return name_ ? name_->text().trimmed() : QString();
}

// Locked until both the roles and the viewer are known. A new role needs the general roles
// permission, while an existing one needs the right to edit that very role, so the rule changes
// once a create has succeeded.
bool RoleEditorScreen::readOnly() const {
    const std::optional<ChatRoles> roles = knownRoles();
    if (!roles || !viewer_) {
        return true;
    }
    if (!role_) {
        return !roles->can(*viewer_, RolePermission::roles);
    }
    return !roles->mayEditRole(*viewer_, role_->id);
}

// Tested after trimming, so a name of spaces alone fails.
bool RoleEditorScreen::nameOk() const {
    const QString name = trimmedName();
    return !name.isEmpty() && TextRules::count(name) <= kMaxNameLength;
}

// Compares values instead of remembering edits: switching a permission on and off again leaves the
// page clean. A new role always counts as changed, so there Save depends on the name alone.
bool RoleEditorScreen::dirty() const {
    if (!role_) {
        return true;
    }
    return trimmedName() != role_->name || color_ != role_->color || perms_ != role_->perms;
}

// Tells whether leaving needs a question. For a new role only a typed name counts; a colour or
// permissions picked without a name are dropped without asking. A locked page has nothing to lose.
bool RoleEditorScreen::guarded() const {
    if (readOnly()) {
        return false;
    }
    return role_ ? dirty() : !trimmedName().isEmpty();
}

// The chat's creator holds every permission, even before the roles have loaded. For others,
// unknown roles mean no.
bool RoleEditorScreen::permissionIsOwn(RolePermission permission) const {
    if (viewer_ && !viewer_->isEmpty() && *viewer_ == chat_.createdBy) {
        return true;
    }
    const std::optional<ChatRoles> roles = knownRoles();
    return roles && viewer_ && roles->can(*viewer_, permission);
}

// A lower rank number stands higher, and the viewer must stand strictly higher: rank 1 may take
// the role from rank 3, but not from another rank 1. The viewer and the creator named by the roles
// are never removable here.
bool RoleEditorScreen::holderRemovable(const QString& userId) const {
    const std::optional<ChatRoles> roles = knownRoles();
    if (readOnly() || !roles || !viewer_ || viewer_->isEmpty() || userId == *viewer_ ||
        userId == roles->createdBy()) {
        return false;
    }
    return roles->rankOf(*viewer_) < roles->rankOf(userId);
}

// Uses the same strict order as holderRemovable: for a viewer of rank 2, people of rank 2 or less
// are left out and rank 3 stays. Inactive people, the viewer, the creators and present holders are
// left out too. An unsaved role has no candidates.
QList<ChatParticipant> RoleEditorScreen::addCandidates() const {
    QList<ChatParticipant> candidates;
    const std::optional<ChatRoles> roles = knownRoles();
    if (!roles || !viewer_ || viewer_->isEmpty() || !role_) {
        return candidates;
    }
    const int viewerRank = roles->rankOf(*viewer_);
    const QStringList holders = roles->holdersOf(role_->id);
    for (const ChatParticipant& p : participants_) {
        if (!p.isActive || p.userId == chat_.createdBy || p.userId == *viewer_ ||
            p.userId == roles->createdBy() || roles->rankOf(p.userId) <= viewerRank ||
            holders.contains(p.userId)) {
            continue;
        }
        candidates.append(p);
    }
    return candidates;
}

// Null when the permission has no row.
ZtSwitch* RoleEditorScreen::permissionSwitch(RolePermission permission) const {
    return switches_.value(permission);
}

// Derives everything shown from the draft, role_, the stored roles and the busy marks, so it can
// be called after any change and as often as needed. Callers change the state first and then call
// it; setting a widget directly would last only until the next call.
void RoleEditorScreen::sync() {
    const AppLocalizations& texts = AppLocalizations::of(this);
    const bool locked = readOnly();
    if (!role_) {
        followText(title_, &AppLocalizations::roleNewTitle);
    } else {
        title_->setText(locked ? role_->name : texts.roleEditTitle());
    }
    if (auto* elided = qobject_cast<ElidedLabel*>(title_)) {
        elided->setFullText(!role_ ? texts.roleNewTitle() : (locked ? role_->name : texts.roleEditTitle()));
    }
    save_->setText(role_ ? texts.save() : texts.create());
    save_->setVisible(!locked);
    // Off while a request runs, so the button can't start a second one; save tests the same flag.
    save_->setEnabled(nameOk() && dirty() && !busy_);
    ChatRole shown;
    shown.id = role_ ? role_->id : QString();
    // An empty name would leave an empty tag, so the preview shows the field's label instead.
    shown.name = trimmedName().isEmpty() ? texts.roleNameLabel() : trimmedName();
    shown.color = color_;
    preview_->setRole(shown);
    name_->setReadOnly(locked);
    name_->setEnabled(!locked);
    colors_->setReadOnly(locked);
    colors_->setSelected(color_);
    for (auto it = switches_.constBegin(); it != switches_.constEnd(); ++it) {
        const RolePermission permission = it.key();
        ZtSwitch* toggle = it.value();
        const bool on = perms_.contains(rolePermissionWireName(permission));
        const bool own = permissionIsOwn(permission);
        // Also undoes a refused tap: when the click has flipped the switch but perms_ is
        // unchanged, this puts it back. Signals are blocked so that the correction isn't taken for
        // a change.
        if (toggle->isChecked() != on) {
            const QSignalBlocker quiet(toggle);
            toggle->setChecked(on);
        }
        // A permission the viewer lacks can be taken away but not given: if it is on, the switch
        // works; once off, it is disabled and can't be turned on again by this viewer.
        toggle->setEnabled(!locked && (own || on));
        QString hint = permissionHint(texts, permission);
        if (!own && !locked) {
            hint += u'\n' + texts.rolePermNotYours();
        }
        hints_.value(permission)->setText(hint);
    }
    const std::optional<ChatRoles> roles = knownRoles();
    delete_->setVisible(role_ && roles && !locked);
    delete_->setEnabled(!busy_);
    rebuildHolders();
    if (Route* route = Route::of(this)) {
        // The route may be dismissed directly under the same condition that lets requestClose
        // close without asking. The two tests must agree, or one way out would skip the question.
        route->setDismissible(!guarded() || busy_);
    }
}

// Throws away all rows and builds them again from the stored roles. An unsaved role has no
// holders, so the section is hidden and left empty.
void RoleEditorScreen::rebuildHolders() {
    while (QLayoutItem* item = holdersLayout_->takeAt(0)) {
        retireWidget(item->widget());
        delete item;
    }
    const std::optional<ChatRoles> roles = knownRoles();
    holders_->setVisible(role_ && roles);
    if (!role_ || !roles) {
        return;
    }
    const ZtTokens tokens = zt(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    holdersLayout_->addWidget(
        followMadeText(plainLabel(texts.roleMembersLabel(), 15, QFont::DemiBold, tokens.colors.ink, holders_),
                       &AppLocalizations::roleMembersLabel));
    const QStringList holders = roles->holdersOf(role_->id);
    if (holders.isEmpty()) {
        QLabel* empty = followMadeText(
            plainLabel(texts.roleMembersEmpty(), 14, QFont::Normal, tokens.colors.inkMuted, holders_),
            &AppLocalizations::roleMembersEmpty);
        empty->setObjectName(QStringLiteral("role-members-empty"));
        holdersLayout_->addWidget(empty);
    }
    // Indexes the people by id for the rows below. A holder who isn't among them, for instance
    // before the people have loaded, still gets a row, with the fallback name and no picture.
    QHash<QString, ChatParticipant> byId;
    for (const ChatParticipant& p : participants_) {
        byId.insert(p.userId, p);
    }
    for (const QString& userId : holders) {
        const auto found = byId.constFind(userId);
        const QString name = found == byId.constEnd()
                                 ? texts.unknownUser()
                                 : sanitizeUsername(found->username, texts.unknownUser());
        auto* row = new QWidget(holders_);
        row->setObjectName(QStringLiteral("role-holder-") + userId);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 4, 0, 4);
        line->setSpacing(12);
        auto* avatar = new UserProfileAvatar(AvatarSize::small, row);
        avatar->setUser(name, found == byId.constEnd() ? std::nullopt : found->profilePicture);
        line->addWidget(avatar);
        line->addWidget(new ElidedLabel(name, 15, QFont::Normal, tokens.colors.ink, row), 1);
        // The spinner stands in for the remove button, so no second removal can be started from
        // this row while a change to the same person is running.
        if (busyHolders_.contains(userId)) {
            line->addWidget(new ProgressSpinner(16, 2, std::nullopt, row));
        } else if (holderRemovable(userId)) {
            auto* take = new QToolButton(row);
            take->setObjectName(QStringLiteral("role-take-") + userId);
            take->setAutoRaise(true);
            setThemedIcon(take, Glyph::remove, &ThemeColors::inkMuted, 20);
            // Tool tips read markup; the name is shown as written.
            take->setToolTip(Qt::convertFromPlainText(texts.roleTakeFrom(name)));
            followAccessibleName(take, [a = name](const AppLocalizations& t) { return t.roleTakeFrom(a); });
            // Captures the id by value; the list it comes from ends with this function.
            connect(take, &QToolButton::clicked, this, [this, userId] { takeFrom(userId); });
            line->addWidget(take);
        }
        holdersLayout_->addWidget(row);
    }
    if (!readOnly()) {
        QPushButton* add = followMadeText(kindButton(texts.roleAddPeople(), "text", holders_),
                                          &AppLocalizations::roleAddPeople);
        add->setObjectName(QStringLiteral("role-add-people"));
        setThemedIcon(add, Glyph::personAdd, &ThemeColors::primary, 20);
        connect(add, &QPushButton::clicked, this,
                [this] { async::detach(addPeopleStep(), QStringLiteral("RoleAddPeople")); });
        holdersLayout_->addWidget(add, 0, Qt::AlignLeft);
    }
}

// Copies the loaders and the chat id first, as the members go away with the page. The two loads
// run one after the other, and a failure of either is swallowed: the cached people stay, and
// missing character names only narrow what the people search can match.
QCoro::Task<void> RoleEditorScreen::loadPeople() {
    QPointer<RoleEditorScreen> self(this);
    const RolesPeople people = people_;
    const QString chatId = peopleChatId();
    if (people.participants) {
        try {
            QList<ChatParticipant> fresh = co_await people.participants(chatId);
            if (!self) {
                co_return;
            }
            self->participants_ = std::move(fresh);
            self->sync();
        } catch (...) {
        }
    }
    // Tested again here because a failed load skips the test inside the try block, and the page
    // may have closed during it.
    if (!self || !people.characterNames) {
        co_return;
    }
    try {
        QHash<QString, QStringList> names = co_await people.characterNames(chatId);
        if (!self) {
            co_return;
        }
        self->characterNames_ = std::move(names);
        if (self->addPanel_) {
            self->addPanel_->setCharacterNames(self->characterNames_);
        }
    } catch (...) {
    }
}

// Both the swatches and the custom dialog end here. The right to edit is tested again because it
// can be lost while the dialog is open.
void RoleEditorScreen::chooseColor(std::optional<quint32> colour) {
    if (readOnly()) {
        return;
    }
    color_ = colour;
    sync();
}

// A cancelled dialog leaves the colour alone. It must not reach chooseColor as none, since there
// none means "no colour".
QCoro::Task<void> RoleEditorScreen::pickCustomStep() {
    QPointer<RoleEditorScreen> self(this);
    const std::optional<quint32> picked = co_await pickCustomRoleColor(this, color_);
    if (self && picked) {
        self->chooseColor(picked);
    }
}

// Decides from perms_, not from the switch. Just the one wire name is added or removed, so names
// in the role that have no switch on this page are kept and saved unchanged.
void RoleEditorScreen::togglePermission(RolePermission permission) {
    const QString wire = rolePermissionWireName(permission);
    const bool on = perms_.contains(wire);
    if (readOnly() || (!on && !permissionIsOwn(permission))) {
        // Puts the switch back to what perms_ says after a refused tap.
        sync();
        return;
    }
    QSet<QString> next = perms_;
    if (on) {
        next.remove(wire);
    } else {
        next.insert(wire);
    }
    perms_ = next;
    sync();
}

// Marks the page busy before the work starts, so a second press finds the flag set and returns.
void RoleEditorScreen::save() {
    if (busy_ || !nameOk() || readOnly()) {
        return;
    }
    busy_ = true;
    sync();
    async::detach(saveStep(), QStringLiteral("RoleEditorSave"));
}

// Sends a snapshot of the draft taken before the first wait, so what is sent and what it is
// compared with don't shift under it. A failed save leaves the draft untouched and unlocks the
// page for another try.
QCoro::Task<void> RoleEditorScreen::saveStep() {
    QPointer<RoleEditorScreen> self(this);
    const RolesActions actions = actions_;
    const QString name = trimmedName();
    const std::optional<quint32> colour = color_;
    const QSet<QString> perms = perms_;
    const std::optional<ChatRole> before = role_;
    const QString requestId = requestId_;
    std::optional<RoleException> refused;
    std::optional<QString> failureText;
    try {
        if (!before) {
            // Turns the page into an editor of the new role instead of closing it: the code falls
            // through to the end, where sync shows the holders section and the Save and Delete
            // buttons.
            ChatRole created = co_await actions.create(colour, name, perms, requestId);
            if (self) {
                self->role_ = created;
            }
        } else {
            // Only fields that differ are sent; none means "leave as it is".
            const std::optional<QString> newName =
                name != before->name ? std::optional<QString>(name) : std::nullopt;
            const std::optional<quint32> newColour = colour != before->color ? colour : std::nullopt;
            // A separate flag, because none in newColour can't tell "unchanged" from "removed".
            // From blue to no colour, newColour is none and the flag is true; from no colour to
            // blue, newColour is blue and the flag is false.
            const bool clearColour = !colour && before->color.has_value();
            const std::optional<QSet<QString>> newPerms =
                perms != before->perms ? std::optional<QSet<QString>>(perms) : std::nullopt;
            ChatRole updated = co_await actions.update(before->id, clearColour, newColour, newName, newPerms);
            if (self) {
                self->role_ = updated;
                // Closes with the role's id as the page's result.
                self->closePage(updated.id);
            }
            co_return;
        }
    } catch (const RoleException& failure) {
        // Failures are only noted here and shown after the try block, because C++ doesn't allow
        // co_await inside a catch handler and the refusal dialog has to be awaited.
        if (failure.refusal()) {
            refused = failure;
        } else if (self) {
            failureText = roleErrorText(AppLocalizations::of(self.data()), failure);
        }
    } catch (...) {
        const std::exception& failure = caughtException();
        if (self) {
            failureText = roleErrorText(AppLocalizations::of(self.data()), failure);
        }
    }
    if (!self) {
        co_return;
    }
    if (refused) {
        // The page stays busy until this dialog is closed, and may itself be gone by then, hence
        // the second test of self below.
        co_await showListingRefusalDialog(self.data(), *refused->refusal(), false, true, false, true);
    } else if (failureText) {
        showTopErrorSnackBar(self.data(), *failureText);
    }
    if (self) {
        self->busy_ = false;
        self->sync();
    }
}

// Doesn't mark the page busy yet: the user has still to confirm, and a cancelled question must
// leave the page as it was.
void RoleEditorScreen::remove() {
    if (busy_ || !role_ || readOnly()) {
        return;
    }
    async::detach(deleteStep(), QStringLiteral("RoleEditorDelete"));
}

// Asks, then deletes. The busy mark is set only after a yes; a failure takes it off again and
// shows the reason, while a success closes the page.
QCoro::Task<void> RoleEditorScreen::deleteStep() {
    QPointer<RoleEditorScreen> self(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    const QString roleName = role_->name;
    const auto theme = ThemeScope::of(this);
    const bool yes =
        co_await askToConfirm(this, texts.roleDeleteTitle(roleName), texts.roleDeleteBody(), texts.delete_(),
                              QStringLiteral("role-delete-confirm"), theme ? theme->scheme.error : QColor(),
                              theme ? theme->scheme.onError : QColor());
    // The page may have gone while the question was open, so both it and the role are looked at
    // again before role_ is read.
    if (!yes || !self || !self->role_) {
        co_return;
    }
    self->busy_ = true;
    self->sync();
    const RolesActions actions = self->actions_;
    const QString roleId = self->role_->id;
    try {
        co_await actions.remove(roleId);
        if (self) {
            // No result is passed here, unlike after an update, which hands back the role's id.
            self->closePage();
        }
    } catch (...) {
        const std::exception& failure = caughtException();
        if (self) {
            self->busy_ = false;
            self->sync();
            showTopErrorSnackBar(self.data(), roleErrorText(AppLocalizations::of(self.data()), failure));
        }
    }
}

// Tests the rank rule again at the time of the tap, since the stored roles may have changed after
// the button was made.
void RoleEditorScreen::takeFrom(const QString& userId) {
    const std::optional<ChatRoles> roles = knownRoles();
    if (!roles || !role_ || busyHolders_.contains(userId) || !holderRemovable(userId)) {
        return;
    }
    async::detach(setHolderStep(*roles, userId, false), QStringLiteral("RoleTake"));
}

// Entry for giving the role to ids that are already chosen; it does nothing for an empty list or
// an unsaved role.
void RoleEditorScreen::giveTo(QStringList userIds) {
    if (userIds.isEmpty() || !role_) {
        return;
    }
    async::detach(giveStep(std::move(userIds)), QStringLiteral("RoleGive"));
}

// Goes through the people one at a time, and one failure doesn't stop the rest, since
// setHolderStep reports its own errors.
QCoro::Task<void> RoleEditorScreen::giveStep(QStringList userIds) {
    QPointer<RoleEditorScreen> self(this);
    const std::optional<ChatRoles> opened = knownRoles();
    for (const QString& userId : userIds) {
        if (!self) {
            co_return;
        }
        // Reads the stored roles anew for each person, because each step sends a full list of that
        // person's roles and an old list could leave out one given meanwhile. The roles known at
        // the start serve only if the store has none.
        const std::optional<ChatRoles> latest = self->store_->peek(self->chat_.id);
        const std::optional<ChatRoles> roles = latest ? latest : opened;
        if (!roles) {
            co_return;
        }
        co_await self->setHolderStep(*roles, userId, true);
    }
}

// Sends the member's whole list of roles, not a difference, so the roles already held must be
// included. With a and b held, giving c sends a, b, c, and taking b sends a.
QCoro::Task<void> RoleEditorScreen::setHolderStep(ChatRoles roles, QString userId, bool give) {
    QPointer<RoleEditorScreen> self(this);
    if (!role_) {
        co_return;
    }
    QStringList ids;
    for (const ChatRole& held : roles.rolesOf(userId)) {
        ids.append(held.id);
    }
    if (give) {
        // Avoids listing the role twice when the person already has it.
        if (!ids.contains(role_->id)) {
            ids.append(role_->id);
        }
    } else {
        ids.removeAll(role_->id);
    }
    // Marks this one person and not the page, so the rest of the editor stays usable while the
    // change runs.
    busyHolders_.insert(userId);
    sync();
    const RolesActions actions = actions_;
    try {
        co_await actions.setMemberRoles(userId, ids);
    } catch (...) {
        const std::exception& failure = caughtException();
        if (self) {
            showTopErrorSnackBar(self.data(), roleErrorText(AppLocalizations::of(self.data()), failure));
        }
    }
    // Runs after success and failure alike. The holder list isn't edited here; sync reads it from
    // the stored roles, so a refused change leaves the row as it was.
    if (self) {
        self->busyHolders_.remove(userId);
        self->sync();
    }
}

// The candidates are worked out once, when the sheet opens. A sheet closed without Done gives
// none, and then nothing is sent.
QCoro::Task<void> RoleEditorScreen::addPeopleStep() {
    QPointer<RoleEditorScreen> self(this);
    const std::optional<ChatRoles> roles = knownRoles();
    if (!roles || !role_) {
        co_return;
    }
    const std::optional<QStringList> chosen =
        co_await showAddPeopleSheet(this, addCandidates(), characterNames_, *roles);
    if (self && chosen && !chosen->isEmpty()) {
        co_await self->giveStep(*chosen);
    }
}

// Closes at once when there is nothing to lose or the page is busy; otherwise it asks. A further
// press of Back while the question is open is ignored, so the questions don't pile up.
void RoleEditorScreen::requestClose() {
    if (!guarded() || busy_) {
        closePage();
        return;
    }
    if (asking_) {
        return;
    }
    async::detach(closeStep(), QStringLiteral("RoleEditorDiscard"));
}

// asking_ is set before the wait and cleared after either answer, so a later attempt to leave can
// ask again.
QCoro::Task<void> RoleEditorScreen::closeStep() {
    QPointer<RoleEditorScreen> self(this);
    asking_ = true;
    const AppLocalizations& texts = AppLocalizations::of(this);
    const bool yes = co_await askToConfirm(this, texts.roleDiscardTitle(), QString(), texts.discardChanges(),
                                           QStringLiteral("role-discard"));
    if (!self) {
        co_return;
    }
    self->asking_ = false;
    if (yes) {
        self->busy_ = true;  // lifts the guard for the page's own close
        self->closePage();
    }
}

// Pops only when this page is on top; otherwise the pop would close whatever lies above it. The
// route is made dismissible first, because sync may have locked it for unsaved changes.
void RoleEditorScreen::closePage(const QVariant& result) {
    Navigator* navigator = Navigator::of(this);
    Route* route = Route::of(this);
    if (navigator && route && navigator->top() == route) {
        route->setDismissible(true);
        navigator->pop(result);
    }
}

// Takes Escape and Back only when there is unsaved work and no request is running. In the other
// cases the key goes on to the default handling.
void RoleEditorScreen::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) && guarded() && !busy_) {
        event->accept();
        requestClose();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The mouse's back button always goes through requestClose, which decides for itself whether to
// ask.
void RoleEditorScreen::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::BackButton) {
        event->accept();
        requestClose();
        return;
    }
    QWidget::mousePressEvent(event);
}

}  // namespace zt
