// Desktop notifications in the whole application against the stand-in, with a recording host on the
// window channel: a socket message in a chat that is not on screen raises "notify" with the chat's
// title, the taskbar badge follows the unread chat, a click on the notice opens that chat (which takes
// the notice back), a friend request raises its own notice, and signing out closes what is shown.

#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>

#include "core/desktop/desktop_notifier.h"
#include "core/desktop/fake_window_host.h"
#include "core/services/current_chat_service.h"
#include "features/auth/presentation/bloc/auth_bloc.h"
#include "features/chat/media/chat_media_services.h"
#include "features/chat/presentation/bloc/chats_bloc.h"
#include "libs/locator/locator.h"
#include "testing/fake_service/chats_state.h"
#include "testing/fake_service/voice_events.h"
#include "tests/integration/whole_app_fixture.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using engine::EncodableMap;
using engine::EncodableValue;
using zt::testing::spinUntil;

// Arguments that are no map, a missing key and a value that is not a string all give an empty
// string. The default iterator is never compared, because `map` is checked first.
QString textOf(const EncodableValue& arguments, const char* key) {
    const auto* map = arguments.getIf<EncodableMap>();
    const auto it = map ? map->find(EncodableValue(key)) : EncodableMap::const_iterator();
    const QString* text = map && it != map->end() ? it->second.getIf<QString>() : nullptr;
    return text ? *text : QString();
}

// The key must be present and hold an integer. Both widths are tried because an encoded integer
// may arrive as 32 or 64 bits.
std::int64_t intOf(const EncodableValue& arguments, const char* key) {
    const auto* map = arguments.getIf<EncodableMap>();
    const auto it = map->find(EncodableValue(key));
    if (const auto* small = it->second.getIf<std::int32_t>()) {
        return *small;
    }
    return *it->second.getIf<std::int64_t>();
}

// `at` is in seconds and serves for creation, update and joining alike. The second member, u_mira,
// is the sender of the messages in the test below.
QJsonObject chatRow(const QString& id, const QString& title, const QString& owner, qint64 at) {
    const auto member = [at](const QString& user, const QString& name, const QString& role) {
        return QJsonObject{{"user_id"_L1, user},
                           {"username"_L1, name},
                           {"role"_L1, role},
                           {"joined_at"_L1, at},
                           {"is_active"_L1, true}};
    };
    return QJsonObject{{"chat_id"_L1, id},
                       {"title"_L1, title},
                       {"created_by"_L1, owner},
                       {"created_at"_L1, at},
                       {"updated_at"_L1, at},
                       {"max_participants"_L1, 5},
                       {"participants"_L1, QJsonArray{member(owner, u"ann"_s, u"owner"_s),
                                                      member(u"u_mira"_s, u"Mira"_s, u"member"_s)}}};
}

class NotificationsAppTest : public zt::testing::WholeAppTest {
protected:
    void TearDown() override {
        WholeAppTest::TearDown();  // the root goes while the host still answers
    }

    // Lists the counts in the order they were set, so the last one is what the taskbar shows now.
    // Check that the list is not empty before calling back().
    std::vector<int> badges() const {
        std::vector<int> counts;
        for (const auto& call : host_.callsOf(u"setBadge"_s)) {
            counts.push_back(int(intOf(call.arguments, "count")));
        }
        return counts;
    }

    // A member of the derived class is destroyed before the base class's own members, so the
    // application has to be gone by the end of TearDown, while this host still exists.
    zt::testing::FakeWindowHost host_;
};

