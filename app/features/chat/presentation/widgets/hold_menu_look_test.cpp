// The hold menu over a message list at 900 and 1300 px, for looking at: another's line near the top
// and the user's own near the bottom. Each picture is checked for the card and the lifted bubble; with
// ZT_LOOK_DIR set they are also written there as PNG files.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPushButton>

#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/controls_test_support.h"
#include "core/widgets/painted_list.h"
#include "features/chat/presentation/motion/chat_motion.h"
#include "features/chat/presentation/widgets/hold_menu_page.h"
#include "features/chat/presentation/widgets/list_mover.h"
#include "features/chat/presentation/widgets/message_list_view.h"
#include "features/chat/presentation/widgets/message_options.h"
#include "features/chat/presentation/widgets/reading_place.h"
#include "libs/async/detach.h"
#include "libs/async/fake_clock.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Builds one message from sender to text. The time is taken back from now, so a larger
// `minutesAgo` means an older line: 30 gives a `createdAt` 1800 seconds in the past.
Message line(const QString& id, const QString& user, const QString& text, int minutesAgo) {
    Message m;
    m.messageId = id;
    m.chatId = u"chat"_s;
    m.userId = user;
    m.username = user;
    m.content = text;
    m.createdAt = QDateTime::currentDateTime().addSecs(-60 * minutesAgo);
    return m;
}

// Shows five messages in a themed window and holds two of them in turn. The test parameter is the
// window's width in pixels; the height stays 900.
class HoldMenuLookTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        // A process-wide switch, so `TearDown` turns it back for tests that run later.
        setHoldMenuAnimationsDisabled(true);
        QFile file(testing::testDataDir() + u"/../../assets/themes/zantux.json"_s);
        // A fatal failure here skips the test body, but `TearDown` still runs.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        ThemeScope::install(
            window_.window(),
            ThemeEngine::build(ThemeSpec::fromJson(QJsonDocument::fromJson(file.readAll()).object())));
        window_.window()->resize(GetParam(), 900);
        clock_.advance(1000);
        motion_ = std::make_unique<ChatMotion>(clock_);
        place_ = std::make_unique<ReadingPlace>();
        mover_ = std::make_unique<ListMover>(*place_);
        MessageListView::Config config;
        config.me = u"me"_s;
        config.chatOwnerId = u"owner"_s;
        config.chatId = u"chat"_s;
        // The view gets plain pointers; the fixture keeps ownership of the motion, place and
        // mover.
        config.motion = motion_.get();
        config.place = place_.get();
        config.mover = mover_.get();
        view_ = new MessageListView(config, clock_, window_.home());
        window_.add(view_);
        // The cast is unchecked, so the home widget's layout must be a box layout. Its first item
        // takes the spare room.
        static_cast<QBoxLayout*>(window_.home()->layout())->setStretch(0, 1);
        MessagesState state;
        state.status = MessagesStatus::success;
        // Oldest first. The test picks "b" and "e" by id: the second line, from another user, and
        // the last, from "me".
        state.messages = {
            line(u"a"_s, u"sela"_s, u"The wind drops at dusk and the flats turn copper."_s, 30),
            line(u"b"_s, u"oren"_s, u"We have four days of water, five if nobody washes."_s, 20),
            line(u"c"_s, u"me"_s, u"Then we walk at night and sleep through the heat."_s, 10),
            line(u"d"_s, u"sela"_s, u"Agreed. North road at moonrise."_s, 5),
            line(u"e"_s, u"me"_s, u"Count me in."_s, 1),
        };
        view_->setState(state);
        QCoreApplication::processEvents();
        // Lays the rows out now, so the bubbles have their places before a menu is opened over
        // one.
        view_->list().layoutNow();
    }
    void TearDown() override {
        setHoldMenuAnimationsDisabled(false);
        ThemeScope::install(window_.window(), nullptr);
    }

    // Null while something other than a hold menu is on top, which lets `look` poll it until the
    // page appears.
    HoldMenuPage* page() const { return qobject_cast<HoldMenuPage*>(window_.topContent()); }

    // Opens the menu on one message, checks it, takes the picture and closes it again. A fatal
    // assertion in here returns from this helper alone, so the caller still goes on to its next
    // `look`.
    void look(const QString& id, const QString& name) {
        MessageOptionsEnv env;
        env.chatId = u"chat"_s;
        env.me = u"me"_s;
        env.chatOwnerId = u"owner"_s;
        env.participants = view_->shownState().participants;
        env.onReply = [](const Message&) {};
        env.onInfo = [](const Message&) {};
        Message m;
        for (const Message& shown : view_->shownState().messages)
            if (shown.messageId == id)
                m = shown;
        // Detached because the menu stays open until it is popped below; waiting for its result
        // here would never reach the picture.
        async::detach(openMessageOptions(view_, m, env), u"look"_s);
        ASSERT_TRUE(testing::spinUntil([&] { return page() && page()->progress() >= 1; }));
        const HoldMenuPlacement p = page()->placement();
        // `placeHoldMenu` fills `preview` only when it was given the held item's rectangle, so a
        // missing one means the bubble was not found.
        ASSERT_TRUE(p.preview) << "the bubble was lifted";
        EXPECT_NE(page()->findChild<QPushButton*>(u"hold-menu-entry-0"_s), nullptr);
        EXPECT_TRUE(view_->rowKind().lifted(id));
        const QImage shot = window_.window()->grab().toImage();
        const QString dir = qEnvironmentVariable("ZT_LOOK_DIR");
        // Without the variable the checks still run and nothing is written. With it, the name
        // carries the width, as in hold_menu_other_900.png, so the two runs don't overwrite each
        // other.
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            shot.save(dir + u"/hold_menu_"_s + name + u"_"_s + QString::number(GetParam()) + u".png"_s);
        }
        window_.navigator()->pop();
        // Waits for the row to be put back, so the next `look` starts from a list with this bubble
        // in place.
        ASSERT_TRUE(testing::spinUntil([&] { return !view_->rowKind().lifted(id); }));
    }

    testing::ControlsWindow window_;
    async::FakeClock clock_;
    std::unique_ptr<ChatMotion> motion_;
    std::unique_ptr<ReadingPlace> place_;
    std::unique_ptr<ListMover> mover_;
    MessageListView* view_ = nullptr;
};

TEST_P(HoldMenuLookTest, OthersAndOwnLines) {
    look(u"b"_s, u"other"_s);
    look(u"e"_s, u"own"_s);
}

INSTANTIATE_TEST_SUITE_P(Widths, HoldMenuLookTest, ::testing::Values(900, 1300));

}  // namespace
}  // namespace zt
