// Earning credits and buying slots in the whole application against the stand-in, in a real window:
// the earn page shows the seeded friends, the share dialog's Copy puts the invite text on the
// clipboard, a proof with a screenshot turns its platform to pending; the chat slot gate opens the
// sheet, buys a pack at its price and the slot card shows the new limit.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "core/navigation/overlays.h"
#include "core/purchases/slot_gate.h"
#include "features/chat/data/repositories/chat_repository.h"
#include "features/home/main_navigation_screen.h"
#include "features/rewards/presentation/earn_credits_screen.h"
#include "features/rewards/presentation/post_proof_sheet.h"
#include "features/rewards/rewards_service.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"
#include "testing/fake_service/chats_state.h"
#include "testing/fake_service/rewards_state.h"
#include "testing/fake_service/service_bases.h"
#include "tests/integration/whole_app_fixture.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using zt::testing::spinUntil;

// Both tests start through startSignedIn() and have to check its result for null before going on.
// Widgets are then found by type or object name through shown(), which passes over hidden ones, so
// a page or sheet counts only once it is visible.
class CreditsAppTest : public zt::testing::WholeAppTest {
protected:
    MainNavigationScreen* startSignedIn() {
        signInEarlier();
        startApp();
        view().resize(1000, 760);
        view().show();
        MainNavigationScreen* main = nullptr;
        // EXPECT instead of ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns a pointer. After a timeout the caller gets null.
        EXPECT_TRUE(
            spinUntil([&] { return (main = view().findChild<MainNavigationScreen*>()) != nullptr; }, 10000));
        // The condition never holds, so this is a plain pause during which the event loop keeps
        // running; its result is of no interest.
        spinUntil([] { return false; }, 300);
        return main;
    }
    template <typename T>
    T* shown(const QString& name = {}) {
        // With the default null name, Qt matches children of any name, so the type alone decides.
        for (T* w : view().findChildren<T*>(name)) {
            if (w->isVisible()) {
                return w;
            }
        }
        return nullptr;
    }
};

TEST_F(CreditsAppTest, TheEarnPageSharesTheInviteAndTakesAProof) {
    MainNavigationScreen* main = startSignedIn();
    ASSERT_NE(main, nullptr);
    EarnCreditsServices services = EarnCreditsServices::fromLocator();
    ASSERT_NE(services.rewards, nullptr);
    QImage picture(320, 640, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray png;
    {
        QBuffer out(&png);
        out.open(QIODevice::WriteOnly);
        picture.save(&out, "PNG");
    }
    // Only the picker is replaced; the other services are the application's own. It hands back
    // what screenshotJpeg() makes of the PNG, which is why the upload is expected to be a JPEG at
    // the end.
    services.pickScreenshot = [png](QWidget*) -> QCoro::Task<std::optional<QByteArray>> {
        std::optional<QByteArray> jpeg = screenshotJpeg(png);
        co_return jpeg;
    };
    // Detached so that the test can go on working with the page while it is open.
    async::detach(EarnCreditsScreen::open(main, services), u"test"_s);
    EarnCreditsScreen* screen = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (screen = shown<EarnCreditsScreen>()) && !screen->loading(); }, 5000));
    ASSERT_TRUE(spinUntil([&] { return screen->findChild<QWidget*>(u"earn-invite"_s) != nullptr; }, 5000));
    // Collects every matching label instead of stopping at the first, so comparing with a list of
    // one also shows that the progress text appears just once.
    const QStringList progress = [&] {
        QStringList found;
        for (QLabel* l : screen->findChildren<QLabel*>()) {
            if (l->text().endsWith(u"friends joined"_s)) {
                found.append(l->text());
            }
        }
        return found;
    }();
    EXPECT_EQ(progress, QStringList{u"2 of 3 friends joined"_s});

    QTest::mouseClick(screen->findChild<QPushButton*>(u"earn-invite-share"_s), Qt::LeftButton);
    QWidget* share = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (share = shown<QWidget>(u"share-sheet"_s)) != nullptr; }, 5000));
    QTest::mouseClick(share->findChild<QPushButton*>(u"share-sheet-copy"_s), Qt::LeftButton);
    EXPECT_EQ(
        QApplication::clipboard()->text(),
        u"Join me on Zantux! Use my invite and we both get 150 free credits: https://zantux.app/invite/ZT4K9Q"_s);
    spinUntil([] { return false; }, 100);
    // The sheet may or may not still be up after copying. If it is, it has to be closed and gone
    // before the next sheet is opened from the page.
    if (QWidget* still = shown<QWidget>(u"share-sheet"_s)) {
        closeRoute(still);
        spinUntil([&] { return shown<QWidget>(u"share-sheet"_s) == nullptr; }, 2000);
    }

    screen->openPlatform(u"reddit"_s);
    PostProofSheet* proof = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (proof = shown<PostProofSheet>()) != nullptr; }, 5000));
    proof->pickScreenshot();
    // The picker is a coroutine, so the picture may arrive later; sending has to wait until the
    // sheet has it.
    ASSERT_TRUE(spinUntil([&] { return proof->screenshot().has_value(); }, 5000));
    proof->send();
    ASSERT_TRUE(spinUntil(
        [&] {
            // The row is looked up afresh on each turn and checked for null, so the wait also
            // holds if the page rebuilds its rows after the proof was sent.
            auto* row = screen->findChild<QPushButton*>(u"earn-platform-reddit"_s);
            auto* sub = row ? row->findChild<QLabel*>(u"subtitle"_s) : nullptr;
            return sub && sub->text() == u"Waiting for review"_s;
        },
        10000));
    const std::vector<fake::Request> puts = service_.log().requests(u"PUT"_s, u"/storage/proof-1.jpg"_s);
    ASSERT_EQ(puts.size(), 1u);
    // FF D8 is the marker every JPEG starts with; a PNG passed through unchanged would fail here.
    EXPECT_TRUE(puts[0].body.startsWith("\xFF\xD8")) << "the upload is the JPEG it says it is";
}

