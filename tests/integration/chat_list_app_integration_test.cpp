// The chats tab in the whole application against the stand-in, in a real window: the archive opened
// over the main screen, one chat brought back from the archive through its hold menu, and an owned
// chat deleted by pulling its row from the end edge and confirming; the stand-in sees both. A chat
// dragged with the mouse onto a folder's card lands in the service's folders, and a chat made from
// "New Chat" opens in the place of its form.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app.h"
#include "core/di/service_locator.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/platform/google_services.h"
#include "core/services/auth/auth_http.h"
#include "core/services/auth/auth_service.h"
#include "core/services/testing/fake_reachability_source.h"
#include "core/storage/preferences_store.h"
#include "core/utils/top_snackbar_view.h"
#include "core/widgets/painted_list.h"
#include "features/auth/data/auth_repository.h"
#include "features/chat/presentation/cubit/typing_indicator_cubit.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "features/chat/presentation/screens/chat_detail_screen.h"
#include "features/chat_list/presentation/archived_chats.h"
#include "features/chat_list/presentation/chat_folder_list_view.h"
#include "features/chat_list/presentation/chat_list_rows.h"
#include "features/chat_list/presentation/chat_list_screen.h"
#include "features/chat_list/presentation/create_chat_screen.h"
#include "features/home/main_navigation_screen.h"
#include "libs/async/clock.h"
#include "libs/cognito/user_pool_client.h"
#include "libs/cognito/user_pool_transport.h"
#include "libs/dotenv/dotenv.h"
#include "libs/locator/locator.h"
#include "libs/prefs/preferences.h"
#include "libs/secure_storage/testing/file_secure_storage.h"
#include "main.h"
#include "testing/fake_service/chat_places_state.h"
#include "testing/fake_service/chats_state.h"
#include "testing/fake_service/env_file.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/folders_state.h"
#include "testing/fake_service/service_bases.h"
#include "testing/fake_service/user_pool_state.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using zt::testing::await;
using zt::testing::spinUntil;

class ChatListAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(service_.start()) << service_.errorString().toStdString();
        ASSERT_TRUE(
            fake::writeEnvFile(dir_.filePath(u".env.prod"_s), service_.httpPort(), service_.wsPort()));
        user_ = &service_.state<fake::UserPoolState>().addUser(u"ann@example.com"_s, u"password1"_s);
        preferences_ = std::make_shared<prefs::Preferences>(dir_.filePath(u"prefs.json"_s));
        // The account took the first-run tour on this device: it does not cover the chat list.
        preferences_->setBool(u"tour_done."_s + user_->sub, true);
        // Installed before the application starts, and the same object that signInEarlier writes
        // to later, so the application finds both the finished tour and the cached user id.
        setPreferencesStore(preferences_);
    }

    void TearDown() override {
        // The application goes first, while the services and hooks it may still use are in place.
        // If the start failed, findChild gives null and the delete does nothing.
        delete view_.findChild<MyApp*>();
        locator::locator().reset();
        GoogleServices::setCurrent(nullptr);
        // These settings are process-wide, so each is put back to empty to keep one test's
        // platform and preferences from reaching the next.
        setPlatformServices({});
        setPreferencesStore(nullptr);
        dotenv::env().clear();
        uninstallPrintHook();
        flash::setAnnouncer({});
    }

    // Both signInEarlier and startApp open this path through separate storage objects; the file is
    // what carries the session from one to the other.
    QString secretsPath() const { return dir_.filePath(u"secrets.json"_s); }

    // An earlier run signed the user in; the session stays in secure storage.
    void signInEarlier() {
        dotenv::DotEnv env;
        env.loadFromString(QString::fromUtf8(fake::envFileText(service_.httpPort(), service_.wsPort())));
        // Each object here is declared before the one that points to it, so auth is destroyed
        // before the client, the HTTP layer and the env it was given. Nothing but the files and
        // the preferences outlives this method.
        secure_storage::testing::FileSecureStorage secrets(secretsPath());
        cognito::UserPoolClient client(secrets, std::make_unique<cognito::NetworkUserPoolTransport>(),
                                       async::systemClock());
        NetworkAuthHttp http;
        AuthService::Dependencies deps;
        deps.client = &client;
        deps.secrets = &secrets;
        deps.http = &http;
        deps.clock = &async::systemClock();
        deps.env = &env;
        AuthService auth(deps);
        await(auth.initialize());
        AuthRepository repository(auth);
        ASSERT_TRUE(await(repository.signIn(u"ann@example.com"_s, u"password1"_s)).isSignedIn);
        preferences_->setString(u"cached_user_id"_s, user_->sub);
    }

    // Needs signInEarlier to have run if the application is to start signed in. The platform
    // services are set before zt::main, which then builds the application under view_.
    void startApp() {
        PlatformServices platform;
        platform.secrets = std::make_shared<secure_storage::testing::FileSecureStorage>(secretsPath());
        platform.reachability = [] { return std::make_unique<zt::testing::FakeReachabilitySource>(); };
        platform.databaseDirectory = dir_.filePath(u"db"_s);
        // Answering that this is not a fresh install agrees with the session already lying in the
        // secrets file.
        platform.isFreshInstall = [] { return false; };
        setPlatformServices(platform);
        await(zt::main(StartContext{&view_, dir_.path()}));
    }

    QTemporaryDir dir_;
    fake::FakeService service_;
    fake::PoolUser* user_ = nullptr;
    std::shared_ptr<prefs::Preferences> preferences_;
    QWidget view_;
};

