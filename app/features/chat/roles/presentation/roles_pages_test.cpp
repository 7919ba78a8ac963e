// The roles pages over a recording roles interface: role colours and tags following the scope; the
// roles screen for the owner, a manager and a viewer without the permission (handles, locks, hints,
// the limit, refused and failed moves, one Moderator at a time); the role editor's rules (names,
// dirty and read-only, own permissions, removable holders), what a save sends, the one request id of
// a page, the discard guard and giving a role to several people; the member roles panel's one change
// at a time; and look pictures at 500 and 1100 px, light and dark, written to ZT_LOOK_DIR when set.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

#include "core/theme/contrast.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/toggles.h"
#include "features/chat/domain/feature_switches.h"
#include "features/chat/roles/data/chat_roles_store.h"
#include "features/chat/roles/presentation/member_roles_sheet.h"
#include "features/chat/roles/presentation/role_editor_parts.h"
#include "features/chat/roles/presentation/role_editor_screen.h"
#include "features/chat/roles/presentation/role_tag.h"
#include "features/chat/roles/presentation/roles_screen.h"
#include "features/chat/roles/presentation/roles_test_support.h"
#include "features/chat/roles/presentation/roles_ui.h"
#include "features/dice/presentation/widgets/dice_color_picker.h"
#include "l10n/localizations.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/async/fake_clock.h"

namespace zt {
namespace {

using testing::makeRole;
using namespace Qt::Literals::StringLiterals;

// Warden's permissions: `roles` lets M manage, and `kick` is the one other permission M can hand
// on. Tests count on ban and narrate not being here.
const QSet<QString> kManage = {u"roles"_s, u"kick"_s};

// Owner O; M manages roles from the second role; A holds the third; B the fourth; C has no role.
ChatRoles sampleRoles() {
    // List order is rank, index 0 the highest. Nobody holds Elder; Warden and Guest have no
    // colour, and Guest has no permissions either. Each call builds a new value, so a test can
    // derive a variant without touching the others.
    return ChatRoles(
        {{u"M"_s, {u"r1"_s}}, {u"A"_s, {u"r2"_s}}, {u"B"_s, {u"r3"_s}}}, u"O"_s,
        {makeRole(u"r0"_s, u"Elder"_s, {u"ban"_s}, 0xFFE74C3C), makeRole(u"r1"_s, u"Warden"_s, kManage),
         makeRole(u"r2"_s, u"Scout"_s, {u"kick"_s}, 0xFF3498DB), makeRole(u"r3"_s, u"Guest"_s)});
}

// The kind stays at its default, which the pages treat as a group; createdBy makes O the owner.
Chat groupChat() {
    Chat chat;
    chat.id = u"c"_s;
    chat.title = u"The Sunken Keep"_s;
    chat.createdBy = u"O"_s;
    return chat;
}

// The order matters: tests drop the owner with mid(1), reach Bram as list[3] and expect the
// editor's candidates in this order.
QList<ChatParticipant> people() {
    QList<ChatParticipant> list;
    for (const auto& [id, name] : QList<std::pair<QString, QString>>{{u"O"_s, u"Orla"_s},
                                                                     {u"M"_s, u"Mira"_s},
                                                                     {u"A"_s, u"Ash"_s},
                                                                     {u"B"_s, u"Bram"_s},
                                                                     {u"C"_s, u"Cole"_s}}) {
        ChatParticipant p;
        p.userId = id;
        p.username = name;
        list.append(p);
    }
    return list;
}

class RolesPagesTest : public ::testing::Test {
protected:
    // The service and the store start with the same roles, so a fetch begun by a page brings back
    // what it already shows. A test that opens a page on other roles sets both, or the fetch would
    // put the sample back.
    void SetUp() override {
        RolesSwitch::on().setValue(true);
        theme_ = testing::installTheme(window_.window(), false);
        api_->fetched = sampleRoles();
        store_.put(u"c"_s, sampleRoles());
        // The cached lookup answers at once and the one below through a task, both with the same
        // people, so names do not depend on which the page uses. Only Cole has a character name.
        roster_.cachedParticipants = [](const QString&) {
            return std::optional<QList<ChatParticipant>>(people());
        };
        roster_.participants = [](QString) -> QCoro::Task<QList<ChatParticipant>> { co_return people(); };
        roster_.characterNames = [](QString) -> QCoro::Task<QHash<QString, QStringList>> {
            co_return QHash<QString, QStringList>{{u"C"_s, {u"Captain Ives"_s}}};
        };
    }
    // Pages are removed while the store, the interface and the theme still exist, since members
    // are destroyed only after TearDown. The first route is the window's own and stays. The roles
    // switch is shared by the whole process, so it is turned off again for later tests.
    void TearDown() override {
        while (window_.navigator()->depth() > 1) {
            window_.navigator()->removeRoute(window_.navigator()->top());
        }
        ThemeScope::install(window_.window(), nullptr);
        RolesSwitch::on().setValue(false);
    }
    // The condition is never true, so this always spins for the full time limit. That gives queued
    // signals, finished tasks and rebuilds their turn before a test looks.
    void settle() {
        testing::spinUntil([] { return false; }, 30);
    }

