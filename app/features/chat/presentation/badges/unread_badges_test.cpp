// The unread badges over the real unread, mute and archive services fed by a server list: the counts
// of the chats tab and the tab label (muted and archived chats count nowhere), the unread chat ids
// (muting does not matter there), the count over a set of chats, the marker's dot, grey dot and
// "99+", and a row that rebuilds only for its own chat.

#include "features/chat/presentation/badges/unread_badges.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTemporaryDir>

#include "core/services/chat_mute_service.h"
#include "core/services/chat_places_service.h"
#include "core/services/chat_unread_service.h"
#include "core/services/testing/quiet_chat_apis.h"
#include "core/storage/account_prefs.h"
#include "core/theme/notice_dot.h"
#include "core/utils/bool_notifier.h"
#include "core/widgets/notice_badge.h"
#include "features/chat/presentation/badges/unread_test_support.h"
#include "l10n/localizations.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {
namespace {

class UnreadBadgesTest : public testing::MarkServicesFixture {
protected:
    void SetUp() override {
        signInMarks();
        UnreadSources::wire({unread_.get(), mutes_.get(), places_.get(), nullptr, nullptr});
        new LocalizationScope(u"en", &host_);
    }
    void TearDown() override { UnreadSources::wire({}); }

    Chat chat(const QString& id, bool unread, bool muted = false, bool archived = false) const {
        Chat c;
        c.id = id;
        c.title = id;
        c.unread = unread;
        c.lastMessageAt = QDateTime::fromMSecsSinceEpoch(clock_.nowMs() - 1000);
        if (muted) {
            c.mutedUntil = QDateTime::fromMSecsSinceEpoch(clock_.nowMs() + 3'600'000);
        }
        if (archived) {
            c.archivedAt = QDateTime::fromMSecsSinceEpoch(clock_.nowMs() - 5000);
        }
        return c;
    }

    QWidget host_;
};

TEST_F(UnreadBadgesTest, MutedAndArchivedChatsCountNowhereButStayUnread) {
    serve({chat(u"a"_s, true), chat(u"b"_s, true), chat(u"c"_s, true), chat(u"m"_s, true, true),
           chat(u"z"_s, true, false, true), chat(u"r"_s, false)});
    EXPECT_EQ(chatsTabCount(), 3);
    EXPECT_TRUE(chatsTabCountCurrent().value());
    EXPECT_TRUE(unreadChatIds().contains(u"m"_s));
    EXPECT_FALSE(unreadChatIds().contains(u"r"_s));
    EXPECT_FALSE(anyUnreadChat({u"m"_s}));
    EXPECT_FALSE(anyUnreadChat({u"z"_s, u"r"_s}));
    EXPECT_TRUE(anyUnreadChat({u"r"_s, u"a"_s}));
    EXPECT_EQ(unreadCountOf({u"a"_s, u"a"_s, u"m"_s, u"z"_s, u"r"_s}), 2);
    // A list's own services count alike; none count nothing.
    EXPECT_EQ(unreadCountOf({u"a"_s, u"m"_s, u"z"_s, u"b"_s}, {unread_.get(), mutes_.get(), places_.get()}),
              2);
    EXPECT_EQ(unreadCountOf({u"a"_s, u"m"_s, u"z"_s}, {unread_.get(), nullptr, nullptr}), 3);
    EXPECT_EQ(unreadCountOf({u"a"_s}, UnreadSources::Services{}), 0);

    auto* label = new ChatsTabLabel(&host_);
    EXPECT_EQ(label->shownCount(), 3);
    ASSERT_NE(label->findChild<NoticeCount*>(u"chats-section-unread"_s), nullptr);
    EXPECT_EQ(label->findChild<NoticeCount*>(u"chats-section-unread"_s)->text(), u"3"_s);
    EXPECT_FALSE(label->badge()->isHidden());
    EXPECT_EQ(label->text(), u"Chats"_s);
}

TEST_F(UnreadBadgesTest, TheMarkerDrawsADotAGreyDotOrACount) {
    UnreadMarker dot(std::nullopt, std::nullopt, false, &host_);
    EXPECT_NE(qobject_cast<NoticeDot*>(dot.mark()), nullptr);
    UnreadMarker mutedCount(5, std::nullopt, true, &host_);
    auto* grey = qobject_cast<NoticeDot*>(mutedCount.mark());
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(grey->fillColor(), mutedNoticeColor(&host_));
    UnreadMarker many(100, std::nullopt, false, &host_);
    auto* count = qobject_cast<NoticeCount*>(many.mark());
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->text(), u"99+"_s);
}

TEST_F(UnreadBadgesTest, ARowRebuildsOnlyForItsOwnChat) {
    serve({chat(u"a"_s, false), chat(u"b"_s, false)});
    UnreadChat row(u"a"_s, [](QWidget* parent, bool unread) {
        return new QLabel(unread ? u"unread"_s : u"read"_s, parent);
    });
    EXPECT_FALSE(row.flag());
    const int before = row.builds();
    serve({chat(u"a"_s, false), chat(u"b"_s, true)});
    EXPECT_EQ(row.builds(), before);
    serve({chat(u"a"_s, true), chat(u"b"_s, true)});
    EXPECT_TRUE(row.flag());
    EXPECT_EQ(row.builds(), before + 1);
    row.setChatId(u"c"_s);
    EXPECT_FALSE(row.flag());

    MutedChat muted(u"b"_s, [](QWidget* parent, bool) { return new QWidget(parent); });
    EXPECT_FALSE(muted.flag());
    serve({chat(u"b"_s, true, true)});
    EXPECT_TRUE(muted.flag());
}

}  // namespace
}  // namespace zt