// Builds a chat as the service would return it, with the owner as its one active participant out
// of five. The time is in epoch seconds and serves for creation, update and joining alike.
QJsonObject chatRow(const QString& id, const QString& title, const QString& owner, qint64 at) {
    return QJsonObject{{"chat_id"_L1, id},
                       {"title"_L1, title},
                       {"created_by"_L1, owner},
                       {"created_at"_L1, at},
                       {"updated_at"_L1, at},
                       {"max_participants"_L1, 5},
                       {"participants"_L1, QJsonArray{QJsonObject{{"user_id"_L1, owner},
                                                                  {"username"_L1, u"ann"_s},
                                                                  {"role"_L1, u"owner"_s},
                                                                  {"joined_at"_L1, at},
                                                                  {"is_active"_L1, true}}}}};
}

// Matches the object name or the visible text, so a caller can use "chat-hold-unarchive" as well
// as "Delete". Hidden buttons are passed over, and null means not there yet, which lets callers
// poll while a menu or dialog opens.
QPushButton* buttonIn(QWidget* root, const QString& nameOrText) {
    for (QPushButton* b : root->findChildren<QPushButton*>()) {
        if (b->isVisible() && (b->objectName() == nameOrText || b->text() == nameOrText)) {
            return b;
        }
    }
    return nullptr;
}