    // The route's builder assigns the local by reference, so it has to run before this function
    // returns. The page belongs to its route: the returned pointer must not be used once that
    // route is removed.
    RolesScreen* openScreen(const QString& viewer) {
        RolesScreen* screen = nullptr;
        window_.navigator()->push(std::make_unique<ShownAtOncePageRoute>(RouteSettings{u"roles"_s, {}}, [&] {
            screen = new RolesScreen(groupChat(), viewer, &store_, roster_, window_.navigator());
            return screen;
        }));
        settle();
        return screen;
    }
    // Without a role the page creates a new one. Its RolesActions gets the fixture's store and
    // recording interface, so saves can be read from `api_` and never reach the app store.
    RoleEditorScreen* openEditor(const QString& viewer, std::optional<ChatRole> role) {
        RoleEditorScreen* editor = nullptr;
        window_.navigator()->push(
            std::make_unique<ShownAtOncePageRoute>(RouteSettings{u"role_editor"_s, {}}, [&] {
                editor = new RoleEditorScreen(groupChat(), viewer, role, RolesActions(u"c"_s, store_, api_),
                                              roster_, &store_, window_.navigator());
                return editor;
            }));
        settle();
        return editor;
    }
    // Searches all descendants but not `in` itself, and gives nullptr when there is no match, so
    // the same call proves presence and absence. A rebuild may replace widgets, so look them up
    // again after a change.
    template <typename T>
    T* find(QWidget* in, const QString& name) {
        for (T* w : in->findChildren<T*>(name)) {
            if (!w->objectName().isEmpty()) {
                return w;
            }
        }
        return nullptr;
    }
    // Builds the page anew in each theme (pages read their colours when built) and saves it at two widths.
    void look(const std::function<void()>& open, const QString& name) {
        // Each call writes four pictures: "roles-owner" becomes roles-owner-light-500.png,
        // roles-owner-light-1100.png and the same pair with -dark-.
        const QString folder = qEnvironmentVariable("ZT_LOOK_DIR");
        QDir().mkpath(folder);
        for (const bool dark : {false, true}) {
            // The theme goes in before open(), because a page built earlier would keep the colours
            // of the old theme.
            theme_ = testing::installTheme(window_.window(), dark);
            open();
            for (const int width : {500, 1100}) {
                window_.window()->resize(width, 820);
                settle();
                window_.window()->grab().save(folder + u"/"_s + name + (dark ? u"-dark-"_s : u"-light-"_s) +
                                              QString::number(width) + u".png"_s);
            }
            while (window_.navigator()->depth() > 1) {
                window_.navigator()->removeRoute(window_.navigator()->top());
            }
            settle();
            // The hosts of removed routes go on a deferred delete, which only an event loop runs.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // Back to the light theme and the usual size, so the next call does not start from the
        // dark one.
        theme_ = testing::installTheme(window_.window(), false);
        window_.window()->resize(900, 700);
    }

    testing::ControlsWindow window_;
    std::shared_ptr<const ToolkitTheme> theme_;
    std::shared_ptr<testing::RecordingRolesApi> api_ = std::make_shared<testing::RecordingRolesApi>();
    // Must come after `api_`, which its initialiser uses; members are built in the order of
    // declaration.
    ChatRolesStore store_{api_};
    RolesPeople roster_;
};

TEST_F(RolesPagesTest, RoleFillAndInk) {
    // No colour: on-surface at 45 % over the surface, a grey that follows the theme.
    const QColor grey = roleFill(window_.home(), std::nullopt);
    const QColor onSurface = theme_->scheme.onSurface;
    const QColor surface = theme_->scheme.surface;
    // Checks the mix itself: 0.45 of on-surface plus 0.55 of surface. The tolerance covers
    // rounding to 8 bits, where one step is about 0.004.
    EXPECT_NEAR(grey.redF(), onSurface.redF() * 0.45 + surface.redF() * 0.55, 0.01);
    EXPECT_EQ(roleFill(window_.home(), 0x802EAD6Bu), QColor::fromRgba(0x802EAD6Bu));  // alpha kept
    struct Case {
        quint32 fill;
        quint32 ink;
    };
    // The yellow 0xFFF1C40F has a contrast of about 1.7 with white and 11.4 with the dark ink, so
    // it takes the dark one. The blue 0xFF206694 has about 6.2 with white and 3 with the dark ink,
    // so it takes white.
    for (const Case& c : {Case{0xFF000000u, 0xFFFFFFFFu}, Case{0xFFFFFFFFu, 0xFF111111u},
                          Case{0xFFF1C40Fu, 0xFF111111u}, Case{0xFF206694u, 0xFFFFFFFFu}}) {
        EXPECT_EQ(inkOn(QColor::fromRgba(c.fill)).rgba(), c.ink) << std::hex << c.fill;
    }
    // The grey depends on the theme, so no ink is fixed here: the chosen one only has to contrast
    // at least as well as the other.
    const QColor ink = inkOn(grey);
    const QColor other = ink == QColor(Qt::white) ? QColor::fromRgba(0xFF111111u) : QColor(Qt::white);
    EXPECT_GE(contrastRatio(ink, grey), contrastRatio(other, grey));
}

// The tags get nothing but user ids; they find the roles through the scope on the widget that
// holds them. The three single tags cover a holder, a person without roles and the owner.
TEST_F(RolesPagesTest, TagsFollowTheScope) {
    auto* holder = new QWidget(window_.home());
    auto* scope = new ChatRolesScope(holder, groupChat(), &store_);
    auto* ash = new ChatRoleTag(u"A"_s, holder);
    auto* cole = new ChatRoleTag(u"C"_s, holder);
    auto* owner = new ChatRoleTag(u"O"_s, holder);
    auto* ownerTags = new ChatRoleTags(u"O"_s, u"O"_s, u"Owner"_s, holder);
    auto* ashTags = new ChatRoleTags(u"A"_s, u"O"_s, u"Owner"_s, holder);
    window_.add(holder);
    settle();
    ASSERT_NE(ash->tag(), nullptr);
    EXPECT_EQ(ash->tag()->role().name, u"Scout"_s);
    EXPECT_EQ(ash->width(), ChatRoleTag::kGap + ash->tag()->width());
    EXPECT_EQ(cole->tag(), nullptr);
    // A width of 0 means that the gap goes too, so a name without a tag has no space after it.
    EXPECT_EQ(cole->width(), 0);
    EXPECT_EQ(owner->tag(), nullptr);  // the owner holds no role
    // The owner's tag is made from the label passed in, since O holds no role in the sample.
    ASSERT_EQ(ownerTags->tags().size(), 1);
    EXPECT_EQ(ownerTags->tags()[0]->role().name, u"Owner"_s);
    ASSERT_EQ(ashTags->tags().size(), 1);

    // Ash loses the last role: the tags go everywhere at once.
    store_.put(u"c"_s, sampleRoles().withMemberRoles(u"A"_s, {}));
    // There is no settle() in between: put() has to reach the tags before it returns. The same
    // goes for clear() below.
    EXPECT_EQ(ash->tag(), nullptr);
    EXPECT_TRUE(ashTags->tags().isEmpty());
    EXPECT_FALSE(sampleRoles().withMemberRoles(u"A"_s, {}).memberRoles().contains(u"A"_s));

    // No roles known: no owner tag either.
    store_.clear();
    EXPECT_TRUE(ownerTags->tags().isEmpty());
    Q_UNUSED(scope);
}

// M's highest role is r1 at index 1. That role and those above it show a lock; those below it show
// a handle.
TEST_F(RolesPagesTest, ManagerSeesLocksAboveTheirRoleAndCannotMoveThere) {
    RolesScreen* screen = openScreen(u"M"_s);
    ASSERT_NE(screen, nullptr);
    for (const QString& id : {u"r0"_s, u"r1"_s}) {
        EXPECT_NE(find<QWidget>(screen, u"role-locked-"_s + id), nullptr) << id.toStdString();
        EXPECT_EQ(find<QWidget>(screen, u"role-handle-"_s + id), nullptr) << id.toStdString();
    }
    for (const QString& id : {u"r2"_s, u"r3"_s}) {
        EXPECT_NE(find<QWidget>(screen, u"role-handle-"_s + id), nullptr) << id.toStdString();
    }
    auto* hint = find<InlineGlyphText>(screen, u"roles-drag-hint"_s);
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->glyphCount(), 0);  // the managers' text has no handle to draw
    EXPECT_EQ(find<QLabel>(screen, u"role-count-r2"_s)->text(), u"1 person"_s);