TEST_F(NotificationsAppTest, AMessageElsewhereNotifiesItsClickOpensTheChatAndSignOutClosesTheNotices) {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QString chat = u"chat_dragons"_s;
    // Seeded before the start, with the signed-in user as owner, so that the first chat list
    // already contains it.
    service_.state<fake::ChatsState>().chats[chat] = chatRow(chat, u"Dragons"_s, user_->sub, now - 60);
    signInEarlier();
    startApp();
    ASSERT_NE(app(), nullptr) << "the start failed";
    // The window is shown and made active because the later check of a message on screen needs the
    // application in front.
    view().resize(900, 700);
    view().show();
    QApplication::setActiveWindow(&view());
    // Start-up goes on after startApp returns, so each part is awaited in turn: the notifier, the
    // sign-in, the chat in the list, the socket, and the first badge. Without the socket, the
    // message sent below would have no receiver.
    ASSERT_TRUE(spinUntil([] { return locator::locator().isRegistered<DesktopNotifier>(); }, 10000));
    ASSERT_TRUE(
        spinUntil([&] { return app()->authBloc().state().status == AuthStatus::authenticated; }, 10000));
    ASSERT_TRUE(spinUntil([&] { return app()->chatsBloc().state().hasChat(chat); }, 10000));
    ASSERT_TRUE(spinUntil([&] { return !service_.sockets().clients().isEmpty(); }, 10000)) << "no socket";
    ASSERT_TRUE(spinUntil([&] { return !badges().empty(); }, 5000)) << "the badge was never set";
    EXPECT_EQ(badges().back(), 0);

    QJsonObject message = fake::newMessageFrom(chat, u"m1"_s, u"u_mira"_s, u"ooc"_s, u"Shall we fly?"_s);
    // The notice names the sender, so the message carries a username beside the id u_mira. The
    // expected body joins that name, the "ooc" kind in capitals and the text.
    message.insert("username"_L1, u"Mira"_s);
    ASSERT_GT(fake::sendNewMessage(service_, message), 0);
    ASSERT_TRUE(spinUntil([&] { return !host_.callsOf(u"notify"_s).empty(); }, 5000)) << "no notice";
    const engine::MethodCall notice = host_.callsOf(u"notify"_s).back();
    EXPECT_EQ(textOf(notice.arguments, "title"), u"Dragons"_s);
    EXPECT_EQ(textOf(notice.arguments, "body"), u"Mira (OOC): Shall we fly?"_s);
    // One unread message in one chat takes the badge from 0 to 1.
    EXPECT_TRUE(spinUntil([&] { return badges().back() == 1; }, 5000)) << "the badge did not follow";

    // The host reports a click by the id that came with the notice, so the same number must go
    // back for the notifier to find the chat.
    const std::int64_t id = intOf(notice.arguments, "id");
    host_.callApp(u"notificationClicked"_s, EncodableValue(id));
    ASSERT_TRUE(spinUntil([&] { return CurrentChatService::instance().isViewingChat(chat); }, 10000))
        << "the click did not open the chat";
    // The chat on screen takes its notice back.
    EXPECT_TRUE(spinUntil([&] { return !host_.callsOf(u"closeNotification"_s).empty(); }, 5000));
    // Once the notice is closed, its id must no longer lead anywhere.
    EXPECT_FALSE(locator::locator().get<DesktopNotifier>().routeFor(id));

    // A message of the chat on screen while in front: no notice; a friend request: one.
    const size_t shown = host_.callsOf(u"notify"_s).size();
    // Sent before the friend event, so a wrong notice for it would add to the count checked below.
    QJsonObject onScreen = fake::newMessageFrom(chat, u"m2"_s, u"u_mira"_s);
    ASSERT_GT(fake::sendNewMessage(service_, onScreen), 0);
    ASSERT_GT(service_.sockets().broadcastJson(
                  QJsonObject{{"action"_L1, u"friendEvent"_s},
                              {"data"_L1, QJsonObject{{"event_type"_L1, u"friend_request_received"_s},
                                                      {"from_user_id"_L1, u"u_kai"_s},
                                                      {"from_username"_L1, u"Kai"_s},
                                                      {"target_user_id"_L1, user_->sub}}}}),
              0);
    // Waits for the first new notice only; which one it was is settled by the count and the body
    // below.
    ASSERT_TRUE(spinUntil([&] { return host_.callsOf(u"notify"_s).size() > shown; }, 5000));
    // The condition is never true, so this runs the event loop for the full 300 ms and gives an
    // unwanted second notice time to appear. If `shown` was 1, the count must be exactly 2
    // afterwards.
    spinUntil([] { return false; }, 300);
    ASSERT_EQ(host_.callsOf(u"notify"_s).size(), shown + 1);
    EXPECT_EQ(textOf(host_.callsOf(u"notify"_s).back().arguments, "body"),
              u"Kai sent you a friend request"_s);

    // The chat's notice was already taken back, so only the friend request is still open and
    // signing out must add exactly one close call. Counting from here keeps the earlier close out
    // of the check.
    const size_t closed = host_.callsOf(u"closeNotification"_s).size();
    app()->authBloc().add(AuthSignOutRequested{});
    ASSERT_TRUE(spinUntil([&] { return host_.callsOf(u"closeNotification"_s).size() == closed + 1; }, 10000));
    // The host's calls show what was closed on screen; this checks that the notifier has forgotten
    // its ids too.
    EXPECT_TRUE(locator::locator().get<DesktopNotifier>().ids().empty());
}

}  // namespace
}  // namespace zt
