// The chat settings page in the whole application against the stand-in, in a real window: an owned
// group chat's settings opened from its hold menu in the chats tab; the chat renamed in the edit
// sheet, its story emptied and saved, narration switched for everyone; back to the list: the
// stand-in holds every change and the chat list has the renamed chat. And an owned chat's members:
// a join request approved into a new thread, two friends invited, two seats bought, a participant
// kicked; the stand-in holds each change.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app.h"
#include "core/ai_consent/ai_consent_gates.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/widgets/floating_label_field.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/toggles.h"
#include "features/chat/presentation/bloc/chats_bloc.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "features/chat/presentation/screens/add_ai_character_screen.h"
#include "features/chat/presentation/settings/background_story_section.h"
#include "features/chat/presentation/settings/chat_participants_section.h"
#include "features/chat/presentation/settings/chat_seats.h"
#include "features/chat/presentation/settings/chat_settings_content.h"
#include "features/chat/presentation/settings/chat_settings_parts.h"
#include "features/chat/presentation/settings/chat_settings_screen.h"
#include "features/chat/presentation/settings/edit_chat_sheet.h"
#include "features/chat/presentation/settings/invite_friends_modal.h"
#include "features/chat_list/presentation/chat_list_rows.h"
#include "features/chat_list/presentation/chat_list_screen.h"
#include "libs/async/detach.h"
#include "testing/fake_service/chats_routes_support.h"
#include "testing/fake_service/chats_state.h"
#include "testing/fake_service/friends_state.h"
#include "testing/fake_service/profile_preferences_state.h"
#include "testing/fake_service/profiles_state.h"
#include "testing/fake_service/seats_state.h"
#include "tests/integration/whole_app_fixture.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using zt::testing::spinUntil;

class ChatSettingsAppTest : public zt::testing::WholeAppTest {};

// Gives the first visible descendant with this object name, and skips hidden ones that share it.
// The null result means "not yet" to the spinUntil loops, which call this again until the widget
// is on screen.
template <typename W>
W* shownIn(QWidget* root, const QString& name) {
    for (W* w : root->findChildren<W*>(name)) {
        if (w->isVisible()) {
            return w;
        }
    }
    return nullptr;
}