    // Onto the manager's own role: not sent, the order stays and the snackbar says why.
    screen->moveRole(3, 1);
    settle();
    // The page itself turns the move down, so neither the service nor the store sees it.
    EXPECT_TRUE(api_->orders.isEmpty());
    EXPECT_EQ(store_.peek(u"c"_s)->roles()[3].id, u"r3"_s);
    EXPECT_TRUE(window_.said().contains(u"You can change the roles below your own."_s));

    // Below it: sent, shown at once.
    screen->moveRole(3, 2);
    settle();
    ASSERT_EQ(api_->orders.size(), 1);
    // The second number is the place in the finished list: r3 moved to index 2 gives r0, r1, r3,
    // r2. The request names every role, the locked ones included.
    EXPECT_EQ(api_->orders[0], (QStringList{u"r0"_s, u"r1"_s, u"r3"_s, u"r2"_s}));
}

// hold() keeps the answer back, so the test can look at the store between the early put and the
// refusal.
TEST_F(RolesPagesTest, OwnerReorderRefusedPutsTheOldOrderBackAndFetchesAgain) {
    RolesScreen* screen = openScreen(u"O"_s);
    EXPECT_EQ(find<InlineGlyphText>(screen, u"roles-drag-hint"_s)->glyphCount(), 1);
    api_->refusal = RoleException(RoleErrorKind::changed, 409);
    api_->hold();
    // Taken after the page has opened, so fetches made while opening do not count as the one that
    // follows the refusal.
    const int fetchesBefore = api_->fetches;
    screen->moveRole(0, 3);
    settle();
    // Moving index 0 to 3 gives r1, r2, r3, r0.
    EXPECT_EQ(store_.peek(u"c"_s)->roles()[3].id, u"r0"_s);  // shown before the answer
    api_->refusal.reset();
    api_->refusal = RoleException(RoleErrorKind::changed, 409);
    api_->release();
    settle();
    EXPECT_EQ(store_.peek(u"c"_s)->roles()[0].id, u"r0"_s);
    EXPECT_TRUE(window_.said().contains(u"The roles changed meanwhile. Have a look and try again."_s));
    EXPECT_GT(api_->fetches, fetchesBefore);
}

// A holds only Scout, which has `kick` but not `roles`. Locks are missing as well as handles, even
// on roles above A's own: both belong to the managing view.
TEST_F(RolesPagesTest, ViewerWithoutThePermissionSeesAPlainList) {
    RolesScreen* screen = openScreen(u"A"_s);
    EXPECT_NE(find<QWidget>(screen, u"roles-owner"_s), nullptr);
    EXPECT_NE(find<QWidget>(screen, u"role-row-r0"_s), nullptr);
    for (const QString& id : {u"r0"_s, u"r2"_s}) {
        EXPECT_EQ(find<QWidget>(screen, u"role-handle-"_s + id), nullptr);
        EXPECT_EQ(find<QWidget>(screen, u"role-locked-"_s + id), nullptr);
    }
    EXPECT_EQ(find<QWidget>(screen, u"roles-drag-hint"_s), nullptr);
    EXPECT_EQ(find<QWidget>(screen, u"roles-create"_s), nullptr);

    store_.put(u"c"_s, ChatRoles({}, u"O"_s, {}));
    api_->fetched = ChatRoles({}, u"O"_s, {});
    settle();
    EXPECT_NE(find<QLabel>(screen, u"roles-empty"_s), nullptr);
    // The Moderator card is offered only to someone who may create roles; for A the empty list is
    // just a text.
    EXPECT_EQ(find<QWidget>(screen, u"roles-moderator-card"_s), nullptr);
}

TEST_F(RolesPagesTest, OneRoleHasNoHintAndTwentyFiveHitTheLimit) {
    ChatRoles one({}, u"O"_s, {makeRole(u"r0"_s, u"Elder"_s)});
    store_.put(u"c"_s, one);
    api_->fetched = one;
    RolesScreen* screen = openScreen(u"O"_s);
    // A single role cannot change places, so there is nothing to explain about dragging.
    EXPECT_EQ(find<QWidget>(screen, u"roles-drag-hint"_s), nullptr);
    EXPECT_NE(find<QPushButton>(screen, u"roles-create"_s), nullptr);
    QList<ChatRole> many;
    // Exactly RolesActions::kRoleLimit roles, r0 to r24: the button has to go at 25, not only
    // beyond it.
    for (int i = 0; i < 25; ++i) {
        many.append(makeRole(u"r%1"_s.arg(i), u"Role %1"_s.arg(i)));
    }
    // Only the store changes here; the open page has to follow it without a fetch.
    store_.put(u"c"_s, ChatRoles({}, u"O"_s, many));
    settle();
    EXPECT_EQ(find<QPushButton>(screen, u"roles-create"_s), nullptr);
    EXPECT_EQ(find<QLabel>(screen, u"roles-limit"_s)->text(), u"A chat can have up to 25 roles."_s);
}

TEST_F(RolesPagesTest, TheListFollowsAChangeOfTheLanguage) {
    ChatRoles two({}, u"O"_s, {makeRole(u"r0"_s, u"Elder"_s), makeRole(u"r1"_s, u"Guest"_s)});
    store_.put(u"c"_s, two);
    api_->fetched = two;
    RolesScreen* screen = openScreen(u"O"_s);
    // A role without permissions: "Nobody yet · Tag only".
    EXPECT_EQ(find<QLabel>(screen, u"role-count-r0"_s)->text(), u"Nobody yet \u00B7 Tag only"_s);
    auto* scope = window_.window()->findChild<LocalizationScope*>();
    ASSERT_NE(scope, nullptr);
    scope->setLanguage(u"fr");
    // The expected words come from the French texts themselves, so a reworded translation does not
    // break the test.
    const std::unique_ptr<AppLocalizations> french = lookupAppLocalizations(u"fr");
    // Waits for the text instead of a fixed time, and finds the label anew on every try because
    // the page may rebuild its rows.
    ASSERT_TRUE(testing::spinUntil([&] {
        QLabel* count = find<QLabel>(screen, u"role-count-r0"_s);
        return count && count->text() == french->rolesMemberCount(0) + u" \u00B7 "_s + french->rolesTagOnly();
    }));
    auto* hint = find<InlineGlyphText>(screen, u"roles-drag-hint"_s);
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text(), french->rolesDragHint());
    scope->setLanguage(u"en");
}

TEST_F(RolesPagesTest, TheEditorFollowsAChangeOfTheLanguage) {
    // The owner edits Guest: every permission is the owner's own, so each hint is the plain one.
    RoleEditorScreen* editor = openEditor(u"O"_s, sampleRoles().roles()[3]);
    auto* scope = window_.window()->findChild<LocalizationScope*>();
    ASSERT_NE(scope, nullptr);
    scope->setLanguage(u"fr");
    const std::unique_ptr<AppLocalizations> french = lookupAppLocalizations(u"fr");
    // True when some label in the editor shows exactly this text, so the test does not depend on
    // widget names or positions.
    const auto shows = [&](const QString& text) {
        for (QLabel* label : editor->findChildren<QLabel*>()) {
            if (label->text() == text) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(testing::spinUntil([&] { return shows(permissionHint(*french, RolePermission::kick)); }));
    EXPECT_TRUE(shows(permissionLabel(*french, RolePermission::ban)));
    EXPECT_TRUE(shows(french->rolePermGroupPeople()));
    // A screen reader announces this name, and no label shows it, so it is checked apart from the
    // visible texts.
    EXPECT_EQ(editor->permissionSwitch(RolePermission::ban)->accessibleName(),
              permissionLabel(*french, RolePermission::ban));
    scope->setLanguage(u"en");
}

// The card with the preset shows only while the chat has no roles, so the test starts from an
// empty list in both the store and the service.
TEST_F(RolesPagesTest, ModeratorIsAddedOnceAtATime) {
    store_.put(u"c"_s, ChatRoles({}, u"O"_s, {}));
    api_->fetched = ChatRoles({}, u"O"_s, {});
    RolesScreen* screen = openScreen(u"O"_s);
    ASSERT_NE(find<QWidget>(screen, u"roles-moderator-card"_s), nullptr);
    api_->hold();
    // Both calls run before any answer: the second has to notice the first still in flight and
    // send nothing.
    screen->addModerator();
    screen->addModerator();
    settle();
    EXPECT_EQ(api_->createIds.size(), 1);
    EXPECT_FALSE(find<QPushButton>(screen, u"roles-add-moderator"_s)->isEnabled());
    api_->release();
    settle();
    EXPECT_FALSE(screen->addingModerator());
    ASSERT_EQ(store_.peek(u"c"_s)->roles().size(), 1);
    EXPECT_EQ(store_.peek(u"c"_s)->roles()[0].name, u"Moderator"_s);
    // The chat now has a role, so the card is gone; emptying the list below brings it back.
    EXPECT_EQ(find<QWidget>(screen, u"roles-moderator-card"_s), nullptr);

    // A refusal says why and lets the button work again.
    store_.put(u"c"_s, ChatRoles({}, u"O"_s, {}));
    settle();
    api_->refusal = RoleException(RoleErrorKind::nameTaken, 409);
    screen->addModerator();
    settle();
    EXPECT_TRUE(window_.said().contains(u"This chat already has a role with that name."_s));
    // The flag has to be cleared after a failure too, or the button would stay disabled.
    EXPECT_FALSE(screen->addingModerator());
    EXPECT_TRUE(find<QPushButton>(screen, u"roles-add-moderator"_s)->isEnabled());
}

TEST_F(RolesPagesTest, FailedFirstLoadOffersTryAgain) {
    // Takes away the roles from SetUp, so the page has nothing to show and depends on its own
    // fetch, which is refused.
    store_.clear();
    api_->refusal = RoleException(RoleErrorKind::other, 500);
    RolesScreen* screen = openScreen(u"O"_s);
    settle();
    QPushButton* again = find<QPushButton>(screen, u"roles-try-again"_s);
    ASSERT_NE(again, nullptr);
    // With the refusal gone, the second fetch answers with the sample from SetUp, so Elder's row
    // appears.
    api_->refusal.reset();
    again->click();
    settle();
    EXPECT_NE(find<QWidget>(screen, u"role-row-r0"_s), nullptr);
}

TEST_F(RolesPagesTest, EditorNameRules) {
    RoleEditorScreen* editor = openEditor(u"O"_s, std::nullopt);
    struct Case {
        QString typed;
        bool ok;
    };
    // One `family` is 18 bytes of UTF-8, yet 24 of them are still a valid name: the limit counts
    // characters as a reader sees them, not bytes or code units.
    const QString family =
        QString::fromUtf8("\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7");
    QString twentyFour;
    for (int i = 0; i < 24; ++i) {
        twentyFour += family;
    }
    // Blank names are refused, while spaces around a name do not matter. The rule and the save
    // button are checked together, since the button must never offer a save that the rule refuses.
    for (const Case& c :
         {Case{u"   "_s, false}, Case{u""_s, false}, Case{u"  Scout  "_s, true}, Case{twentyFour, true}}) {
        editor->nameField()->setText(c.typed);
        EXPECT_EQ(editor->nameOk(), c.ok) << c.typed.toStdString();
        EXPECT_EQ(editor->saveButton()->isEnabled(), c.ok);
    }
    editor->nameField()->setText(twentyFour + u"x"_s);
    EXPECT_EQ(editor->nameField()->text(), twentyFour);  // the field takes at most 24
}

// A failed answer does not tell whether the service made the role, so the second try repeats the
// first request with the same id.
TEST_F(RolesPagesTest, FailedCreateThenSaveResendsTheSameRequestId) {
    RoleEditorScreen* editor = openEditor(u"O"_s, std::nullopt);
    editor->nameField()->setText(u"  Storyteller "_s);
    api_->refusal = RoleException(RoleErrorKind::other, 500);
    editor->save();
    settle();
    EXPECT_TRUE(window_.said().contains(u"Something went wrong. Please try again."_s));
    // The page must be free again, or the second save would do nothing.
    EXPECT_FALSE(editor->busy());
    api_->refusal.reset();
    editor->save();
    settle();
    ASSERT_EQ(api_->createIds.size(), 2);
    EXPECT_EQ(api_->createIds[0], api_->createIds[1]);
    EXPECT_EQ(api_->createIds[0], editor->requestId());
    // The page stays, now on the created role.
    ASSERT_TRUE(editor->role());
    EXPECT_EQ(editor->role()->name, u"Storyteller"_s);
    EXPECT_EQ(editor->title()->text(), u"Edit role"_s);
    // The list of holders and the delete button need an existing role, so they appear once the
    // create has succeeded. The name was stored without the spaces typed around it.
    EXPECT_NE(find<QLabel>(editor, u"role-members-empty"_s), nullptr);
    EXPECT_TRUE(find<QPushButton>(editor, u"role-delete"_s)->isVisible());
}

// An edit sends a value only for what differs from the role the page was opened with; an empty
// optional tells the service to leave that part alone.
TEST_F(RolesPagesTest, SaveSendsOnlyWhatChanged) {
    const ChatRole scout = sampleRoles().roles()[2];
    RoleEditorScreen* editor = openEditor(u"O"_s, scout);
    EXPECT_FALSE(editor->dirty());
    EXPECT_FALSE(editor->guarded());
    editor->togglePermission(RolePermission::ban);
    editor->save();
    settle();
    ASSERT_EQ(api_->updates.size(), 1);
    EXPECT_FALSE(api_->updates[0].name);
    EXPECT_FALSE(api_->updates[0].color);
    EXPECT_FALSE(api_->updates[0].clearColor);
    // Permissions travel as the full new set, kick and ban, not as the one that was added.
    EXPECT_EQ(api_->updates[0].perms, (QSet<QString>{u"kick"_s, u"ban"_s}));
    EXPECT_EQ(window_.navigator()->depth(), 1);  // closed after the update

    RoleEditorScreen* again = openEditor(u"O"_s, scout);
    again->chooseColor(std::nullopt);
    EXPECT_TRUE(again->dirty());
    again->save();
    settle();
    ASSERT_EQ(api_->updates.size(), 2);
    // "No colour" is sent as a flag, because an empty colour already means that it did not change.
    EXPECT_TRUE(api_->updates[1].clearColor);
    EXPECT_FALSE(api_->updates[1].perms);
}

// Having no colour is a choice of its own with its own swatch. It must be on from the start, and
// opening the page must not count as a change.
TEST_F(RolesPagesTest, ARoleWithoutColourOpensOnNoColour) {
    RoleEditorScreen* editor = openEditor(u"O"_s, sampleRoles().roles()[3]);
    EXPECT_FALSE(editor->dirty());
    auto* none = find<ColorSwatch>(editor, u"role-color-none"_s);
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->isOn());
    // Announced as a selected button; the others as not selected.
    QAccessibleInterface* announced = QAccessible::queryAccessibleInterface(none);
    ASSERT_NE(announced, nullptr);
    EXPECT_TRUE(announced->state().checkable);
    EXPECT_TRUE(announced->state().checked);
    auto* first = find<ColorSwatch>(editor, u"role-color-#2EAD6B"_s);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(first)->state().checked);
    // A tap chooses the colour: the chosen swatch is announced selected, "No colour" no longer.
    first->click();
    // The state is asked for again after the click, so this sees what a screen reader would now be
    // told.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(first)->state().checked);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(none)->state().checked);
}

TEST_F(RolesPagesTest, PermissionsTheViewerLacksCanOnlyBeSwitchedOff) {
    // Warden holds roles and kick; editing Guest (below it), with ban already on.
    ChatRole guest = sampleRoles().roles()[3];
    // Changes only the copy given to the editor; the Guest in the store still has no permissions.
    guest.perms = {u"ban"_s};
    RoleEditorScreen* editor = openEditor(u"M"_s, guest);
    ASSERT_FALSE(editor->readOnly());
    EXPECT_TRUE(editor->permissionSwitch(RolePermission::ban)->isEnabled());       // on: may switch off
    EXPECT_FALSE(editor->permissionSwitch(RolePermission::narrate)->isEnabled());  // off and not theirs
    EXPECT_TRUE(editor->permissionSwitch(RolePermission::kick)->isEnabled());
    // The explanation follows the usual hint on a new line, so only the end of the label is
    // compared.
    bool hinted = false;
    for (QLabel* label : editor->findChildren<QLabel*>()) {
        hinted = hinted || label->text().endsWith(u"\nYou don't have this one, so you can't give it."_s);
    }
    EXPECT_TRUE(hinted);
    // Calls the method directly, past the disabled switch: the rule has to hold there as well.
    editor->togglePermission(RolePermission::narrate);
    EXPECT_FALSE(editor->permissions().contains(u"narrate"_s));
    editor->togglePermission(RolePermission::ban);
    EXPECT_FALSE(editor->permissions().contains(u"ban"_s));

    // The chat's creator may switch everything.
    RoleEditorScreen* owner = openEditor(u"O"_s, guest);
    // This editor lies on top of the manager's; TearDown removes both. The owner holds no role at
    // all, so the right comes from having created the chat.
    for (const RolePermission p : allRolePermissions()) {
        EXPECT_TRUE(owner->permissionSwitch(p)->isEnabled());
    }
}

// A holder can be removed only when their highest role is below the viewer's. For M, with r1, that
// leaves A (highest r2) and B (r3), but not N, who holds r1 too.
TEST_F(RolesPagesTest, HoldersRemovableOnlyBelowTheViewer) {
    // Everybody holds Guest; M (Warden) edits it.
    ChatRoles all({{u"O"_s, {u"r3"_s}},
                   {u"M"_s, {u"r1"_s, u"r3"_s}},
                   {u"A"_s, {u"r2"_s, u"r3"_s}},
                   {u"N"_s, {u"r1"_s, u"r3"_s}},
                   {u"B"_s, {u"r3"_s}}},
                  u"O"_s, sampleRoles().roles());
    store_.put(u"c"_s, all);
    api_->fetched = all;
    RoleEditorScreen* editor = openEditor(u"M"_s, all.roles()[3]);
    EXPECT_FALSE(editor->holderRemovable(u"M"_s));  // the viewer
    EXPECT_FALSE(editor->holderRemovable(u"O"_s));  // the owner
    EXPECT_FALSE(editor->holderRemovable(u"N"_s));  // the same top role
    EXPECT_TRUE(editor->holderRemovable(u"A"_s));
    EXPECT_TRUE(editor->holderRemovable(u"B"_s));
    // Where removal is not allowed, the button is missing, not just disabled.
    EXPECT_EQ(find<QToolButton>(editor, u"role-take-M"_s), nullptr);
    EXPECT_EQ(find<QToolButton>(editor, u"role-take-O"_s), nullptr);
    EXPECT_NE(find<QToolButton>(editor, u"role-take-B"_s), nullptr);
    // Holders not among the participants read "Unknown User".
    QWidget* unknown = find<QWidget>(editor, u"role-holder-N"_s);
    // N is in the role map but not in people(), so the row still shows, with a substitute name.
    ASSERT_NE(unknown, nullptr);
    bool named = false;
    for (QLabel* l : unknown->findChildren<QLabel*>()) {
        named = named || l->text() == u"Unknown User"_s;
    }
    EXPECT_TRUE(named);
}

// The store is emptied and the fetch held, so the roles stay unknown while the test looks. Even
// the owner may not edit then, as rank and holders cannot be worked out.
TEST_F(RolesPagesTest, NoRolesKnownIsReadOnly) {
    store_.clear();
    api_->hold();
    RoleEditorScreen* editor = openEditor(u"O"_s, sampleRoles().roles()[2]);
    EXPECT_TRUE(editor->readOnly());
    // These widgets are built but hidden, so the test asks for visibility, not absence.
    EXPECT_FALSE(find<QWidget>(editor, u"role-holders"_s)->isVisible());
    EXPECT_FALSE(find<QPushButton>(editor, u"role-delete"_s)->isVisible());
    EXPECT_FALSE(editor->saveButton()->isVisible());
    // Lets the waiting request finish, so it does not stay suspended beyond the test.
    api_->release();
}

// A new role without a name could not be saved anyway, so its colour and permissions alone do not
// count as work to lose.
TEST_F(RolesPagesTest, LeavingAsksOnlyWhenSomethingWouldBeLost) {
    RoleEditorScreen* editor = openEditor(u"O"_s, std::nullopt);
    editor->chooseColor(0xFF9B59B6u);
    editor->togglePermission(RolePermission::kick);
    editor->requestClose();
    settle();
    EXPECT_EQ(window_.navigator()->depth(), 1);  // an unnamed new role leaves at once

    // The first editor went with its route, so the pointer is replaced before further use.
    editor = openEditor(u"O"_s, std::nullopt);
    editor->nameField()->setText(u"Bard"_s);
    editor->requestClose();
    settle();
    // Three routes: the window's own, the editor and the question on top of it.
    ASSERT_EQ(window_.navigator()->depth(), 3);
    QPushButton* discard = find<QPushButton>(window_.topContent(), u"role-discard"_s);
    ASSERT_NE(discard, nullptr);
    EXPECT_EQ(discard->text(), u"Discard"_s);
    // Dismissing counts as no: the page stays.
    window_.navigator()->pop();
    settle();
    EXPECT_EQ(window_.navigator()->depth(), 2);
    editor->requestClose();
    settle();
    find<QPushButton>(window_.topContent(), u"role-discard"_s)->click();
    settle();
    EXPECT_EQ(window_.navigator()->depth(), 1);
}

// A member change replaces all the roles of a person, so each request has to repeat what that
// person already holds.
TEST_F(RolesPagesTest, GivingToSeveralSendsOneChangeAfterAnother) {
    RoleEditorScreen* editor = openEditor(u"O"_s, sampleRoles().roles()[3]);
    const QList<ChatParticipant> candidates = editor->addCandidates();
    QStringList ids;
    for (const ChatParticipant& p : candidates) {
        ids.append(p.userId);
    }
    EXPECT_EQ(ids, (QStringList{u"M"_s, u"A"_s, u"C"_s}));  // not the owner, not who holds it already
    editor->giveTo({u"M"_s, u"A"_s, u"C"_s});
    settle();
    ASSERT_EQ(api_->memberChanges.size(), 3);
    // M had r1 and gets r1 and r3; Cole had nothing and gets just r3.
    EXPECT_EQ(api_->memberChanges[0].second, (QStringList{u"r1"_s, u"r3"_s}));
    EXPECT_EQ(api_->memberChanges[1].second, (QStringList{u"r2"_s, u"r3"_s}));
    EXPECT_EQ(api_->memberChanges[2].second, (QStringList{u"r3"_s}));
    // Bram held Guest before; with the three new ones that makes four.
    EXPECT_EQ(store_.peek(u"c"_s)->holdersOf(u"r3"_s).size(), 4);
}

TEST_F(RolesPagesTest, MemberPanelOneChangeAtATime) {
    auto* holder = new QWidget(window_.home());
    auto* layout = new QVBoxLayout(holder);
    // The scope goes on the holder before the panel is built inside it.
    new ChatRolesScope(holder, groupChat(), &store_);
    auto* panel = new MemberRolesPanel(groupChat(), u"M"_s, u"B"_s, u"Bram"_s, &store_, holder);
    layout->addWidget(panel);
    window_.add(holder);
    settle();
    EXPECT_FALSE(panel->checkBox(u"r0"_s)->isEnabled());  // above the viewer's role
    EXPECT_FALSE(panel->checkBox(u"r1"_s)->isEnabled());  // the viewer's own top role
    EXPECT_TRUE(panel->checkBox(u"r3"_s)->isChecked());
    // The list is as tall as its rows: no gap opens above "Manage roles".
    auto* scroll = panel->findChild<QScrollArea*>();
    QWidget* last = panel->checkBox(u"r3"_s)->parentWidget();
    // The lower edge of the last row in the viewport's coordinates, so that it can be compared
    // with the viewport's height: no less, and at most 8 px more.
    const int bottom = last->mapTo(scroll->viewport(), QPoint(0, last->height())).y();
    EXPECT_GE(scroll->viewport()->height(), bottom);
    EXPECT_LE(scroll->viewport()->height() - bottom, 8);  // the list's own bottom margin
    api_->hold();
    panel->setChecked(u"r2"_s, true);
    settle();
    EXPECT_EQ(panel->inFlight(), u"r2"_s);
    // Each change sends the whole role list of the person, so a second one begun before the answer
    // would start from an outdated list. All boxes are locked meanwhile.
    EXPECT_FALSE(panel->checkBox(u"r3"_s)->isEnabled());
    panel->setChecked(u"r3"_s, false);  // locked meanwhile
    api_->release();
    settle();
    ASSERT_EQ(api_->memberChanges.size(), 1);
    EXPECT_EQ(api_->memberChanges[0].second, (QStringList{u"r3"_s, u"r2"_s}));  // held ones, then the new one
    EXPECT_TRUE(panel->checkBox(u"r2"_s)->isChecked());

    api_->refusal = RoleException(RoleErrorKind::outranked, 403);
    panel->setChecked(u"r3"_s, false);
    settle();
    // The refused change never reached the store, so the box goes back to what the store says.
    EXPECT_TRUE(panel->checkBox(u"r3"_s)->isChecked());
    EXPECT_TRUE(window_.said().contains(u"You can only change roles and people below your own role."_s));
}

// Giving roles needs the switch on, a group chat, the `roles` permission or ownership, and a
// target who is neither the viewer nor the owner. After the two that pass, each case breaks one of
// these.
TEST_F(RolesPagesTest, MayAssignRoles) {
    const ChatRoles roles = sampleRoles();
    Chat direct = groupChat();
    direct.kind = ChatKind::direct;
    struct Case {
        Chat chat;
        QString viewer;
        QString target;
        bool switchOn;
        bool expected;
    };
    for (const Case& c :
         {Case{groupChat(), u"M"_s, u"B"_s, true, true}, Case{groupChat(), u"M"_s, u"O"_s, true, false},
          Case{groupChat(), u"M"_s, u"M"_s, true, false}, Case{groupChat(), u"O"_s, u"M"_s, true, true},
          Case{groupChat(), u"A"_s, u"B"_s, true, false}, Case{direct, u"O"_s, u"M"_s, true, false},
          Case{groupChat(), u"O"_s, u"M"_s, false, false}}) {
        // Set anew for each case, because the switch is global and keeps its last value.
        RolesSwitch::on().setValue(c.switchOn);
        EXPECT_EQ(mayAssignRoles(c.chat, c.viewer, c.target, roles), c.expected)
            << c.viewer.toStdString() << " on " << c.target.toStdString();
    }
}

TEST_F(RolesPagesTest, DraggingAHandleMovesTheRoleWhereItIsDropped) {
    RolesScreen* screen = openScreen(u"O"_s);
    window_.window()->resize(900, 820);
    settle();
    // The drag begins on the handle, but the place is judged by the rows, so the test needs both
    // widgets.
    QWidget* handle = find<QWidget>(screen, u"role-handle-r0"_s);
    QWidget* target = find<QWidget>(screen, u"role-row-r2"_s);
    ASSERT_NE(handle, nullptr);
    ASSERT_NE(target, nullptr);
    const QPoint start = handle->rect().center();
    // Down on the handle, then below the third row's middle: the role lands in third place.
    const int drop = handle->mapFromGlobal(target->mapToGlobal(target->rect().center())).y() + 4;
    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    // A move changes no button, hence NoButton, but the left one is still down, hence LeftButton
    // among the held ones. sendEvent delivers it at once, before the release.
    QMouseEvent move(QEvent::MouseMove, QPointF(start.x(), drop),
                     handle->mapToGlobal(QPointF(start.x(), drop)), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(start.x(), drop));
    settle();
    ASSERT_EQ(api_->orders.size(), 1);
    // Dropped just past the middle of r2, r0 lands behind it: r1, r2, r0, r3.
    EXPECT_EQ(api_->orders[0], (QStringList{u"r1"_s, u"r2"_s, u"r0"_s, u"r3"_s}));
    // A tap on a handle neither moves the role nor opens it.
    QWidget* again = find<QWidget>(screen, u"role-handle-r3"_s);
    QTest::mouseClick(again, Qt::LeftButton);
    settle();
    EXPECT_EQ(api_->orders.size(), 1);
    // Still two routes, the window's own and the roles screen: the tap opened no editor.
    EXPECT_EQ(window_.navigator()->depth(), 2);
}

TEST_F(RolesPagesTest, TheDraggedRowLiftsOver200Milliseconds) {
    // The fake clock becomes the default before the screen is built, so the lift moves only when
    // the test advances time. The scoped default is declared second and therefore ends before the
    // clock does.
    async::FakeClock clock;
    async::ScopedDefaultClock scoped(clock);
    RolesScreen* screen = openScreen(u"O"_s);
    window_.window()->resize(900, 820);
    settle();
    QWidget* handle = find<QWidget>(screen, u"role-handle-r0"_s);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(screen->lift(), 0);
    QTest::mousePress(handle, Qt::LeftButton, {}, handle->rect().center());
    EXPECT_EQ(screen->lift(), 0) << "starts on the row";
    clock.advance(RolesScreen::kLiftMs / 2);
    // Half of the time should give about half of the lift; the tolerance leaves room for the size
    // of the steps.
    EXPECT_NEAR(screen->lift(), 0.5, 0.1);
    clock.advance(RolesScreen::kLiftMs / 2);
    EXPECT_EQ(screen->lift(), 1);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->rect().center());
    // A drop sets the lift to 0 at once, without time passing on the clock.
    EXPECT_EQ(screen->lift(), 0) << "dropped";
}