TEST_F(ChatListAppTest, UnarchiveFromTheArchiveAndDeleteBySwipe) {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    auto& chats = service_.state<fake::ChatsState>().chats;
    // Seeded before the application starts, so its first load already sees them: one chat two
    // hours old and archived an hour ago, the other a minute old and not archived.
    chats[u"chat_kept"_s] = chatRow(u"chat_kept"_s, u"Kept Away"_s, user_->sub, now - 7200);
    chats[u"chat_mine"_s] = chatRow(u"chat_mine"_s, u"Mine To Delete"_s, user_->sub, now - 60);
    service_.state<fake::ChatPlacesState>().archivedAtSecs[u"chat_kept"_s] = now - 3600;
    signInEarlier();
    startApp();
    ASSERT_NE(view_.findChild<MyApp*>(), nullptr) << "the start failed";
    view_.resize(900, 700);
    view_.show();
    ChatListScreen* list = nullptr;
    // The screen can exist before its rows do, so both are awaited before the model is touched.
    ASSERT_TRUE(spinUntil(
        [&] { return (list = view_.findChild<ChatListScreen*>()) != nullptr && list->rows(); }, 10000));
    ASSERT_TRUE(spinUntil(
        [&] {
            // Waiting for the archive entry as well as the chat means the archive is known by now,
            // so the missing row checked next is a real result and not merely an early look.
            return list->rows()->model().indexOf(u"chat-row-chat_mine"_s) >= 0 &&
                   list->rows()->model().indexOf(u"archived-chats-entry"_s) >= 0;
        },
        10000));
    EXPECT_EQ(list->rows()->model().indexOf(u"chat-row-chat_kept"_s), -1) << "archived chats leave the list";
    // The first start's question about AI features is answered later; it stands aside here.
    spinUntil([] { return false; }, 300);
    // Pops whatever lies over the main page, such as a dialog or sheet, and stops at a page or at
    // the last route. With a page and one dialog the depth is 2, one pop makes it 1, and the loop
    // ends.
    while (Navigator* root = rootNavigatorOf(list)) {
        if (root->depth() <= 1 || root->top()->kind() == Route::Kind::page) {
            break;
        }
        root->pop();
    }

    // The archive over the main screen, and the chat brought back through its hold menu.
    openArchivedChats(list, list->context());
    ArchivedChatsScreen* archive = nullptr;
    ASSERT_TRUE(
        spinUntil([&] { return (archive = view_.findChild<ArchivedChatsScreen*>()) && archive->rows(); }));
    ASSERT_TRUE(spinUntil([&] { return archive->rows()->model().indexOf(u"chat-row-chat_kept"_s) >= 0; }));
    // Row rectangles are only as fresh as the last layout, so it is forced before a click position
    // is taken from them.
    archive->list()->layoutNow();
    const QPoint kept = archive->list()
                            ->rowRect(archive->rows()->model().indexOf(u"chat-row-chat_kept"_s))
                            .center()
                            .toPoint();
    // With the mouse, the right button opens the hold menu without waiting out a press. The click
    // goes to the viewport, the widget that rowRect's coordinates are used against.
    QTest::mouseClick(archive->list()->viewport(), Qt::RightButton, {}, kept);
    QPushButton* unarchive = nullptr;
    // Searched from the whole window, since the menu need not be a child of the archive screen.
    ASSERT_TRUE(
        spinUntil([&] { return (unarchive = buttonIn(&view_, u"chat-hold-unarchive"_s)) != nullptr; }));
    QTest::mouseClick(unarchive, Qt::LeftButton);
    ASSERT_TRUE(spinUntil(
        [&] { return !service_.state<fake::ChatPlacesState>().archivedAtSecs.count(u"chat_kept"_s); }, 5000));
    ASSERT_TRUE(spinUntil([&] { return archive->emptyView()->isVisible(); }));
    auto* back = archive->findChild<QWidget*>(u"archived-chats-back"_s);
    ASSERT_NE(back, nullptr);
    // The hold menu may still be on top while it closes and would take the click meant for the
    // back button, so this waits until the archive's own route is the top one.
    ASSERT_TRUE(spinUntil([&] {
        return back->isVisible() && Navigator::of(archive)->top() == Route::of(archive);
    })) << back->isVisible();
    // Going back may delete the route, so a guarded pointer is held and either a deleted or an
    // inactive route counts as closed.
    const QPointer<Route> archiveRoute(Route::of(archive));
    QTest::mouseClick(back, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !archiveRoute || !archiveRoute->isActive(); }));

    // The owned chat pulled from the end edge asks, then goes.
    PaintedList* rows = list->list();
    // The returned chat may have moved the rows, so the index is looked up and the layout done
    // afresh before the position is computed.
    ASSERT_TRUE(spinUntil([&] { return list->rows()->model().indexOf(u"chat-row-chat_mine"_s) >= 0; }));
    rows->layoutNow();
    const QPoint start =
        rows->rowRect(list->rows()->model().indexOf(u"chat-row-chat_mine"_s)).center().toPoint();
    QTest::mousePress(rows->viewport(), Qt::LeftButton, {}, start);
    // Fourteen moves of 10 pixels to the left make a drag ending 140 pixels from the start, where
    // the button is released. Starting to move at once keeps it a swipe and not the held press
    // that lifts a row for dragging.
    for (int dx = 10; dx <= 140; dx += 10) {
        QTest::mouseMove(rows->viewport(), start - QPoint(dx, 0));
    }
    QTest::mouseRelease(rows->viewport(), Qt::LeftButton, {}, start - QPoint(140, 0));
    QPushButton* remove = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (remove = buttonIn(&view_, u"Delete"_s)) != nullptr; }, 5000));
    QTest::mouseClick(remove, Qt::LeftButton);
    ASSERT_TRUE(
        spinUntil([&] { return !service_.state<fake::ChatsState>().chats.count(u"chat_mine"_s); }, 5000));
    // Checked without a wait: by the time the service has dropped the chat, the row must already
    // have left the list.
    EXPECT_EQ(list->rows()->model().indexOf(u"chat-row-chat_mine"_s), -1);
}

bool folderHolds(const fake::FoldersState::Sets& sets, const QString& folderId, const QString& chatId) {
    for (const QJsonValue& folder : sets.chats.folders) {
        if (folder.toObject().value("id"_L1).toString() == folderId &&
            folder.toObject().value("chat_ids"_L1).toArray().contains(chatId)) {
            return true;
        }
    }
    return false;
}