TEST_F(ChatSettingsAppTest, RenameEmptyTheStorySwitchNarrationAndGoBack) {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    auto& chats = service_.state<fake::ChatsState>().chats;
    // The title, the story and the narrator setting start with values the test then changes; an
    // empty story or a narrator already off would let the later checks pass without any work done.
    chats[u"chat_inn"_s] = QJsonObject{{"chat_id"_L1, u"chat_inn"_s},
                                       {"title"_L1, u"The Inn"_s},
                                       {"background"_L1, u"Rain on the harbour."_s},
                                       {"created_by"_L1, user_->sub},
                                       {"created_at"_L1, now - 600},
                                       {"updated_at"_L1, now - 600},
                                       {"max_participants"_L1, 5},
                                       {"settings"_L1, QJsonObject{{"narrator_for_everyone"_L1, true}}},
                                       {"participants"_L1, QJsonArray{QJsonObject{{"user_id"_L1, user_->sub},
                                                                                  {"username"_L1, u"ann"_s},
                                                                                  {"role"_L1, u"owner"_s},
                                                                                  {"joined_at"_L1, now - 600},
                                                                                  {"is_active"_L1, true}}}}};
    // The chat is already seeded and the sign-in comes before the start, so the app finds both
    // when it first loads.
    signInEarlier();
    startApp();
    ASSERT_NE(app(), nullptr) << "the start failed";
    view().resize(900, 800);
    view().show();
    ChatListScreen* list = nullptr;
    // The predicate assigns the pointer as it tests it, so the list is ready to use once the wait
    // succeeds. The list widget can exist before its rows do, hence the second condition.
    ASSERT_TRUE(
        spinUntil([&] { return (list = view().findChild<ChatListScreen*>()) && list->rows(); }, 10000));
    // A negative index means that the row is not in the model yet.
    ASSERT_TRUE(spinUntil([&] { return list->rows()->model().indexOf(u"chat-row-chat_inn"_s) >= 0; }, 10000));
    // The first start's question about AI features stands aside.
    spinUntil([] { return false; }, 300);
    // Takes off whatever lies over the list, one route at a time. It stops at a page or at the
    // last route, because popping further would remove the screen the test needs.
    while (Navigator* root = rootNavigatorOf(list)) {
        if (root->depth() <= 1 || root->top()->kind() == Route::Kind::page) {
            break;
        }
        root->pop();
    }

    // The settings from the row's hold menu.
    list->list()->layoutNow();
    // Rows are painted, not widgets of their own, so the click needs a point computed from the
    // layout. The layout is forced just before, or the rectangle could be out of date.
    const QPoint row =
        list->list()->rowRect(list->rows()->model().indexOf(u"chat-row-chat_inn"_s)).center().toPoint();
    // The right button opens the same menu as a long press, without having to hold for a time.
    QTest::mouseClick(list->list()->viewport(), Qt::RightButton, {}, row);
    QPushButton* entry = nullptr;
    // Searched from the whole view, since the menu need not be a child of the list.
    ASSERT_TRUE(spinUntil(
        [&] { return (entry = shownIn<QPushButton>(&view(), u"chat-hold-settings"_s)) != nullptr; }));
    QTest::mouseClick(entry, Qt::LeftButton);
    ChatSettingsScreen* page = nullptr;
    ASSERT_TRUE(
        spinUntil([&] { return (page = view().findChild<ChatSettingsScreen*>()) && page->isVisible(); }));
    // A predicate that never holds turns spinUntil into a plain pause that still runs the event
    // loop; its false result is ignored on purpose.
    spinUntil([] { return false; }, 400);  // the page's entrance

    // Rename in the edit sheet.
    page->content()->selectMore(MoreAction::edit);
    EditChatSheet* sheet = nullptr;
    ASSERT_TRUE(
        spinUntil([&] { return (sheet = view().findChild<EditChatSheet*>()) && sheet->isVisible(); }));
    // Selecting first makes the typing replace the old title; without it "The Inn" would stay and
    // mix with the new text.
    sheet->titleField()->lineEdit()->selectAll();
    QTest::keyClicks(sheet->titleField()->lineEdit(), u"The Lantern Inn"_s);
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    // Waits on the page's own chat, so the next edit starts after the rename has come back to the
    // page.
    ASSERT_TRUE(spinUntil([&] { return page->currentChat().title == u"The Lantern Inn"_s; }, 5000));

    // Empty the story and save.
    auto* about = page->findChild<CollapsibleSection*>(u"chat-settings-about-story"_s);
    ASSERT_NE(about, nullptr);
    // The story lies in a collapsed section, and its field cannot be used until the header opens
    // it.
    QTest::mouseClick(about->header(), Qt::LeftButton);
    auto* story = page->findChild<BackgroundStorySection*>(u"chat-settings-background-story"_s);
    ASSERT_TRUE(spinUntil([&] { return story->field()->isVisible(); }));
    // The field needs focus and a full selection, so that a single Delete empties the whole story.
    story->field()->setFocus();
    story->field()->selectAll();
    QTest::keyClick(story->field(), Qt::Key_Delete);
    // The save button shows up after the edit, so its appearance also tells that the change was
    // noticed.
    ASSERT_TRUE(spinUntil([&] { return story->saveButton()->isVisible(); }));
    QTest::mouseClick(story->saveButton(), Qt::LeftButton);
    // An absent story and an empty one both count as emptied, as value_or turns the first into the
    // second.
    ASSERT_TRUE(spinUntil([&] { return !page->currentChat().background.value_or(QString()).size(); }, 5000));

    // Narration for everyone off.
    auto* narrator = page->findChild<ZtSwitch*>(u"chat-settings-narrator-everyone-switch"_s);
    ASSERT_NE(narrator, nullptr);
    // A click toggles, so the switch must start on: from off, the same click would turn narration
    // on and the wait below would time out.
    ASSERT_TRUE(narrator->isChecked());
    QTest::mouseClick(narrator, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !page->currentChat().narratorForEveryone; }, 5000));

    // Back.
    auto* back = page->findChild<QWidget*>(u"page-back"_s);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->toolTip(), u"Back"_s);
    // Held by QPointer because leaving the page may delete the route. The wait accepts either
    // outcome: the pointer has gone null, or the route lives on but is no longer active.
    const QPointer<Route> route(Route::of(page));
    QTest::mouseClick(back, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !route || !route->isActive(); }));

    // A copy taken after the page has closed, with the three changes already awaited one by one
    // above.
    const QJsonObject held = chats[u"chat_inn"_s];
    EXPECT_EQ(held.value("title"_L1).toString(), u"The Lantern Inn"_s);
    EXPECT_EQ(held.value("background"_L1).toString(), QString());
    EXPECT_FALSE(held.value("settings"_L1).toObject().value("narrator_for_everyone"_L1).toBool(true));
    ASSERT_TRUE(spinUntil([&] {
        // The list's bloc keeps its own copies of the chats, apart from the settings page, so it
        // is polled separately. A chat not found gives false and the wait goes on.
        for (const Chat& chat : app()->chatsBloc().state().chats) {
            if (chat.id == u"chat_inn"_s) {
                return chat.title == u"The Lantern Inn"_s && !chat.narratorForEveryone;
            }
        }
        return false;
    }));
}