TEST_F(RolesPagesTest, CustomColourAppliesOnlyOnDone) {
    for (const bool done : {false, true}) {
        // Two levels: the outer optional tells whether the picker has answered at all, the inner
        // one whether a colour came with the answer.
        std::optional<std::optional<quint32>> picked;
        async::detach(
            [](QWidget* at, std::optional<std::optional<quint32>>* out) -> QCoro::Task<void> {
                // An empty answer still fills the outer optional, because it is stored as its
                // value. The widget and the target are parameters, not captures: parameters live
                // in the coroutine, captures would go with the temporary lambda.
                const std::optional<quint32> colour = co_await pickCustomRoleColor(at, 0xFF3498DBu);
                *out = colour;
            }(window_.home(), &picked),
            u"pick"_s);
        settle();
        QWidget* dialog = window_.topContent();
        ASSERT_NE(dialog, nullptr);
        auto* picker = dialog->findChild<DiceColorPicker*>();
        ASSERT_NE(picker, nullptr);
        picker->pickAt(QPoint(picker->width(), 0));  // full saturation and value
        if (done) {
            dialog->findChild<QPushButton*>(u"role-color-custom-done"_s)->click();
        } else {
            // Closes the dialog without Done, after a colour was already picked in it.
            window_.navigator()->pop();
        }
        settle();
        ASSERT_TRUE(picked.has_value());
        if (!done) {
            EXPECT_FALSE(picked->has_value());
        } else {
            ASSERT_TRUE(picked->has_value());
            // The top byte is the alpha: a custom colour comes back fully opaque.
            EXPECT_EQ(**picked >> 24, 0xFFu);
            EXPECT_EQ(QColor::fromRgba(**picked).toHsv().hsvSaturation(), 255);
        }
    }
}

