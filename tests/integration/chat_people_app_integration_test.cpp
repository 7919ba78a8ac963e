// Who a chat's rows name, in the whole application against the stand-in, in a real window: a tap on
// another player's out-of-character avatar opens that person's profile, a tap on the avatar of the
// character they wrote as opens the character's card naming them as its player, and a tap on a
// mention of the reader opens the reader's own profile.

#include <gtest/gtest.h>

#include <QTest>

#include "core/navigation/overlays.h"
#include "core/widgets/painted_list.h"
#include "features/character/presentation/widgets/character_profile_dialog.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "features/chat/presentation/pane/chats_tab.h"
#include "features/chat/presentation/screens/chat_detail_screen.h"
#include "features/chat/presentation/widgets/message_list_view.h"
#include "features/chat/presentation/widgets/message_row.h"
#include "features/chat/presentation/widgets/message_row_layout.h"
#include "features/friends/presentation/user_profile_modal.h"
#include "features/home/main_navigation_screen.h"
#include "testing/fake_service/characters_state.h"
#include "testing/fake_service/chats_state.h"
#include "testing/fake_service/messages_state.h"
#include "tests/integration/whole_app_fixture.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using zt::testing::spinUntil;

class ChatPeopleAppTest : public zt::testing::WholeAppTest {
protected:
    void seed() {
        // Ten minutes back, so the seeded lines at one, two and three minutes after it still lie
        // in the past: the last is at now - 600 + 180, seven minutes ago.
        const qint64 at = QDateTime::currentSecsSinceEpoch() - 600;
        auto person = [at](const QString& id, const QString& name, const QString& role) {
            return QJsonObject{{"user_id"_L1, id},
                               {"username"_L1, name},
                               {"role"_L1, role},
                               {"joined_at"_L1, at},
                               {"is_active"_L1, true}};
        };
        // The signed-in user joins as "ann" under the account's own id, and the mention seeded
        // below carries that same id. Bob is the only other participant.
        service_.state<fake::ChatsState>().chats[u"c1"_s] = QJsonObject{
            {"chat_id"_L1, u"c1"_s},
            {"title"_L1, u"Harbour watch"_s},
            {"created_by"_L1, user_->sub},
            {"created_at"_L1, at},
            {"updated_at"_L1, at},
            {"max_participants"_L1, 5},
            {"participants"_L1,
             QJsonArray{person(user_->sub, u"ann"_s, u"owner"_s), person(u"bob"_s, u"bob"_s, u"member"_s)}}};
        service_.state<fake::CharactersState>().byId[u"char_rowan"_s] =
            QJsonObject{{"character_id"_L1, u"char_rowan"_s},
                        {"created_by"_L1, u"bob"_s},
                        {"name"_L1, u"Sir Rowan"_s},
                        {"description"_L1, u"A knight who keeps the harbour gate."_s},
                        {"is_public"_L1, true}};
        // Bob writes every line, so an avatar tapped in this chat is never the reader's own. The
        // minute sets the order of the lines.
        auto line = [at, this](const QString& id, const QString& type, const QString& text, int minute) {
            return QJsonObject{{"message_id"_L1, id},
                               {"chat_id"_L1, u"c1"_s},
                               {"user_id"_L1, u"bob"_s},
                               {"username"_L1, u"bob"_s},
                               {"content"_L1, text},
                               {"message_type"_L1, type},
                               {"created_at"_L1, at + minute * 60}};
        };
        // The one line with a character: its character_id matches the character seeded above,
        // whose created_by is the line's writer, so row and card agree on who the player is.
        QJsonObject played = line(u"m-played"_s, u"ic"_s, u"The gate stays shut tonight."_s, 2);
        played.insert("character_id"_L1, u"char_rowan"_s);
        QJsonObject mention = line(u"m-at"_s, u"ooc"_s, u"@ann your turn"_s, 3);
        mention.insert(
            "mentions"_L1,
            QJsonArray{QJsonObject{{"kind"_L1, u"user"_s}, {"id"_L1, user_->sub}, {"name"_L1, u"ann"_s}}});
        service_.state<fake::MessagesState>().chats[u"c1"_s] = {line(u"m-ooc"_s, u"ooc"_s, u"brb, tea"_s, 1),
                                                                played, mention};
    }

    // Null until the chat has been opened. pointOf() uses the result unchecked, so wait for the
    // screen and its list view before calling it.
    ChatDetailScreen* screen() { return view().findChild<ChatDetailScreen*>(); }

    // Where a part of a message's row is on screen, in the list's viewport; none until it is laid out.
    std::optional<QPoint> pointOf(const QString& messageId,
                                  const std::function<std::optional<QRectF>(const MessageRowLayout&)>& part) {
        PaintedList& list = screen()->listView()->list();
        // Lays the rows out first, so that the layout and the row's rectangle read below belong to
        // the list as it is now.
        list.layoutNow();
        // A message's row is keyed "place:" plus its id. An unknown id gives a negative index,
        // which ends as nullopt rather than as a lookup outside the list. The cast below relies on
        // this key naming a message row.
        const qsizetype index = list.model()->indexOf(u"place:"_s + messageId);
        const auto* l = index < 0 ? nullptr : static_cast<const MessageRowLayout*>(list.layoutOf(index));
        if (!l)
            return std::nullopt;
        // The callback may also refuse, for instance while the avatar is not yet of the wanted
        // kind. The caller then polls again.
        const std::optional<QRectF> box = part(*l);
        if (!box)
            return std::nullopt;
        // Boxes in a layout count from the row's own corner, so the row's position is added: a
        // centre of (20, 18) in a row at (0, 400) becomes (20, 418) in the viewport.
        return (box->center() + list.rowRect(index).topLeft()).toPoint();
    }

