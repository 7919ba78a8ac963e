// The terms overlay over a plain page: the sheet stands while a status is pending and the page is out
// of reach, an agreement the gate answers `failed` shows the failure line, the gate (not the sheet)
// dismisses it, Escape stops at it, the entrance on the fake clock and under reduced motion.

#include "features/profile/presentation/terms_sheet.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <deque>

#include "features/profile/data/terms_gate.h"
#include "l10n/localizations.h"
#include "libs/async/fake_clock.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

class QueueTermsApi : public TermsApi {
public:
    std::deque<TermsStatus> statuses;
    std::deque<TermsStatus> accepts;
    QCoro::Task<TermsStatus> status() override {
        TermsStatus next = statuses.front();
        statuses.pop_front();
        co_return next;
    }
    QCoro::Task<TermsStatus> accept(QString) override {
        TermsStatus next = accepts.front();
        accepts.pop_front();
        co_return next;
    }
};

class TermsSheetTest : public ::testing::Test {
protected:
    TermsSheetTest() {
        auto api = std::make_unique<QueueTermsApi>();
        api_ = api.get();
        gate_ = std::make_unique<TermsGate>(std::move(api), &clock_);
        new LocalizationScope(u"en", &window_);
        page_ = new QPushButton(u"page"_s);
        overlay_ = new TermsGateOverlay(*gate_, page_, {}, &window_, &clock_);
        window_.resize(480, 800);
        auto* layout = new QVBoxLayout(&window_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(overlay_);
        window_.show();
    }
    ~TermsSheetTest() override { TermsGateOverlay::setReducedMotion(false); }

    void require(const QString& version) {
        api_->statuses.push_back(TermsStatus{version, std::nullopt, true});
        testing::await(gate_->check(u"u1"_s));
    }

    async::FakeClock clock_;
    QueueTermsApi* api_;
    std::unique_ptr<TermsGate> gate_;
    QWidget window_;
    QPushButton* page_;
    TermsGateOverlay* overlay_;
};

TEST_F(TermsSheetTest, APendingStatusBlocksThePageUntilTheGateClearsIt) {
    EXPECT_EQ(overlay_->sheet(), nullptr);
    EXPECT_TRUE(page_->isEnabled());
    require(u"v2"_s);
    ASSERT_NE(overlay_->sheet(), nullptr);
    EXPECT_FALSE(page_->isEnabled());
    EXPECT_NE(window_.findChild<QWidget*>(u"terms_gate"_s), nullptr);

    // Escape does not close it.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(overlay_->sheet(), &escape);
    EXPECT_NE(overlay_->sheet(), nullptr);

    // Still required after agreeing: the failure line, the sheet stays.
    api_->accepts.push_back(TermsStatus{u"v2"_s, std::nullopt, true});
    overlay_->sheet()->agree();
    ASSERT_TRUE(testing::spinUntil([&] { return overlay_->sheet() && !overlay_->sheet()->isBusy(); }));
    EXPECT_TRUE(overlay_->sheet()->agreeFailed());
    EXPECT_TRUE(
        overlay_->sheet()->findChild<QLabel*>(u"terms_agree_failed"_s)->isVisibleTo(overlay_->sheet()));

    api_->accepts.push_back(TermsStatus{u"v2"_s, u"v2"_s, false});
    overlay_->sheet()->agree();
    ASSERT_TRUE(testing::spinUntil([&] { return overlay_->sheet() == nullptr; }));
    EXPECT_TRUE(page_->isEnabled());
}

TEST_F(TermsSheetTest, TheEntranceRunsOnTheClockAndReducedMotionStartsAtItsEnd) {
    require(u"v2"_s);
    EXPECT_DOUBLE_EQ(overlay_->barrierOpacity(), 0.0);
    clock_.advance(100);
    EXPECT_NEAR(overlay_->barrierOpacity(), 0.27, 0.02);
    EXPECT_GT(overlay_->slide(), 0.5);  // ease-out: more than half the way after 40 % of the time
    clock_.advance(200);
    EXPECT_DOUBLE_EQ(overlay_->barrierOpacity(), 0.54);
    EXPECT_DOUBLE_EQ(overlay_->slide(), 1.0);
    TermsSheet* sheet = overlay_->sheet();
    EXPECT_LE(sheet->width(), TermsSheet::kMaxWidth);
    EXPECT_LE(sheet->height(), int(800 * TermsSheet::kMaxHeightShare));
    EXPECT_EQ(sheet->geometry().bottom(), overlay_->height() - 1);

    gate_->signedOut();
    TermsGateOverlay::setReducedMotion(true);
    require(u"v3"_s);
    EXPECT_DOUBLE_EQ(overlay_->barrierOpacity(), 0.54);
    EXPECT_DOUBLE_EQ(overlay_->slide(), 1.0);
}

}  // namespace
}  // namespace zt