TEST_F(RolesPagesTest, AddPeopleSearchesNamesRolesAndCharacters) {
    QList<ChatParticipant> candidates = people().mid(1);  // everyone but the owner
    // Lives on the stack although it has a parent: it is destroyed at the end of the test, before
    // the window, and takes itself off the parent's children.
    AddPeoplePanel panel(candidates, {{u"C"_s, {u"Captain Ives"_s}}}, sampleRoles(), window_.home());
    EXPECT_EQ(panel.shownIds(), (QStringList{u"A"_s, u"B"_s, u"C"_s, u"M"_s}));  // by lower-case name
    struct Case {
        QString search;
        QStringList shown;
    };
    // Spaces and a leading @ are dropped, so "@" alone searches for nothing and shows everybody.
    // "warden" finds Mira by her role, "ives" finds Cole by his character.
    for (const Case& c : {Case{u" @ash "_s, {u"A"_s}}, Case{u"@"_s, {u"A"_s, u"B"_s, u"C"_s, u"M"_s}},
                          Case{u"warden"_s, {u"M"_s}}, Case{u"ives"_s, {u"C"_s}}, Case{u"nobody"_s, {}}}) {
        panel.setSearch(c.search);
        settle();
        EXPECT_EQ(panel.shownIds(), c.shown) << c.search.toStdString();
    }
    EXPECT_NE(find<QLabel>(&panel, u"role-add-people-no-match"_s), nullptr);
    EXPECT_FALSE(panel.doneButton()->isEnabled());
    // The search still hides everybody here: choosing a person does not depend on being shown.
    panel.toggle(u"B"_s);
    EXPECT_TRUE(panel.doneButton()->isEnabled());
}