    template <typename T>
    T* shown() {
        // Hidden widgets are passed over, so waiting for nullptr works both when a closed dialog
        // has been destroyed and when it is merely hidden.
        for (T* w : view().findChildren<T*>())
            if (w->isVisible())
                return w;
        return nullptr;
    }
};

TEST_F(ChatPeopleAppTest, AvatarsAndMentionsOpenTheProfilesAndCardsTheyName) {
    seed();
    signInEarlier();
    startApp();
    view().resize(1300, 900);
    view().show();
    ASSERT_TRUE(spinUntil([&] { return view().findChild<MainNavigationScreen*>() != nullptr; }, 10000));
    ASSERT_TRUE(spinUntil([&] { return view().findChild<ChatsTab*>() != nullptr; }, 10000));
    // Only the id is filled in here; the title, people and lines are in the seeded state.
    Chat chat;
    chat.id = u"c1"_s;
    openChat(MainNavigationScreen::globalKey(), chat);
    ASSERT_TRUE(spinUntil([&] { return screen() && screen()->listView(); }, 10000));
    // Waits for the last of the three seeded lines before any of them is looked up.
    ASSERT_TRUE(spinUntil([&] { return screen()->listView()->rowForMessageId(u"m-at"_s) >= 0; }, 10000));
    // Clicks go to the viewport because pointOf() answers in its coordinates. The pointer is kept
    // for all three taps, so the chat screen must stay open throughout.
    QWidget* viewport = screen()->listView()->list().viewport();

    // Bob's own line: his profile.
    std::optional<QPoint> at;
    // The point is worked out anew on each poll, so the click uses the position found last and not
    // one from before the rows moved.
    ASSERT_TRUE(spinUntil(
        [&] {
            at = pointOf(u"m-ooc"_s, [](const MessageRowLayout& l) -> std::optional<QRectF> {
                return l.avatarKind == AvatarKind::user ? std::optional(l.avatar) : std::nullopt;
            });
            return at.has_value();
        },
        10000));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, *at);
    UserProfileModal* profile = nullptr;
    // The assignment inside the condition is intended: it keeps the dialog that ended the wait for
    // the checks that follow.
    ASSERT_TRUE(spinUntil([&] { return (profile = shown<UserProfileModal>()) != nullptr; }, 10000));
    EXPECT_FALSE(profile->isMe());
    // The name gets a wait of its own, as the modal being visible does not mean that its name is
    // there.
    EXPECT_TRUE(spinUntil([&] { return profile->name() == u"bob"_s; }, 10000))
        << profile->name().toStdString();
    closeRoute(profile);
    // The old modal has to be gone before the test goes on: the last step looks for the same type
    // and would otherwise pick this one up.
    ASSERT_TRUE(spinUntil([&] { return shown<UserProfileModal>() == nullptr; }, 5000));

    // The character Bob wrote as, once its name has loaded: its card, naming Bob as its player.
    ASSERT_TRUE(spinUntil(
        [&] {
            at = pointOf(u"m-played"_s, [](const MessageRowLayout& l) -> std::optional<QRectF> {
                return l.avatarKind == AvatarKind::character ? std::optional(l.avatar) : std::nullopt;
            });
            return at.has_value();
        },
        10000))
        << "the character's name never loaded";
    QTest::mouseClick(viewport, Qt::LeftButton, {}, *at);
    CharacterProfileDialog* card = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (card = shown<CharacterProfileDialog>()) != nullptr; }, 10000));
    EXPECT_EQ(card->character().name, u"Sir Rowan"_s);
    EXPECT_NE(card->playedByRow(), nullptr) << "the card names who plays it";
    // In the profile dialog frame: it pops in, and a tap beside the card closes it.
    ASSERT_TRUE(spinUntil([&] { return !card->drawnAsImage(); }, 5000));
    // Makes sure there is room beside the card: the click below lands at x = 4, which must lie
    // outside the card's box for the tap to count as one next to it.
    ASSERT_GT(card->cardBox().left(), 8);
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(4, card->height() / 2));
    ASSERT_TRUE(spinUntil([&] { return shown<CharacterProfileDialog>() == nullptr; }, 5000));

    // The mention of the reader: the reader's own profile.
    ASSERT_TRUE(spinUntil(
        [&] {
            at = pointOf(u"m-at"_s, [](const MessageRowLayout& l) -> std::optional<QRectF> {
                // Takes the first mention among the row's hit areas, which is enough because the
                // seeded line holds just one.
                for (const auto& hit : l.hits)
                    if (hit.part == MessageRowKind::mention)
                        return hit.box;
                return std::nullopt;
            });
            return at.has_value();
        },
        10000));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, *at);
    ASSERT_TRUE(spinUntil([&] { return (profile = shown<UserProfileModal>()) != nullptr; }, 10000));
    EXPECT_TRUE(profile->isMe());
}

}  // namespace
}  // namespace zt