TEST_F(CreditsAppTest, TheSlotSheetBuysAPackAndTheCardShowsTheNewLimit) {
    MainNavigationScreen* main = startSignedIn();
    ASSERT_NE(main, nullptr);
    fake::ChatsState& chats = service_.state<fake::ChatsState>();
    // The first pack costs 50 and each further one 10 more. Seeding after the start works because
    // the slots are queried again below, before the sheet opens.
    chats.slots =
        QJsonObject{{"used"_L1, 3},        {"limit"_L1, 3}, {"pack_size"_L1, 1}, {"pack_cost_credits"_L1, 50},
                    {"price_step"_L1, 10}, {"max"_L1, 10}};
    ChatRepository& repository = locator::locator().get<ChatRepository>();
    SlotQuery load = [&repository] { return repository.getChatSlots(); };
    SlotPurchase buy = [&repository](int cost, int packs) {
        return repository.purchaseChatSlot(cost, packs);
    };
    std::optional<SlotPurchaseResult> bought;
    bool done = false;
    // The coroutine reaches its captures through the lambda object, so the lambda is kept in a
    // named variable that outlives the call; a temporary would be gone after the first suspension.
    // The locals it writes to are why the test waits for done before reading them.
    auto offer = [&]() -> QCoro::Task<void> {
        const SlotInfo info = co_await repository.getChatSlots();
        bought = co_await offerSlotPurchase(main, chatSlotCopy(), info, load, buy,
                                            SlotSheetServices::fromLocator());
        done = true;
    };
    async::detach(offer(), u"test"_s);
    SlotPurchaseSheet* sheet = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (sheet = shown<SlotPurchaseSheet>()) != nullptr; }, 5000));
    // Goes from one pack to two: 50 + 60 = 110 credits, as the button then says.
    sheet->more();
    EXPECT_EQ(sheet->confirmButton()->text(), u"Add 2 slots · 110 credits"_s);
    sheet->confirm();
    ASSERT_TRUE(spinUntil([&] { return done; }, 10000));
    ASSERT_TRUE(bought);
    EXPECT_EQ(bought->limit, 5);
    EXPECT_EQ(chats.slots.value("limit"_L1).toInt(), 5);

    // The state before the purchase, written out by hand. It has no "pack_size", and the hint
    // below still offers one slot, so a missing size counts as 1.
    const SlotInfo before = SlotInfo::fromJson(QJsonObject{{"used"_L1, 3},
                                                           {"limit"_L1, 3},
                                                           {"pack_cost_credits"_L1, 50},
                                                           {"price_step"_L1, 10},
                                                           {"max"_L1, 10}});
    auto* card = new SlotCard(Glyph::forumOutline, u"Chats"_s, before.afterPurchase(*bought), {}, main);
    EXPECT_EQ(card->countText(), u"3/5"_s);
    EXPECT_EQ(card->findChild<QLabel*>(u"slot-card-used"_s)->text(), u"3 of 5 used"_s);
    // After packs at 50 and 60 credits the next one costs 70, so the card shows the price that
    // follows the purchase, not the old one.
    EXPECT_EQ(card->findChild<QLabel*>(u"slot-card-hint"_s)->text(), u"Add 1 slot for 70 credits."_s);
    // The card is a child of the main screen; deleting it here takes it out of its parent before
    // the application is torn down.
    delete card;
}

}  // namespace
}  // namespace zt