TEST_F(ChatListAppTest, DragAChatIntoAFolderThenCreateAChatAndLandInIt) {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    auto& chats = service_.state<fake::ChatsState>().chats;
    chats[u"chat_tavern"_s] = chatRow(u"chat_tavern"_s, u"Tavern Tales"_s, user_->sub, now - 120);
    service_.state<fake::ChatsState>().slots.insert("limit"_L1, 10);
    auto& folders = service_.state<fake::FoldersState>().of(user_->sub);
    folders.chats.folders = QJsonArray{
        QJsonObject{{"id"_L1, u"folder_quests"_s}, {"name"_L1, u"Quests"_s}, {"chat_ids"_L1, QJsonArray()}}};
    folders.chats.version = 1;
    signInEarlier();
    startApp();
    ASSERT_NE(view_.findChild<MyApp*>(), nullptr) << "the start failed";
    view_.resize(900, 700);
    view_.show();
    ChatListScreen* list = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] { return (list = view_.findChild<ChatListScreen*>()) != nullptr && list->rows(); }, 10000));
    ASSERT_TRUE(spinUntil(
        [&] {
            // Both ends of the drag must be in the list before any positions are taken.
            return list->rows()->model().indexOf(u"chat-row-chat_tavern"_s) >= 0 &&
                   list->rows()->model().indexOf(u"folder-folder_quests"_s) >= 0;
        },
        10000));
    spinUntil([] { return false; }, 300);
    while (Navigator* root = rootNavigatorOf(list)) {
        if (root->depth() <= 1 || root->top()->kind() == Route::Kind::page) {
            break;
        }
        root->pop();
    }

    // Screenshots are taken only when this variable names a directory; width 500, for example, is
    // saved there as chats-tab-500.png. Without it the resizing still runs, but nothing is saved
    // and the extra settling time is skipped.
    const QString looks = qEnvironmentVariable("ZT_LOOK_DIR");
    auto look = [&](const QString& name) {
        if (!looks.isEmpty()) {
            spinUntil([] { return false; }, 300);
            view_.grab().save(looks + u"/chats-tab-"_s + name + u".png"_s);
        }
    };
    // The order matters: 900 comes last, so the drag below runs at the width the window was first
    // given.
    for (int width : {500, 1300, 900}) {
        view_.resize(width, 700);
        look(QString::number(width));
    }

    // Held, moved and dropped on the folder's card with the mouse.
    PaintedList* rows = list->list();
    // The window has just changed width, so the rows are laid out again before the two centres are
    // read.
    rows->layoutNow();
    const QPoint from = rows->rowRect(rows->indexOf(u"chat-row-chat_tavern"_s)).center().toPoint();
    const QPoint card = rows->rowRect(rows->indexOf(u"folder-folder_quests"_s)).center().toPoint();
    QTest::mousePress(rows->viewport(), Qt::LeftButton, {}, from);
    // The press is held 60 ms beyond kPressMs before the pointer moves, so it counts as a hold
    // that lifts the chat and not as a swipe or scroll.
    QTest::qWait(ChatFolderListView::kPressMs + 60);
    // Four small moves, at 4, 8, 12 and 16 pixels upward, start the drag before the jump to the
    // card, so the drop does not hang on a single large move.
    for (int dy = 4; dy <= 16; dy += 4) {
        QTest::mouseMove(rows->viewport(), from - QPoint(0, dy));
    }
    QTest::mouseMove(rows->viewport(), card);
    QTest::mouseRelease(rows->viewport(), Qt::LeftButton, {}, card);
    ASSERT_TRUE(spinUntil([&] { return folderHolds(folders, u"folder_quests"_s, u"chat_tavern"_s); }, 5000))
        << "the folder synced to the service";
    ASSERT_TRUE(spinUntil([&] {
        // The chat must sit between its folder's card and the unfiled header, for example at 2
        // between 1 and 3. A missing chat or header has index -1 and fails the comparison, so the
        // wait goes on.
        const qsizetype at = list->rows()->model().indexOf(u"chat-row-chat_tavern"_s);
        return at > list->rows()->model().indexOf(u"folder-folder_quests"_s) &&
               list->rows()->model().indexOf(u"unfiled-header"_s) > at;
    }));

    // "New Chat": the form, a title, Create, and the new chat opens.
    ASSERT_TRUE(list->newChatButton()->isVisible());
    QTest::mouseClick(list->newChatButton(), Qt::LeftButton);
    CreateChatScreen* form = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (form = view_.findChild<CreateChatScreen*>()) != nullptr; }, 5000));
    ASSERT_TRUE(spinUntil([&] { return form->isVisible(); }));
    QTest::keyClicks(form->titleField(), u"Moonlit Harbour"_s);
    look(u"create-900"_s);
    // Narrowing and widening the window with the title already typed also shows that the form
    // keeps its text through a resize, since the chat is later found by that title.
    view_.resize(500, 700);
    look(u"create-500"_s);
    view_.resize(900, 700);
    QTest::mouseClick(form->createButton(), Qt::LeftButton);
    QString made;
    ASSERT_TRUE(spinUntil(
        [&] {
            // The new chat's id is not known to the test beforehand, so the chat is found by its
            // title and its id kept for the next check.
            for (const auto& [id, row] : service_.state<fake::ChatsState>().chats) {
                if (row.value("title"_L1).toString() == u"Moonlit Harbour"_s) {
                    made = id;
                }
            }
            return !made.isEmpty();
        },
        5000));
    // The chat may open in the pane beside the list or as a screen of its own, so either one
    // showing the new id will do. The screen must also be visible, as a hidden one would not mean
    // the user landed there.
    ASSERT_TRUE(spinUntil(
        [&] {
            if (ChatPaneController::instance().currentChatId() == made) {
                return true;  // a wide window shows it beside the list
            }
            auto* chat = view_.findChild<ChatDetailScreen*>();
            return chat && chat->currentChat().id == made && chat->isVisible();
        },
        5000))
        << "landed in the new chat";
    // Polled until the form object itself is gone, not just hidden, because a widget's deletion
    // can wait for the event loop.
    EXPECT_TRUE(spinUntil([&] { return view_.findChild<CreateChatScreen*>() == nullptr; }, 5000))
        << "the form gave its place to the chat";
}

