// People rows in what their people wear: a friend's card lies on the nameplate the friend wears and
// the avatar wears the friend's border, a blocked person's card stays plain whatever they wear, a
// direct-message row lies on the other person's nameplate, the rows' helper tells the list when
// a person it painted changes their look, and a worn ring stays inside its card (friend cards and
// join-request cards leave room for its reach beside the avatar), and a card's plate shows its
// plain form until its first paint, baked elsewhere, arrives, when the list is told to repaint it;
// a card's outlined and text buttons stand on the plate's calm colour.

#include <gtest/gtest.h>

#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "core/cosmetics/appearance_service.h"
#include "core/cosmetics/plate_bakes.h"
#include "core/models/websocket_response.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/dressed_views.h"
#include "features/chat/presentation/direct/direct_messages_view.h"
#include "features/chat_list/presentation/incoming_join_requests_section.h"
#include "features/friends/presentation/friend_rows.h"
#include "libs/async/fake_clock.h"
#include "libs/canvas/canvas_test_support.h"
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
    // The row painted with `room` pixels around it, as the list paints a row's overhang.
    QImage paintWithRoom(const PaintedRowDelegate& kind, const PaintedRow& row, int width, int room) {
        const ZtTokens tokens = zt(&host_);
        RowLayoutContext layoutContext;
        layoutContext.width = width;
        layoutContext.tokens = &tokens;
        const std::shared_ptr<PaintedRowLayout> layout = kind.layout(row, layoutContext);
        QImage image(width + 2 * room, int(layout->height) + 2 * room, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.translate(room, room);
        RowPaintContext context;
        context.tokens = &tokens;
        context.width = width;
        context.height = layout->height;
        kind.paint(painter, row, *layout, context);
        return image;
    }
    static int leftmostPainted(const QImage& image) {
        for (int x = 0; x < image.width(); ++x) {
            for (int y = 0; y < image.height(); ++y) {
                if (qAlpha(image.pixel(x, y)) > 0) {
                    return x;
                }
            }
        }
        return image.width();
    }
    static PaintedRow joinRequestRow(const QString& userId) {
        IncomingJoinRequestRowData data;
        data.piece = IncomingJoinRequestRowData::Piece::card;
        data.request.chatId = u"c1"_s;
        data.request.invitedUserId = userId;
        data.request.invitedUsername = u"Ana"_s;
        data.request.status = u"pending"_s;
        data.name = u"Ana"_s;
        data.what = u"Wants to join Lanternfall"_s;
        data.when = u"12:00"_s;
        data.decline = u"Decline"_s;
        data.approve = u"Approve"_s;
        return IncomingJoinRequestCard::row(std::move(data));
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

TEST_F(DressedPeopleRowsTest, AWornRingStaysInsideItsCard) {
    wear(u"u1"_s, u"border.thornrose"_s, std::nullopt);
    const int room = 48;
    const FriendsGridKind friends(nullptr, true, dressed_.get());
    const IncomingJoinRequestCardKind requests(nullptr, dressed_.get(), nullptr);
    struct Case {
        const char* name;
        const PaintedRowDelegate& kind;
        PaintedRow plain;
        PaintedRow dressed;
    };
    const Case cases[] = {
        {"friend card", friends, gridRow(friendOf(u"u2"_s, true)), gridRow(friendOf(u"u1"_s, true))},
        {"join request card", requests, joinRequestRow(u"u2"_s), joinRequestRow(u"u1"_s)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The card's outline is the leftmost thing a plain card paints.
        const int cardLeft = leftmostPainted(paintWithRoom(c.kind, c.plain, 500, room));
        const QImage dressed = paintWithRoom(c.kind, c.dressed, 500, room);
        ASSERT_NE(dressed, paintWithRoom(c.kind, c.plain, 500, room)) << "the ring shows";
        EXPECT_GE(leftmostPainted(dressed), cardLeft) << "nothing of the ring left of the card";
        EXPECT_GE(cardLeft, room) << "the card starts inside the row";
    }
}

// On a nameplate, a card's outlined and text buttons (the Cancel of a sent request) stand on a chip
// of the plate's calm colour, against which their accent was chosen: painted straight onto the art,
// the accent met the art's brighter parts and read poorly over a dark plate.
TEST_F(DressedPeopleRowsTest, ButtonsOnAPlateStandOnItsCalmColour) {
    wear(u"u1"_s, std::nullopt, u"nameplate.aurora"_s);
    // The plate's art baked at once (the plain plate is its calm colour alone).
    PlateBakes::setExecutor([](PlateBakes::Work work, PlateBakes::Deliver deliver) { deliver(work()); });
    const struct Restore {
        ~Restore() { PlateBakes::setExecutor(nullptr); }
    } restore;
    DressedRows atOnce(DressedLooks(appearance_.get(), catalog_.get()));
    const FriendsGridKind kind(nullptr, true, &atOnce);
    const QImage without = paint(kind, gridRow(friendOf(u"u1"_s, true)));
    for (const FriendButton::Style style : {FriendButton::Style::text, FriendButton::Style::outlined}) {
        SCOPED_TRACE(style == FriendButton::Style::text ? "text" : "outlined");
        FriendCell cell = friendOf(u"u1"_s, true);
        cell.trailing = FriendButton{u"cancel"_s, u"Cancel"_s, style, true};
        const QImage with = paint(kind, gridRow(cell));
        ASSERT_EQ(with.size(), without.size());
        QRect changed;
        int count = 0;
        for (int y = 0; y < with.height(); ++y) {
            for (int x = 0; x < with.width(); ++x) {
                if (with.pixel(x, y) != without.pixel(x, y)) {
                    changed |= QRect(x, y, 1, 1);
                    ++count;
                }
            }
        }
        ASSERT_FALSE(changed.isEmpty());
        // The button's whole rounded box changes, not only its label's strokes or its outline.
        EXPECT_GE(changed.height(), 30);
        EXPECT_GE(count, changed.width() * changed.height() * 8 / 10)
            << count << " of " << changed.width() << " x " << changed.height();
    }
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

TEST_F(DressedPeopleRowsTest, ACardsPlateShowsPlainUntilItsBakeArrivesAndTheListIsToldToRepaintIt) {
    wear(u"u1"_s, std::nullopt, u"nameplate.aurora"_s);
    struct Held {
        PlateBakes::Work work;
        PlateBakes::Deliver deliver;
    };
    std::vector<Held> held;
    PlateBakes::setExecutor([&](PlateBakes::Work work, PlateBakes::Deliver deliver) {
        held.push_back({std::move(work), std::move(deliver)});
    });
    const struct Restore {
        ~Restore() { PlateBakes::setExecutor(nullptr); }
    } restore;
    const FriendsGridKind kind(nullptr, true, dressed_.get());
    const PaintedRow row = gridRow(friendOf(u"u1"_s, true));
    QSignalSpy changed(dressed_.get(), &DressedRows::lookChanged);

    const QImage waiting = paint(kind, row);
    EXPECT_EQ(paint(kind, row), waiting);
    ASSERT_EQ(held.size(), 1u) << "one bake for the card's plate, however often it paints";
    EXPECT_NE(waiting, paint(kind, gridRow(friendOf(u"u2"_s, true)))) << "the plain plate shows";
    EXPECT_EQ(changed.count(), 0);

    held[0].deliver(held[0].work());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.last().at(0).toString(), u"u1"_s);
    const QImage baked = paint(kind, row);
    EXPECT_NE(baked, waiting);
    EXPECT_EQ(held.size(), 1u);

    // The card as a helper paints it whose bakes are made at once, in place.
    PlateBakes::setExecutor([](PlateBakes::Work work, PlateBakes::Deliver deliver) { deliver(work()); });
    DressedRows atOnce(DressedLooks(appearance_.get(), catalog_.get()));
    const FriendsGridKind reference(nullptr, true, &atOnce);
    EXPECT_EQ(canvas::testing::maxDifference(baked, paint(reference, row)), 0);
}

}  // namespace
}  // namespace zt