// The chat settings' "Add AI character" opens the page over the user's own characters: the page
// reads the characters' holder the root keeps, which no hand-made context would show missing.
TEST_F(ChatSettingsAppTest, AddAiCharacterOpensThePageOverTheUsersOwnCharacters) {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    auto& chats = service_.state<fake::ChatsState>().chats;
    // The chat itself allows AI characters here; the user's own choices are seeded separately
    // below, and the button is looked for with both in place.
    chats[u"chat_ai"_s] = QJsonObject{{"chat_id"_L1, u"chat_ai"_s},
                                      {"title"_L1, u"The Oracle's Den"_s},
                                      {"created_by"_L1, user_->sub},
                                      {"created_at"_L1, now - 600},
                                      {"updated_at"_L1, now - 600},
                                      {"max_participants"_L1, 5},
                                      {"settings"_L1, QJsonObject{{"allow_ai_characters"_L1, true}}},
                                      {"participants"_L1, QJsonArray{QJsonObject{{"user_id"_L1, user_->sub},
                                                                                 {"username"_L1, u"ann"_s},
                                                                                 {"role"_L1, u"owner"_s},
                                                                                 {"joined_at"_L1, now - 600},
                                                                                 {"is_active"_L1, true}}}}};
    // An adult who chose AI features and allowed the outside AI service.
    service_.state<fake::ProfilePreferencesState>().documents[user_->sub] = QJsonObject{
        {"ai_features"_L1, true}, {"content_filter"_L1, true}, {"birthdate"_L1, u"1990-01-01"_s}};
    signInEarlier();
    // The consent is stored under a key made from the user's id, and is written before the start
    // so that the app already finds it.
    preferences_->setBool(AiConsent::keyFor(user_->sub), true);
    startApp();
    ASSERT_NE(app(), nullptr) << "the start failed";
    view().resize(900, 800);
    view().show();
    ChatListScreen* list = nullptr;
    ASSERT_TRUE(
        spinUntil([&] { return (list = view().findChild<ChatListScreen*>()) && list->rows(); }, 10000));
    ASSERT_TRUE(spinUntil([&] { return list->rows()->model().indexOf(u"chat-row-chat_ai"_s) >= 0; }, 10000));
    spinUntil([] { return false; }, 300);
    // Clears the routes above the list as in the first test, so that the right-click reaches the
    // row.
    while (Navigator* root = rootNavigatorOf(list)) {
        if (root->depth() <= 1 || root->top()->kind() == Route::Kind::page) {
            break;
        }
        root->pop();
    }
    list->list()->layoutNow();
    const QPoint row =
        list->list()->rowRect(list->rows()->model().indexOf(u"chat-row-chat_ai"_s)).center().toPoint();
    QTest::mouseClick(list->list()->viewport(), Qt::RightButton, {}, row);
    QPushButton* entry = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] { return (entry = shownIn<QPushButton>(&view(), u"chat-hold-settings"_s)) != nullptr; }));
    QTest::mouseClick(entry, Qt::LeftButton);
    ChatSettingsScreen* page = nullptr;
    ASSERT_TRUE(
        spinUntil([&] { return (page = view().findChild<ChatSettingsScreen*>()) && page->isVisible(); }));
    QPushButton* addAi = nullptr;
    // Looked up from the settings page, not the whole view, so a widget of the same name elsewhere
    // cannot match.
    ASSERT_TRUE(spinUntil(
        [&] { return (addAi = shownIn<QPushButton>(page, u"chat-settings-add-ai-character"_s)) != nullptr; },
        5000));
    QTest::mouseClick(addAi, Qt::LeftButton);
    EXPECT_TRUE(spinUntil(
        [&] {
            // Found afresh on each poll and from the view, because the new page opens beside the
            // settings page and does not exist at first.
            auto* screen = view().findChild<AddAiCharacterScreen*>();
            return screen && screen->isVisible();
        },
        5000))
        << "the page opens";
}

