// The message list in a window over the real messages state holder and typing state against the
// stand-in: a chat of 540 cached messages opens on its newest page; scrolling to the top makes the list
// ask for older pages, which arrive above the rows being read without moving them, until the start of
// the chat; another member's typing over the socket shows a typing row at the bottom.

#include <gtest/gtest.h>

#include <QTest>

#include "core/widgets/painted_list.h"
#include "core/widgets/painted_list_model.h"
#include "features/chat/presentation/bloc/chat_room_socket.h"
#include "features/chat/presentation/cubit/typing_indicator_cubit.h"
#include "features/chat/presentation/motion/chat_motion.h"
#include "features/chat/presentation/widgets/list_mover.h"
#include "features/chat/presentation/widgets/message_list_view.h"
#include "features/chat/presentation/widgets/reading_place.h"
#include "l10n/localizations.h"
#include "tests/integration/messages_bloc_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::spinUntil;

class MessageListIntegrationTest : public testing::MessagesBlocFixture {
protected:
    void TearDown() override {
        host_.reset();
        mover_.reset();
        place_.reset();
        motion_.reset();
        MessagesBlocFixture::TearDown();
    }

    MessageListView& open() {
        // 540 messages a minute apart, long and short, all cached and synced.
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-2);
        for (int i = 0; i < 540; ++i) {
            QString text = u"Line %1 of the long road."_s.arg(i);
            if (i % 11 == 0)
                text = text.repeated(12);
            const Message m = line(u"m%1"_s.arg(i, 4, 10, QChar(u'0')), start.addSecs(i * 60),
                                   i % 2 ? u"bea"_s : u"cal"_s, text);
            messages_.cached.append(m);
            messages_.service.append(m);
        }
        messages_.synced = messages_.cached.last().createdAt;
        messages_.beginning = true;
        makeBloc();
        load();

        motion_ = std::make_unique<ChatMotion>(clock_);
        place_ = std::make_unique<ReadingPlace>();
        mover_ = std::make_unique<ListMover>(*place_);
        host_ = std::make_unique<QWidget>();
        new LocalizationScope(u"en", host_.get());
        host_->resize(480, 640);
        MessageListView::Config config;
        config.me = u"owner"_s;
        config.chatOwnerId = u"owner"_s;
        config.chatId = chatId_;
        config.motion = motion_.get();
        config.place = place_.get();
        config.mover = mover_.get();
        auto* view = new MessageListView(config, clock_, host_.get());
        view->resize(host_->size());
        view->follow(*bloc_, nullptr);
        host_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(host_.get()));
        return *view;
    }

    std::unique_ptr<ChatMotion> motion_;
    std::unique_ptr<ReadingPlace> place_;
    std::unique_ptr<ListMover> mover_;
    std::unique_ptr<QWidget> host_;
};

TEST_F(MessageListIntegrationTest, ScrollingToTheTopPagesBackWithoutMovingTheRowsBeingRead) {
    MessageListView& view = open();
    ASSERT_EQ(view.page(), MessageListView::Page::list);
    PaintedList& list = view.list();
    const qsizetype firstWindow = bloc_->state().messages.size();
    ASSERT_LT(firstWindow, 540);
    EXPECT_EQ(list.keyAt(1), u"place:m0539"_s);

    int pages = 0;
    while (!bloc_->state().hasReachedMax && pages < 20) {
        const qsizetype before = bloc_->state().messages.size();
        // The reader scrolls to the top; after the frame the place notes the row being read.
        list.scrollByReader(list.maxOffset() - list.offset());
        list.viewport()->repaint();
        ASSERT_TRUE(place_->anchorKey().has_value());
        const QString anchor = *place_->anchorKey();
        const double top = list.rowRect(list.indexOf(anchor)).top();
        // The list asked for the older page when the top came near; it arrives above.
        ASSERT_TRUE(spinUntil(
            [&] { return bloc_->state().messages.size() > before || bloc_->state().hasReachedMax; }));
        ASSERT_TRUE(spinUntil([&] { return bloc_->state().status == MessagesStatus::success; }));
        list.layoutNow();
        EXPECT_NEAR(list.rowRect(list.indexOf(anchor)).top(), top, 0.5) << "page " << pages;
        ++pages;
    }
    EXPECT_GT(pages, 1);
    EXPECT_EQ(bloc_->state().messages.size(), 540);
    EXPECT_EQ(view.model().size(), 541);  // every message and the footer
    EXPECT_EQ(view.model().resetCount(), 0);
}

TEST_F(MessageListIntegrationTest, AnotherMembersTypingShowsARow) {
    MessageListView& view = open();
    WebSocketChatRoom room(*socket_);
    TypingIndicatorCubit typing(chatId_, room, clock_);
    typing.listen([this](const TypingIndicatorState& s) {
        motion_->setPeopleTyping(s.typingUsers, s.speakingAs, u"owner"_s);
    });
    PaintedList& list = view.list();
    list.viewport()->repaint();
    EXPECT_EQ(list.heightOf(0), 1);  // nobody types: the footer is 1 px
    frame({{u"action"_s, u"typingIndicator"_s},
           {u"chatId"_s, chatId_},
           {u"userId"_s, u"bea"_s},
           {u"username"_s, u"Bea"_s},
           {u"isTyping"_s, true}});
    ASSERT_TRUE(spinUntil([&] { return !motion_->typing().isEmpty(); }));
    list.viewport()->repaint();
    clock_.advance(800);  // the row has popped in
    list.layoutNow();
    EXPECT_GT(list.heightOf(0), 40);
    EXPECT_EQ(list.offset(), 0);  // at the bottom the list stays on the newest end
}

}  // namespace
}  // namespace zt
