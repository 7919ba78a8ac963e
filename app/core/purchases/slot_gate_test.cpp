// The slot gate and the purchase sheet against the stand-in's chat slots in a window: which reports
// open the sheet, the stepper's bounds and the stepped price sent as the expected cost, a changed
// price (reloaded at the maximum it closes; a failed reload keeps the old report), a refused purchase
// for want of credits (the paywall once, one retry, then the failure text), a shortfall seen before
// buying, and the partial text when fewer slots came than asked.

#include "core/purchases/slot_gate.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include "core/services/credits_service.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"
#include "core/theme/toolkit_theme.h"
#include "core/widgets/controls_test_support.h"
#include "core/widgets/repeat_stepper_button.h"
#include "core/widgets/rounded_panel.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/chats_state.h"
#include "testing/fake_service/cosmetics_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/service_bases.h"
#include "testing/fake_service/slots_state.h"
#include "testing/support/test_support.h"
#include "tests/integration/transport_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Step;

class SlotGateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        ASSERT_TRUE(dir_.isValid());
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(u"prefs.json"_s));
        http_ = std::make_unique<HttpService>(tokens_);
        credits_ =
            std::make_unique<CreditsService>(*http_, *prefs_, stub_.url(fake::base::credits).toString());
    }

    QString slotsUrl() const { return stub_.url(fake::base::chat + "/chats/slots"_L1).toString(); }
    // The chat service's contract for its slot calls, against the stand-in.
    SlotQuery load() {
        // A coroutine lambda reads its captured this from the closure object and not from its own
        // frame, so the SlotQuery must outlive the task it returned. The same holds for the
        // purchase and the paywall below.
        return [this]() -> QCoro::Task<SlotInfo> {
            const HttpResponse r = co_await http_->get(slotsUrl());
            // A status other than 200 becomes an exception, which the gate takes as leave to go on
            // and a reload in the sheet takes as a reason to keep its old report.
            if (r.statusCode != 200) {
                throw slotExceptionFor(r, u"load chat slots"_s);
            }
            co_return SlotInfo::fromJson(QJsonDocument::fromJson(r.body.toUtf8()).object());
        };
    }
    SlotPurchase buy() {
        return [this](int expectedCost, int packs) -> QCoro::Task<SlotPurchaseResult> {
            // The cost the sheet showed goes along with the number of packs, which lets the
            // service refuse a purchase at an outdated price.
            const HttpResponse r = co_await http_->post(slotsUrl(), slotPurchaseBody(expectedCost, packs));
            if (r.statusCode != 200 && r.statusCode != 201) {
                throw slotExceptionFor(r, u"add a chat slot"_s);
            }
            co_return SlotPurchaseResult::fromJson(QJsonDocument::fromJson(r.body.toUtf8()).object());
        };
    }
    SlotSheetServices services() {
        SlotSheetServices s;
        s.credits = credits_.get();
        s.paywall = [this](QWidget*, qint64 cost) -> QCoro::Task<bool> {
            // Each cost asked for is recorded, so a test can count the paywall's openings. The
            // answer is false unless the test sets it.
            paywallCosts_.append(cost);
            co_return paywallAnswer_;
        };
        return s;
    }
    void report(const QJsonObject& slots) { stub_.state<fake::ChatsState>().slots = slots; }
    // Null when nothing is on top or when the top content is something other than the purchase
    // sheet.
    SlotPurchaseSheet* sheet() { return qobject_cast<SlotPurchaseSheet*>(window_.topContent()); }
    // Starts the gate and waits for either the sheet or the gate's own answer; waiting for the
    // sheet alone would time out when a slot is free. Null means the gate decided without a sheet.
    // With a sheet, the balance is awaited too, so confirm starts from a known balance.
    SlotPurchaseSheet* openSheet() {
        gate_ = testing::start(ensureFreeSlot(window_.home(), chatSlotCopy(), load(), buy(), services()));
        EXPECT_TRUE(testing::spinUntil([&] { return sheet() != nullptr || gate_->done; }));
        SlotPurchaseSheet* s = sheet();
        if (s) {
            // The opening balance has come.
            EXPECT_TRUE(testing::spinUntil([&] { return s->balance().has_value(); }));
        }
        return s;
    }
    // Counts every purchase request of the test, refused ones included.
    int posts() { return int(stub_.log().requests(u"POST"_s, fake::base::chat + "/chats/slots"_L1).size()); }

    fake::FakeService stub_;
    QTemporaryDir dir_;
    testing::FakeIdTokenSource tokens_;
    std::unique_ptr<prefs::Preferences> prefs_;
    std::unique_ptr<HttpService> http_;
    std::unique_ptr<CreditsService> credits_;
    testing::ControlsWindow window_;
    std::shared_ptr<testing::Pending<bool>> gate_;
    QList<qint64> paywallCosts_;
    bool paywallAnswer_ = false;
};