// An owned chat's members, end to end: a join request approved into a new thread (through the
// approve-into sheet), two friends invited, two seats bought, a participant kicked; the stand-in
// holds each change.
TEST_F(ChatSettingsAppTest, ApproveIntoANewThreadInviteTwoBuyTwoSeatsAndKick) {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    auto& chats = service_.state<fake::ChatsState>().chats;
    // Builds an active member who joined ten minutes ago; now is captured by value.
    auto person = [now](const QString& id, const QString& name, const QString& role) {
        return QJsonObject{{"user_id"_L1, id},
                           {"username"_L1, name},
                           {"role"_L1, role},
                           {"joined_at"_L1, now - 600},
                           {"is_active"_L1, true}};
    };
    // Five places with two taken. The limit of 5 is the base for the seat check further down,
    // where two more make 7.
    chats[u"chat_keep"_s] =
        QJsonObject{{"chat_id"_L1, u"chat_keep"_s},
                    {"title"_L1, u"The Keep"_s},
                    {"created_by"_L1, user_->sub},
                    {"created_at"_L1, now - 600},
                    {"updated_at"_L1, now - 600},
                    {"max_participants"_L1, 5},
                    {"participants"_L1, QJsonArray{person(user_->sub, u"ann"_s, u"owner"_s),
                                                   person(u"guest"_s, u"Gus"_s, u"participant"_s)}}};
    // The same person is both invited and inviter, as this is someone asking to come in, not a
    // member inviting another.
    service_.state<fake::ChatsState>().joinRequests.append(QJsonObject{{"chat_id"_L1, u"chat_keep"_s},
                                                                       {"invited_user_id"_L1, u"asker"_s},
                                                                       {"invited_username"_L1, u"Ada"_s},
                                                                       {"inviter_user_id"_L1, u"asker"_s},
                                                                       {"chat_title"_L1, u"The Keep"_s},
                                                                       {"status"_L1, u"pending"_s},
                                                                       {"created_at"_L1, now - 60}});
    // A high limit leaves room for the second chat that the approval creates.
    service_.state<fake::ChatsState>().slots.insert("limit"_L1, 100);
    service_.state<fake::SeatsState>().costs = QJsonArray{10, 20, 30};
    // A friend takes two records: the friendship, which holds ids alone, and a profile under the
    // same id, which gives the name.
    for (const auto& [id, name] : {std::pair{u"f1"_s, u"Fay"_s}, std::pair{u"f2"_s, u"Finn"_s}}) {
        service_.state<fake::FriendsState>().friendships.append(
            QJsonObject{{"a"_L1, user_->sub}, {"b"_L1, id}, {"since"_L1, now - 6000}});
        service_.state<fake::ProfilesState>().byUserId[id] =
            QJsonObject{{"user_id"_L1, id}, {"username"_L1, name}};
    }
    signInEarlier();
    startApp();
    ASSERT_NE(app(), nullptr) << "the start failed";
    view().resize(1000, 900);
    view().show();
    ChatListScreen* list = nullptr;
    ASSERT_TRUE(
        spinUntil([&] { return (list = view().findChild<ChatListScreen*>()) && list->rows(); }, 10000));
    ASSERT_TRUE(
        spinUntil([&] { return list->rows()->model().indexOf(u"chat-row-chat_keep"_s) >= 0; }, 10000));
    spinUntil([] { return false; }, 300);
    while (Navigator* root = rootNavigatorOf(list)) {
        if (root->depth() <= 1 || root->top()->kind() == Route::Kind::page) {
            break;
        }
        root->pop();
    }
    list->list()->layoutNow();
    const QPoint row =
        list->list()->rowRect(list->rows()->model().indexOf(u"chat-row-chat_keep"_s)).center().toPoint();
    QTest::mouseClick(list->list()->viewport(), Qt::RightButton, {}, row);
    QPushButton* entry = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] { return (entry = shownIn<QPushButton>(&view(), u"chat-hold-settings"_s)) != nullptr; }));
    QTest::mouseClick(entry, Qt::LeftButton);
    ChatSettingsScreen* page = nullptr;
    ASSERT_TRUE(
        spinUntil([&] { return (page = view().findChild<ChatSettingsScreen*>()) && page->isVisible(); }));
    spinUntil([] { return false; }, 400);

    // The join request, into a new thread.
    auto* requests = page->findChild<CollapsibleSection*>(u"chat-settings-join-requests"_s);
    ASSERT_NE(requests, nullptr);
    // The header toggles, so it is clicked only when the section is closed; clicking an open one
    // would hide the button looked for next.
    if (!requests->expanded()) {
        QTest::mouseClick(requests->header(), Qt::LeftButton);
    }
    QPushButton* approve = nullptr;
    // The button's name ends in the asker's id, which ties the click to this request.
    ASSERT_TRUE(spinUntil(
        [&] { return (approve = shownIn<QPushButton>(page, u"join-request-approve-asker"_s)); }, 5000));
    QTest::mouseClick(approve, Qt::LeftButton);
    QWidget* fresh = nullptr;
    // The sheet is searched for in the whole view, as it opens over the page.
    ASSERT_TRUE(spinUntil([&] { return (fresh = shownIn<QWidget>(&view(), u"approve-into-new"_s)); }, 5000));
    QTest::mouseClick(fresh, Qt::LeftButton);
    ASSERT_TRUE(spinUntil(
        [&] {
            // This test seeds a single join request, so the last one is Ada's. Approval is read
            // from the server's record, not from the page.
            return service_.state<fake::ChatsState>()
                       .joinRequests.last()
                       .toObject()
                       .value("status"_L1)
                       .toString() == u"approved"_s;
        },
        5000));
    QString thread;
    for (const auto& [id, chat] : chats) {
        if (chat.value("started_from"_L1).toObject().value("chat_id"_L1).toString() == u"chat_keep"_s) {
            thread = id;
        }
    }
    ASSERT_FALSE(thread.isEmpty()) << "a new thread";
    EXPECT_TRUE(fake::chats::isActiveMember(chats[thread], u"asker"_s));

    // Two friends invited.
    async::detach(
        [](QWidget* at) -> QCoro::Task<> { co_await showInviteFriendsModal(at, u"chat_keep"_s); }(page),
        u"Invite"_s);
    // The modal was started detached so that the test can go on and press its buttons. Its lambda
    // takes the page as a parameter and captures nothing: parameters live in the coroutine's
    // frame, while captures would be lost with the temporary lambda.
    QCheckBox* fay = nullptr;
    QCheckBox* finn = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            // Both boxes are looked up on each pass, and the wait ends when the two are visible
            // together, so neither click is made on a half-filled list.
            fay = shownIn<QCheckBox>(&view(), u"invite-check-f1"_s);
            finn = shownIn<QCheckBox>(&view(), u"invite-check-f2"_s);
            return fay && finn;
        },
        5000));
    QTest::mouseClick(fay, Qt::LeftButton);
    QTest::mouseClick(finn, Qt::LeftButton);
    QPushButton* send = shownIn<QPushButton>(&view(), u"invite-send"_s);
    ASSERT_NE(send, nullptr);
    QTest::mouseClick(send, Qt::LeftButton);
    // One invitation for each ticked friend; the approved join request is kept in another list and
    // does not count here.
    ASSERT_TRUE(spinUntil([&] { return service_.state<fake::ChatsState>().invitations.size() == 2; }, 5000));

    // Two seats.
    auto* participants = page->findChild<CollapsibleSection*>(u"chat-settings-participants"_s);
    ASSERT_NE(participants, nullptr);
    if (!participants->expanded()) {
        QTest::mouseClick(participants->header(), Qt::LeftButton);
    }
    QPushButton* addSeats = nullptr;
    // Visible is not enough: a click on a disabled button does nothing, and the sheet would never
    // open.
    ASSERT_TRUE(spinUntil(
        [&] { return (addSeats = shownIn<QPushButton>(page, u"chat-seats-add"_s)) && addSeats->isEnabled(); },
        5000));
    QTest::mouseClick(addSeats, Qt::LeftButton);
    AddSeatsSheet* sheet = nullptr;
    ASSERT_TRUE(
        spinUntil([&] { return (sheet = view().findChild<AddSeatsSheet*>()) && sheet->isVisible(); }, 5000));
    spinUntil([] { return false; }, 300);
    // One step up gives 2 added seats, so the sheet opens with 1 already chosen.
    sheet->more();
    ASSERT_EQ(sheet->amounts().added, 2);
    QTest::mouseClick(sheet->findChild<QPushButton*>(u"seats-confirm"_s), Qt::LeftButton);
    ASSERT_TRUE(
        spinUntil([&] { return chats[u"chat_keep"_s].value("max_participants"_L1).toInt() == 7; }, 5000));
    EXPECT_TRUE(spinUntil([&] { return page->currentChat().maxParticipants == 7; }, 5000));

    // Kick Gus.
    auto* people = page->findChild<ChatParticipantsSection*>(u"chat-participants-section"_s);
    ASSERT_NE(people, nullptr);
    // Waits until the section offers the kick for Gus, since opening the menu earlier could show
    // it without that entry.
    ASSERT_TRUE(spinUntil([&] { return people->menuEntries(u"guest"_s).contains(u"kick"_s); }, 5000));
    people->list()->layoutNow();
    const qsizetype at = people->list()->indexOf(u"participant-guest"_s);
    // Guards rowRect below against a negative index when the row is missing.
    ASSERT_GE(at, 0);
    const QRectF box = people->list()->rowRect(at);
    // The row's menu button is painted, so it is hit by position: 28 pixels in from the right
    // edge, at mid height. A row ending at x = 400 is clicked at x = 372. A change to the row's
    // layout has to be followed here.
    QTest::mouseClick(people->list()->viewport(), Qt::LeftButton, {},
                      QPoint(int(box.right()) - 28, int(box.center().y())));
    QMenu* menu = nullptr;
    ASSERT_TRUE(
        spinUntil([&] { return (menu = shownIn<QMenu>(&view(), u"participant-menu-guest"_s)); }, 3000));
    QAction* kick = nullptr;
    // The entry is found by its visible text, so a new label for it needs a change here too.
    for (QAction* action : menu->actions()) {
        if (action->text() == u"Kick"_s) {
            kick = action;
        }
    }
    ASSERT_NE(kick, nullptr);
    // Triggered directly, which spares working out where the entry lies inside the menu.
    kick->trigger();
    QPushButton* confirm = nullptr;
    // Choosing the entry does not remove anyone yet; the kick goes out after this confirmation.
    ASSERT_TRUE(spinUntil(
        [&] { return (confirm = shownIn<QPushButton>(&view(), u"participant-kick-confirm"_s)); }, 3000));
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(
        spinUntil([&] { return !fake::chats::isActiveMember(chats[u"chat_keep"_s], u"guest"_s); }, 5000));
    EXPECT_TRUE(spinUntil([&] { return !people->shownIds().contains(u"guest"_s); }, 5000));
}

}  // namespace
}  // namespace zt
