// People rows in what their people wear: a friend's card lies on the nameplate the friend wears and
// the avatar wears the friend's border, a blocked person's card stays plain whatever they wear, a
// direct-message row lies on the other person's nameplate, and the rows' helper tells the list when
// a person it painted changes their look.

#include <gtest/gtest.h>

#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "core/cosmetics/appearance_service.h"
#include "core/models/websocket_response.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/dressed_views.h"
#include "features/chat/presentation/direct/direct_messages_view.h"
#include "features/friends/presentation/friend_rows.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

class DressedPeopleRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        http_ = std::make_unique<HttpService>(tokens_, HttpService::UpgradeRequired{}, &clock_);
        // Looks come from events only: the batch timer never fires on the fake clock.
        appearance_ = std::make_unique<AppearanceService>([] {}, u"http://127.0.0.1:9"_s, *http_,
                                                          preferences_, &clock_);
        catalog_ = std::make_shared<CosmeticsCatalog>(
            QList<CosmeticItem>{{u"border.thornrose"_s, CosmeticKind::border, u"Thorn rose"_s, 100},
                                {u"nameplate.aurora"_s, CosmeticKind::nameplate, u"Aurora"_s, 100}});
        dressed_ = std::make_unique<DressedRows>(DressedLooks(appearance_.get(), catalog_.get()));
    }
    void wear(const QString& user, std::optional<QString> border, std::optional<QString> nameplate) {
        AppearanceUpdatedResponse event;
        event.userId = user;
        event.border = std::move(border);
        event.nameplate = std::move(nameplate);
        event.hasNameplate = true;
        appearance_->apply(event);
    }
    QImage paint(const PaintedRowDelegate& kind, const PaintedRow& row, int width = 500) {
        const ZtTokens tokens = zt(&host_);
        RowLayoutContext layoutContext;
        layoutContext.width = width;
        layoutContext.tokens = &tokens;
        const std::shared_ptr<PaintedRowLayout> layout = kind.layout(row, layoutContext);
        QImage image(width, int(layout->height), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        RowPaintContext context;
        context.tokens = &tokens;
        context.width = width;
        context.height = layout->height;
        kind.paint(painter, row, *layout, context);
        return image;
    }
    static PaintedRow gridRow(FriendCell cell) {
        auto data = std::make_shared<FriendsGridRow>();
        data->cells = {std::move(cell)};
        return PaintedRow{u"row"_s, kFriendsGridKind, data};
    }
    static FriendCell friendOf(const QString& id, bool dressed) {
        FriendCell cell;
        cell.key = u"friend-row-"_s + id;
        cell.userId = id;
        cell.name = u"Ana"_s;
        cell.subtitle = u"Friends since Dec 1, 2026"_s;
        if (dressed) {
            cell.nameplateUserId = id;
            cell.dressedAvatar = true;
        }
        return cell;
    }

    async::FakeClock clock_;
    testing::FakeIdTokenSource tokens_;
    QTemporaryDir dir_;
    prefs::Preferences preferences_{dir_.filePath(u"prefs.json"_s)};
    std::unique_ptr<HttpService> http_;
    std::unique_ptr<AppearanceService> appearance_;
    std::shared_ptr<CosmeticsCatalog> catalog_;
    std::unique_ptr<DressedRows> dressed_;
    QWidget host_;
};

TEST_F(DressedPeopleRowsTest, FriendCardsWearTheirPeoplesLooksAndBlockedCardsStayPlain) {
    wear(u"u1"_s, u"border.thornrose"_s, u"nameplate.aurora"_s);
    const FriendsGridKind kind(nullptr, true, dressed_.get());
    const QImage plain = paint(kind, gridRow(friendOf(u"u2"_s, true)));  // wears nothing
    const QImage dressedFriend = paint(kind, gridRow(friendOf(u"u1"_s, true)));
    const QImage blocked = paint(kind, gridRow(friendOf(u"u1"_s, false)));
    EXPECT_NE(dressedFriend, plain) << "the nameplate and the border show";
    EXPECT_EQ(blocked, plain) << "no nameplate or border on a blocked person's card";
    const FriendsGridKind undressed(nullptr, true);
    EXPECT_EQ(paint(undressed, gridRow(friendOf(u"u1"_s, true))), plain) << "without looks: plain";
}

TEST_F(DressedPeopleRowsTest, DirectMessageRowsLieOnTheOtherPersonsNameplate) {
    wear(u"u1"_s, std::nullopt, u"nameplate.aurora"_s);
    const DirectMessageKind kind(nullptr, dressed_.get());
    auto rowOf = [](const QString& other) {
        auto data = std::make_shared<DirectMessageRowData>();
        data->chat.id = u"dm"_s;
        data->otherId = other;
        data->name = u"Ana"_s;
        data->preview = u"See you there"_s;
        data->time = u"10:30"_s;
        return PaintedRow{u"dm"_s, kDirectMessageKind, data};
    };
    EXPECT_NE(paint(kind, rowOf(u"u1"_s)), paint(kind, rowOf(u"u2"_s)));
}

TEST_F(DressedPeopleRowsTest, ALookChangeOfAPaintedPersonIsTold) {
    const FriendsGridKind kind(nullptr, true, dressed_.get());
    paint(kind, gridRow(friendOf(u"u2"_s, true)));
    QSignalSpy changed(dressed_.get(), &DressedRows::lookChanged);
    wear(u"u2"_s, u"border.thornrose"_s, std::nullopt);
    ASSERT_GE(changed.count(), 1);
    EXPECT_EQ(changed.last().at(0).toString(), u"u2"_s);
}

}  // namespace
}  // namespace zt