TEST_F(SlotGateTest, TheReportDecidesWhetherTheSheetOpens) {
    // The answer column is read only when no sheet opens, so the first row can leave it empty.
    const struct {
        const char* what;
        int used, limit, max;
        bool sheet;
        std::optional<bool> answer;  // without a sheet
        QString said;
    } cases[] = {
        {"full, more to buy", 3, 3, 10, true, std::nullopt, {}},
        {"full at the maximum", 3, 3, 3, false, false, u"You're at the maximum of 3."_s},
        {"a slot free", 2, 3, 10, false, true, {}},
    };
    for (const auto& c : cases) {
        report({{"used"_L1, c.used}, {"limit"_L1, c.limit}, {"pack_cost_credits"_L1, 50}, {"max"_L1, c.max}});
        // The window keeps all its notices, so this mark separates those of the present row from
        // earlier ones.
        const qsizetype saidBefore = window_.said().size();
        SlotPurchaseSheet* s = openSheet();
        EXPECT_EQ(s != nullptr, c.sheet) << c.what;
        if (s) {
            // Cancelling gives the answer to check and also clears the window, so the next row
            // doesn't find this sheet still on top.
            QTest::mouseClick(s->cancelButton(), Qt::LeftButton);
            ASSERT_TRUE(testing::spinUntil([&] { return gate_->done; })) << c.what;
            EXPECT_FALSE(*gate_->value) << c.what << ": closed without a purchase";
        } else {
            ASSERT_TRUE(gate_->done) << c.what;
            EXPECT_EQ(*gate_->value, *c.answer) << c.what;
        }
        // Joining no notices gives an empty string, which equals the empty expectation; an
        // unexpected or doubled notice would fail here.
        EXPECT_EQ(window_.said().mid(saidBefore).join(u'|'), c.said) << c.what;
    }
    // The scripted 500 makes load throw, which takes the gate through its catch branch.
    stub_.script(u"GET"_s, fake::base::chat + "/chats/slots"_L1, {Step::status(500)});
    auto failing = testing::start(ensureFreeSlot(window_.home(), chatSlotCopy(), load(), buy(), services()));
    ASSERT_TRUE(testing::spinUntil([&] { return failing->done; }));
    EXPECT_TRUE(*failing->value) << "a report that cannot be read lets the caller go on";
    EXPECT_EQ(sheet(), nullptr);
}