// The chat screen the app opens follows the window: what the user was typing is withdrawn when the
// window is minimised, and given again when it comes back with the text still in the composer.
TEST_F(ChatListAppTest, TypingInAnOpenChatIsWithdrawnWhileTheWindowIsMinimised) {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    service_.state<fake::ChatsState>().chats[u"chat_inn"_s] =
        chatRow(u"chat_inn"_s, u"The Inn"_s, user_->sub, now - 60);
    signInEarlier();
    startApp();
    ASSERT_NE(view_.findChild<MyApp*>(), nullptr) << "the start failed";
    view_.resize(900, 700);
    view_.show();
    // The typing signal follows the state of the window, so it is made active explicitly before
    // the chat is opened.
    QApplication::setActiveWindow(&view_);
    ChatListScreen* list = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] { return (list = view_.findChild<ChatListScreen*>()) != nullptr && list->rows(); }, 10000));
    ASSERT_TRUE(spinUntil([&] { return list->rows()->model().indexOf(u"chat-row-chat_inn"_s) >= 0; }, 10000));
    spinUntil([] { return false; }, 300);
    while (Navigator* root = rootNavigatorOf(list)) {
        if (root->depth() <= 1 || root->top()->kind() == Route::Kind::page) {
            break;
        }
        root->pop();
    }
    list->list()->layoutNow();
    const QPoint row =
        list->list()->rowRect(list->rows()->model().indexOf(u"chat-row-chat_inn"_s)).center().toPoint();
    QTest::mouseClick(list->list()->viewport(), Qt::LeftButton, {}, row);
    ChatDetailScreen* chat = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            chat = view_.findChild<ChatDetailScreen*>();
            // The screen can appear before its chat and its typing indicator are set, so all three
            // are awaited; the indicator is dereferenced right after.
            return chat && chat->currentChat().id == u"chat_inn"_s && chat->typingIndicator();
        },
        5000));
    TypingIndicatorCubit* typing = chat->typingIndicator();
    // The text is handed straight to the cubit, so the test does not depend on keyboard focus or
    // on the composer's key handling.
    typing->onTextChanged(u"Hello th"_s);
    ASSERT_TRUE(typing->isTypingLocally());

    view_.showMinimized();
    // No text change is sent after minimising, so the withdrawal has to come without any further
    // input.
    EXPECT_TRUE(spinUntil([&] { return !typing->isTypingLocally(); }, 3000))
        << "a minimised window withdraws the typing signal";
    view_.showNormal();
    QApplication::setActiveWindow(&view_);
    // Again no new text is given, so the signal can return only from the text the cubit already
    // had when the window came back.
    EXPECT_TRUE(spinUntil([&] { return typing->isTypingLocally(); }, 3000))
        << "its return with text in the composer signals again";
}

}  // namespace
}  // namespace zt
