// The whole application in a busy world: a crowded account (hundreds of chats) with one chat open in
// the pane while the stand-in sends a storm of socket events (new messages, edits, typing, reactions,
// read marks) across many chats. Once the storm has passed and the client has caught up, the chat list
// holds what the service holds (each chat's message count, last message time and unread mark, and
// the chats ordered by their last activity), and the open chat shows every message of the service
// once, with its latest text.

#include <gtest/gtest.h>

#include <QHash>
#include <cstdlib>

#include "app.h"
#include "features/chat/presentation/bloc/chats_bloc.h"
#include "features/chat/presentation/bloc/messages_bloc.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "features/chat/presentation/screens/chat_detail_screen.h"
#include "features/chat_list/presentation/chat_list_screen.h"
#include "features/home/main_navigation_screen.h"
#include "testing/fake_service/chats_state.h"
#include "testing/fake_service/messages_state.h"
#include "testing/fake_service/seed.h"
#include "testing/fake_service/storm.h"
#include "testing/support/event_storm_check.h"
#include "tests/integration/whole_app_fixture.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using zt::testing::spinUntil;

// Enough chats and events that every kind of event meets many chats, and lists and the open chat
// take bursts of them between two turns of the event loop.
constexpr int kCrowd = 400;
constexpr int kStormChats = 120;
constexpr int kEvents = 3000;
constexpr int kStormMs = 6000;
const QString kOpenChat = u"chat_crowd_0001"_s;

class EventStormAppTest : public zt::testing::WholeAppTest {
protected:
    void seed() {
        fake::seedCrowd(service_, user_->sub, kCrowd);
        // The open chat has a history of its own before the storm.
        const qint64 at = QDateTime::currentSecsSinceEpoch() - 3600;
        QList<QJsonObject>& history = service_.state<fake::MessagesState>().chats[kOpenChat];
        for (int i = 0; i < 30; ++i) {
            history.append(QJsonObject{{"message_id"_L1, u"old_%1"_s.arg(i)},
                                       {"chat_id"_L1, kOpenChat},
                                       {"user_id"_L1, i % 3 == 0 ? user_->sub : u"storm_ada"_s},
                                       {"username"_L1, i % 3 == 0 ? u"ann"_s : u"ada"_s},
                                       {"content"_L1, u"Before the storm, line %1."_s.arg(i)},
                                       {"message_type"_L1, u"narrator"_s},
                                       {"created_at"_L1, at + i * 60}});
        }
    }

    ChatDetailScreen* screen() { return view().findChild<ChatDetailScreen*>(); }
    ChatListScreen* list_ = nullptr;

    QStringList listFaults(const fake::Storm& storm) {
        return zt::testing::stormListFaults(
            app()->chatsBloc().state(), locator::locator().get<ChatUnreadService>(), *list_, storm.summary());
    }

    // What in the open chat differs from the service's messages of it.
    QStringList openChatFaults() {
        QStringList faults;
        ChatDetailScreen* chat = screen();
        if (!chat || !chat->messagesBloc()) {
            return {u"the chat is not open"_s};
        }
        QHash<QString, QString> held;
        for (const QJsonObject& m : service_.state<fake::MessagesState>().chats[kOpenChat]) {
            held.insert(m.value("message_id"_L1).toString(), m.value("content"_L1).toString());
        }
        QHash<QString, int> shown;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (const Message& m : chat->messagesBloc()->state().messages) {
            if (++shown[m.messageId] == 2) {
                faults.append(m.messageId + u": shown twice"_s);
            }
            if (!held.contains(m.messageId)) {
                faults.append(m.messageId + u": not on the service"_s);
            } else if (m.edited && (!m.updatedAt || std::abs(m.updatedAt->secsTo(now)) > 3600)) {
                faults.append(u"%1: edited at %2"_s.arg(
                    m.messageId, m.updatedAt ? m.updatedAt->toString(Qt::ISODate) : u"-"_s));
            } else if (m.content != held.value(m.messageId)) {
                faults.append(u"%1: shows \"%2\", the service holds \"%3\""_s.arg(m.messageId, m.content,
                                                                                  held.value(m.messageId)));
            }
        }
        for (auto it = held.begin(); it != held.end(); ++it) {
            if (!shown.contains(it.key())) {
                faults.append(it.key() + u": missing"_s);
            }
        }
        return faults;
    }
};

TEST_F(EventStormAppTest, AfterAStormTheListAndTheOpenChatHoldWhatTheServiceHolds) {
    seed();
    signInEarlier();
    answeredFirstRunQuestionsEarlier();
    startApp();
    ASSERT_NE(app(), nullptr) << "the start failed";
    view().resize(1300, 800);
    view().show();
    ASSERT_TRUE(spinUntil([&] { return view().findChild<MainNavigationScreen*>() != nullptr; }, 10000));
    ASSERT_TRUE(spinUntil(
        [&] {
            const ChatsState& state = app()->chatsBloc().state();
            return state.status == ChatsStatus::success && !state.isFromCache && state.hasChat(kOpenChat);
        },
        20000));
    ASSERT_TRUE(spinUntil([&] { return ChatPaneController::instance().isShowingPane(); }, 5000));

    // The user reads one chat, opened from the list.
    ASSERT_TRUE(spinUntil(
        [&] { return (list_ = view().findChild<ChatListScreen*>()) != nullptr && list_->rows(); }, 10000));
    for (const Chat& chat : app()->chatsBloc().state().chats) {
        if (chat.id == kOpenChat) {
            openChat(list_, chat);
        }
    }
    ASSERT_TRUE(spinUntil(
        [&] {
            return screen() && screen()->messagesBloc() &&
                   screen()->messagesBloc()->state().messages.size() == 30;
        },
        10000));

    fake::StormPlan plan;
    plan.reader = user_->sub;
    plan.openChatId = kOpenChat;
    plan.events = kEvents;
    plan.durationMs = kStormMs;
    plan.chatCount = kStormChats;
    plan.openShare = 0.1;
    fake::Storm storm(service_, plan);
    storm.start();
    ASSERT_TRUE(spinUntil([&] { return storm.isDone(); }, kStormMs * 10));
    const fake::Storm::Counts& sent = storm.counts();
    ASSERT_EQ(sent.total(), kEvents);
    for (int count : {sent.messages, sent.edits, sent.typing, sent.reactions, sent.reads}) {
        EXPECT_GT(count, kEvents / 20) << "every kind of event is in the storm";
    }

    // The client may take a moment after the last event; then nothing may differ.
    spinUntil([&] { return listFaults(storm).isEmpty() && openChatFaults().isEmpty(); }, 20000);
    const QStringList listed = listFaults(storm);
    EXPECT_TRUE(listed.isEmpty()) << listed.size() << " faults in the list, the first: "
                                  << listed.mid(0, 8).join(u"; "_s).toStdString();
    const QStringList open = openChatFaults();
    EXPECT_TRUE(open.isEmpty()) << open.size() << " faults in the open chat, the first: "
                                << open.mid(0, 8).join(u"; "_s).toStdString();
}

}  // namespace
}  // namespace zt