TEST_F(SlotGateTest, TheStepperBuysSteppedPacksAtTheirExpectedCost) {
    report({{"used"_L1, 3},
            {"limit"_L1, 3},
            {"pack_size"_L1, 1},
            {"pack_cost_credits"_L1, 50},
            {"price_step"_L1, 10},
            {"max"_L1, 6}});
    SlotPurchaseSheet* s = openSheet();
    ASSERT_NE(s, nullptr);
    // Three slots are left between the limit of 3 and the maximum of 6, and each pack adds one.
    EXPECT_EQ(s->mostPacks(), 3) << "the packs that fit below the maximum";
    // isVisibleTo asks whether the row would show if the sheet did, so the check doesn't depend on
    // the window being on screen.
    EXPECT_TRUE(s->stepperRow()->isVisibleTo(s));
    EXPECT_FALSE(s->fewerButton()->isActive()) << "fewer at one pack";
    EXPECT_TRUE(s->moreButton()->isActive());
    s->more();
    s->more();
    EXPECT_EQ(s->packs(), 3);
    EXPECT_FALSE(s->moreButton()->isActive()) << "more at the most packs";
    // Calls more directly, past the inactive button, to show that the count itself stops at 3.
    s->more();
    EXPECT_EQ(s->packs(), 3);
    // Each further pack costs 10 more than the one before: 50 + 60 + 70 = 180.
    EXPECT_EQ(s->confirmButton()->text(), u"Add 3 slots · 180 credits"_s);
    EXPECT_EQ(s->findChild<QLabel*>(u"slots-sheet-after"_s)->text(), u"6"_s);
    EXPECT_EQ(s->findChild<QLabel*>(u"slots-sheet-body"_s)->text(),
              u"You can create 3 chats and you've used 3. Adding 3 slots makes it 6."_s);

    // The reply is held back so that the busy state can be looked at; otherwise the purchase could
    // finish before the checks run.
    stub_.script(u"POST"_s, fake::base::chat + "/chats/slots"_L1, {Step::hang(u"buy"_s)});
    s->confirm();
    ASSERT_TRUE(testing::spinUntil([&] { return stub_.heldCount(u"buy"_s) == 1; }));
    EXPECT_TRUE(s->busy());
    EXPECT_FALSE(s->fewerButton()->isActive()) << "the stepper is off while busy";
    EXPECT_FALSE(s->cancelButton()->isEnabled());
    stub_.release(u"buy"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return gate_->done; }));
    EXPECT_TRUE(*gate_->value);
    const auto sent = stub_.log().requests(u"POST"_s, fake::base::chat + "/chats/slots"_L1);
    ASSERT_EQ(sent.size(), 1u);
    // The expected cost is the stepped total for all three packs, not the price of one.
    EXPECT_EQ(*sent[0].jsonObject(), (QJsonObject{{"packs"_L1, 3}, {"expected_cost"_L1, 180}}));
    EXPECT_EQ(window_.said().last(), u"Done! You can now create up to 6 chats."_s);
    // Polled, because the new balance may arrive after the gate has already answered.
    EXPECT_TRUE(testing::spinUntil([&] { return credits_->balance() == 500; }))
        << "the balance was fetched again after the purchase";
}

TEST_F(SlotGateTest, TheSheetWearsTheThemesTertiaryAccent) {
    QFile file(QStringLiteral(ZT_THEMES_DIR) + u"/zantux.json"_s);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::shared_ptr<const ToolkitTheme> theme =
        ThemeEngine::build(ThemeSpec::fromJson(QJsonDocument::fromJson(file.readAll()).object()));
    // If the two colours were equal, a sheet painted with the secondary one would pass the checks
    // below.
    ASSERT_NE(theme->scheme.tertiary, theme->scheme.secondary) << "the theme tells the two apart";
    ThemeScope::install(window_.window(), theme);
    report({{"used"_L1, 3}, {"limit"_L1, 3}, {"pack_cost_credits"_L1, 20}, {"max"_L1, 6}});
    SlotPurchaseSheet* s = openSheet();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->confirmButton()->palette().color(QPalette::Button), theme->scheme.tertiary);
    EXPECT_EQ(s->confirmButton()->palette().color(QPalette::ButtonText), theme->scheme.onTertiary);
    const auto* panel = s->findChild<RoundedPanel*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->fill(), theme->scheme.surfaceContainerHighest);
    QTest::mouseClick(s->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(testing::spinUntil([&] { return gate_->done; }));
    ThemeScope::install(window_.window(), nullptr);
}