TEST_F(RolesPagesTest, NamesShowAsWritten) {
    // A role named like markup: its delete confirmation and the holder's remove tip show the text.
    ChatRole marked = makeRole(u"r3"_s, u"<b>Guest</b>"_s);
    ChatRoles roles({{u"B"_s, {u"r3"_s}}}, u"O"_s, {marked});
    store_.put(u"c"_s, roles);
    api_->fetched = roles;
    QList<ChatParticipant> list = people();
    // Index 3 is Bram in people().
    list[3].username = u"<i>Bram</i>"_s;
    roster_.cachedParticipants = [list](const QString&) {
        return std::optional<QList<ChatParticipant>>(list);
    };
    roster_.participants = [list](QString) -> QCoro::Task<QList<ChatParticipant>> { co_return list; };
    RoleEditorScreen* editor = openEditor(u"O"_s, marked);
    QToolButton* take = find<QToolButton>(editor, u"role-take-B"_s);
    ASSERT_NE(take, nullptr);
    QTextDocument tip;
    // Qt shows a tooltip that looks like markup as rich text. Read as HTML it must give back the
    // tags in the name as plain characters, so the name has to be escaped in it.
    tip.setHtml(take->toolTip());
    EXPECT_EQ(tip.toPlainText(), u"Take the role from <i>Bram</i>"_s);
    editor->remove();
    settle();
    auto* dialog = qobject_cast<AppAlertDialog*>(window_.topContent());
    ASSERT_NE(dialog, nullptr);
    // A QLabel guesses the format by default and would turn the tags into bold text, so the title
    // has to be set to plain text.
    EXPECT_EQ(dialog->titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(dialog->titleLabel()->text(), u"Delete \u201c<b>Guest</b>\u201d?"_s);
    // Dismisses the question, so nothing is deleted.
    window_.navigator()->pop();
    settle();
}

TEST_F(RolesPagesTest, LookPictures) {
    // An ordinary run skips the pictures; with the folder set, five subjects in two themes and two
    // widths make 20 files.
    if (qEnvironmentVariable("ZT_LOOK_DIR").isEmpty()) {
        GTEST_SKIP() << "ZT_LOOK_DIR not set";
    }
    look([this] { openScreen(u"O"_s); }, u"roles-owner"_s);
    look([this] { openScreen(u"M"_s); }, u"roles-manager"_s);
    look([this] { openEditor(u"M"_s, sampleRoles().roles()[2]); }, u"role-editor"_s);
    look([this] { openEditor(u"O"_s, std::nullopt); }, u"role-editor-new"_s);
    look(
        [this] {
            // The task is detached, not awaited, so the pictures can be taken while the sheet is
            // open.
            async::detach(
                showMemberRolesSheet(window_.home(), groupChat(), u"M"_s, u"Bram"_s, u"B"_s, &store_),
                u"sheet"_s);
            // Longer than settle(), so the picture shows the sheet at rest and not on its way in.
            testing::spinUntil([] { return false; }, 400);  // the sheet's entrance
        },
        u"member-roles-sheet"_s);
}

}  // namespace
}  // namespace zt