TEST_F(SlotGateTest, OnePackLeftHidesTheStepperAndCountsWhatFits) {
    // Only 20 - 18 = 2 slots fit while a pack holds 5. The partly used pack still counts as one,
    // adds 2 slots and costs the full 40.
    report({{"used"_L1, 18},
            {"limit"_L1, 18},
            {"pack_size"_L1, 5},
            {"pack_cost_credits"_L1, 40},
            {"max"_L1, 20}});
    SlotPurchaseSheet* s = openSheet();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->mostPacks(), 1);
    // With a single pack there is no number to choose.
    EXPECT_FALSE(s->stepperRow()->isVisibleTo(s));
    EXPECT_EQ(s->findChild<QLabel*>(u"slots-sheet-now"_s)->text(), u"18"_s);
    EXPECT_EQ(s->findChild<QLabel*>(u"slots-sheet-after"_s)->text(), u"20"_s);
    EXPECT_EQ(s->confirmButton()->text(), u"Add 2 slots · 40 credits"_s);
    s->confirm();
    ASSERT_TRUE(testing::spinUntil([&] { return gate_->done; }));
    // The pack brought 2 slots and not its nominal 5, yet this isn't treated as a shortfall.
    EXPECT_TRUE(*gate_->value);
    EXPECT_EQ(window_.said().last(), u"Done! You can now create up to 20 chats."_s)
        << "one pack never shows the partial text";
}

TEST_F(SlotGateTest, AChangedPriceReloadsTheReport) {
    // Reported again before the second round, because the first one lowers the maximum to 3.
    const QJsonObject full{{"used"_L1, 3}, {"limit"_L1, 3}, {"pack_cost_credits"_L1, 50}, {"max"_L1, 10}};
    // Reloaded at its maximum: the sheet closes with the maximum notice.
    report(full);
    SlotPurchaseSheet* s = openSheet();
    ASSERT_NE(s, nullptr);
    // The change is applied when the purchase arrives, after the sheet has read its report, so the
    // sheet confirms with outdated data.
    stub_.state<fake::SlotsState>().changeBeforeBuy[u"chats"_s] = {{"max"_L1, 3}};
    s->confirm();
    ASSERT_TRUE(testing::spinUntil([&] { return gate_->done; }));
    // The reloaded report has used, limit and maximum all at 3, so nothing can be sold and the
    // gate answers no.
    EXPECT_FALSE(*gate_->value);
    EXPECT_EQ(window_.said().last(), u"You're at the maximum of 3."_s);

    // A new price: the sheet stays with it and buys at it on the next confirm.
    report(full);
    s = openSheet();
    ASSERT_NE(s, nullptr);
    stub_.state<fake::SlotsState>().changeBeforeBuy[u"chats"_s] = {{"pack_cost_credits"_L1, 70}};
    s->confirm();
    // The size is tested before last(), which must not be called on an empty list. The previous
    // notice was the one about the maximum, so this text can only come from the present round.
    ASSERT_TRUE(testing::spinUntil([&] {
        return !s->busy() && window_.said().size() > 0 &&
               window_.said().last() == u"The price changed. Check it and try again."_s;
    }));
    EXPECT_EQ(s->report().packCost, 70);
    EXPECT_EQ(s->confirmButton()->text(), u"Add 1 slot · 70 credits"_s);

    // A reload that fails keeps the old report and still tells the price changed.
    stub_.state<fake::SlotsState>().changeBeforeBuy[u"chats"_s] = {{"pack_cost_credits"_L1, 90}};
    // The sheet is already open and has its report, so the scripted failure meets the reload that
    // follows the refused purchase.
    stub_.script(u"GET"_s, fake::base::chat + "/chats/slots"_L1, {Step::status(500)});
    const size_t loads = stub_.log().requests(u"GET"_s, fake::base::chat + "/chats/slots"_L1).size();
    s->confirm();
    // The expected notice is the same as in the round before and can't show that this one is over.
    // Instead the wait needs the change used up, the sheet idle and exactly one more report
    // request.
    ASSERT_TRUE(testing::spinUntil([&] {
        return stub_.state<fake::SlotsState>().changeBeforeBuy.empty() && !s->busy() &&
               stub_.log().requests(u"GET"_s, fake::base::chat + "/chats/slots"_L1).size() == loads + 1;
    }));
    EXPECT_EQ(window_.said().last(), u"The price changed. Check it and try again."_s);
    // The service now asks 90 while the sheet still holds the 70 from its last good reload.
    EXPECT_EQ(s->report().packCost, 70) << "the failed reload kept the old report";
    EXPECT_EQ(sheet(), s) << "still open";
    QTest::mouseClick(s->cancelButton(), Qt::LeftButton);
    // The gate has to end inside the test, since its callbacks use members of the fixture.
    ASSERT_TRUE(testing::spinUntil([&] { return gate_->done; }));
}

TEST_F(SlotGateTest, RefusedForCreditsThePaywallOpensOnceAndOneRetryFollows) {
    report({{"used"_L1, 3}, {"limit"_L1, 3}, {"pack_cost_credits"_L1, 50}, {"max"_L1, 10}});
    // Only the chat side is out of credits. The balance the sheet sees still covers the 50, so the
    // refusal comes from the purchase and not from the check made before it.
    stub_.state<fake::ChatsState>().credits = 0;  // the chat interface refuses with 402
    paywallAnswer_ = true;
    SlotPurchaseSheet* s = openSheet();
    ASSERT_NE(s, nullptr);
    s->confirm();
    // The first post is refused, the paywall answers true and the second post is the retry. The
    // request count reaches 2 before the sheet has dealt with the second refusal, so the wait also
    // needs it to be idle.
    ASSERT_TRUE(testing::spinUntil([&] { return posts() == 2 && !s->busy(); }));
    // The second refusal leads to the failure text and not to another paywall.
    EXPECT_EQ(paywallCosts_, QList<qint64>{50});
    EXPECT_EQ(window_.said().last(), u"Couldn't add slots. Please try again."_s);
    EXPECT_EQ(sheet(), s) << "the sheet stays open";

    // A balance below the cost asks the paywall before anything is bought.
    stub_.state<fake::CosmeticsState>().startingBalance = 10;
    paywallAnswer_ = false;
    s->confirm();
    ASSERT_TRUE(testing::spinUntil([&] { return paywallCosts_.size() == 2; }));
    // A purchase that must not happen gives nothing to wait for, so a stray request gets a little
    // time to show up before the count.
    testing::settleFor(50);
    EXPECT_EQ(posts(), 2) << "a paywall answering false buys nothing";
    QTest::mouseClick(s->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(testing::spinUntil([&] { return gate_->done; }));
    EXPECT_FALSE(*gate_->value);
}

// Calls the offer directly and not through the gate, which would reduce the result to yes or no.
TEST_F(SlotGateTest, FewerSlotsThanAskedShowThePartialText) {
    const SlotInfo info = SlotInfo::fromJson(
        {{"used"_L1, 3}, {"limit"_L1, 3}, {"pack_size"_L1, 2}, {"pack_cost_credits"_L1, 10}, {"max"_L1, 20}});
    // Ignores its arguments and reports 2 slots added whatever was asked, which forces the
    // shortfall.
    SlotPurchase shortBuy = [](int, int) -> QCoro::Task<SlotPurchaseResult> {
        SlotPurchaseResult result{5, 2, 30, 470, std::nullopt};
        co_return result;
    };
    auto offer =
        testing::start(offerSlotPurchase(window_.home(), chatSlotCopy(), info, load(), shortBuy, services()));
    ASSERT_TRUE(testing::spinUntil([&] { return sheet() != nullptr; }));
    // Two steps go from one pack to three. At 2 slots each that asks for 6, well within the 17
    // left below the maximum.
    sheet()->more();
    sheet()->more();
    sheet()->confirm();
    ASSERT_TRUE(testing::spinUntil([&] { return offer->done; }));
    ASSERT_TRUE(offer->value->has_value());
    // The purchase callback never mentions 6, so the sheet must have filled in the requested
    // count; the offer compares it with the 2 added to choose the partial text.
    EXPECT_EQ((*offer->value)->requested, 6);
    EXPECT_EQ(window_.said().last(), u"Added 2 of 6 slots. Nothing was charged for the rest."_s);
}

}  // namespace
}  // namespace zt
