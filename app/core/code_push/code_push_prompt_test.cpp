// The code-push prompt over a fake updater and a fake clock: no page until the moment is calm, then
// within 15 s; "Later" closes it for good (also after a restart); the note in the page's language,
// else the English one, else the standard body; a failed restart enables the button again; the
// process restarter over the window channel.

#include "core/code_push/code_push_prompt.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include "core/code_push/code_push_controller.h"
#include "core/desktop/fake_window_host.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "l10n/localizations.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// An updater with fixed answers: patch 1 is running, patch 2 is downloaded and waits for a
// restart. The controller therefore has patch 2 to announce as soon as it has asked.
class ReadyPatch final : public CodePushUpdater {
public:
    bool isAvailable() const override { return true; }
    QCoro::Task<CodePushStatus> checkForUpdate(QString) override {
        co_return CodePushStatus::restartRequired;
    }
    QCoro::Task<void> update(QString) override { co_return; }
    QCoro::Task<std::optional<qint64>> currentPatch() override { co_return 1; }
    QCoro::Task<std::optional<qint64>> nextPatch() override { co_return 2; }
};

// Counts the call and then stays suspended until the test completes `answer`, so a test can look
// at the page in the middle of a restart.
class ScriptedRestarter final : public AppRestarter {
public:
    QCoro::Task<bool> restart() override {
        ++calls;
        const async::SharedResult<bool> wait = answer.result();
        const bool started = co_await wait;
        co_return started;
    }
    int calls = 0;
    async::Completer<bool> answer;
};

class CodePushPromptTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // Controllers made later in the same test read this same file, which is what lets a second
        // makePrompt() stand for the next launch.
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(u"prefs.json"_s));
        new LocalizationScope(u"en", &navigator_);
        navigator_.resize(480, 800);
        navigator_.show();
    }

    // Replaces the controller. A prompt holds a reference to it, so tests that call this again
    // reset the prompt first.
    void makeController() {
        controller_ = std::make_unique<CodePushController>(
            []() -> QCoro::Task<std::optional<QStringList>> { co_return QStringList{}; }, *prefs_,
            u"1.18.0+30"_s, std::make_unique<ReadyPatch>(), &clock_);
    }

    // Builds controller and prompt and starts them in that order. The tests look for the page
    // right after this returns, without running the event loop. The lookup records the patch
    // number it was asked for and falls back to English by hand.
    void makePrompt() {
        makeController();
        prompt_ = std::make_unique<CodePushPrompt>(
            *controller_, [this] { return &navigator_; }, [this] { return calm_; },
            [this](qint64 patch, QString language) -> std::optional<QString> {
                askedPatch_ = patch;
                if (notes_.contains(language)) {
                    return notes_.value(language);
                }
                if (notes_.contains(u"en"_s)) {
                    return notes_.value(u"en"_s);
                }
                return std::nullopt;
            },
            restarter_, 15'000, &clock_);
        controller_->started();
        prompt_->start();
    }

    // Null unless the top route is the code-push page, so it serves both as access to the page and
    // as the test that one is open.
    CodePushPage* page() const {
        Route* top = navigator_.top();
        return top && top->name() == u"code_push_update"_s ? qobject_cast<CodePushPage*>(top->content())
                                                           : nullptr;
    }

    // Members are destroyed from the bottom up: the prompt goes before the controller it refers
    // to, and the controller before the clock and preferences it was given.
    QTemporaryDir dir_;
    std::unique_ptr<prefs::Preferences> prefs_;
    async::FakeClock clock_;
    Navigator navigator_;
    std::unique_ptr<CodePushController> controller_;
    std::unique_ptr<CodePushPrompt> prompt_;
    std::shared_ptr<ScriptedRestarter> restarter_ = std::make_shared<ScriptedRestarter>();
    QHash<QString, QString> notes_;
    std::optional<qint64> askedPatch_;
    bool calm_ = true;
};

TEST_F(CodePushPromptTest, WaitsForACalmMomentThenShowsWithinFifteenSeconds) {
    calm_ = false;  // a chat is open
    makePrompt();
    EXPECT_FALSE(page());
    EXPECT_TRUE(prompt_->retrying());
    // The first tick still finds an open chat, so this also shows that the timer repeats; the
    // second tick, at 30 s, opens the page.
    clock_.advance(15'000);
    EXPECT_FALSE(page());
    calm_ = true;
    clock_.advance(15'000);
    ASSERT_TRUE(page());
    EXPECT_FALSE(prompt_->retrying());
    EXPECT_TRUE(prompt_->showing());
    // Recorded before the page went up.
    EXPECT_EQ(prefs_->getString(CodePushController::kShownKey), u"1.18.0+30#2"_s);
    prompt_->maybeShow();  // a return to the front while it is open opens no second page
    // The navigator starts without routes, so a depth of 1 is the page alone and 0 means that it
    // is closed.
    EXPECT_EQ(navigator_.depth(), 1);
}

TEST_F(CodePushPromptTest, LaterClosesThePageForThatPatchAlsoAfterARestart) {
    makePrompt();
    ASSERT_TRUE(page());
    page()->laterButton()->click();
    ASSERT_TRUE(testing::spinUntil([this] { return navigator_.depth() == 0; }));
    // The flag falls only when the coroutine waiting for the route's result has gone on, so this
    // checks more than the closed route.
    EXPECT_FALSE(prompt_->showing());
    prompt_->maybeShow();
    EXPECT_EQ(navigator_.depth(), 0);

    prompt_.reset();
    makePrompt();  // the next launch on the same release
    // The file still holds "1.18.0+30#2" from the first page, so the new controller offers
    // nothing: no page opens and no retry starts.
    EXPECT_EQ(navigator_.depth(), 0);
    EXPECT_FALSE(prompt_->retrying());
}

TEST_F(CodePushPromptTest, TheBodyIsTheNoteOfThePageLanguageElseEnglishElseStandard) {
    struct Case {
        const char* name;
        QHash<QString, QString> notes;
        QString body;
    };
    // The "&" in the first note checks that the accessible name is the plain text and not the
    // escaped HTML. The second case has a note, but neither in the page's language nor in English.
    const Case cases[] = {
        {"English note", {{u"en"_s, u"Faster start & more"_s}}, u"Faster start & more"_s},
        {"only another language",
         {{u"fr"_s, u"Plus rapide"_s}},
         u"We fixed a few things. Restart to finish updating."_s},
        {"no note", {}, u"We fixed a few things. Restart to finish updating."_s},
    };
    for (const Case& c : cases) {
        notes_ = c.notes;
        // Each case announces the same patch 2; with the record of the case before, no page would
        // open.
        prefs_->remove(CodePushController::kShownKey);
        makePrompt();
        ASSERT_TRUE(page()) << c.name;
        EXPECT_EQ(page()->body()->accessibleName(), c.body) << c.name;
        EXPECT_EQ(askedPatch_, 2) << c.name;
        // The route has to go as well, since resetting the prompt does not close the page and the
        // next case would find the old one on top.
        navigator_.removeRoute(navigator_.top());
        prompt_.reset();
    }
}

TEST_F(CodePushPromptTest, AFailedRestartEnablesTheButtonAgain) {
    makePrompt();
    ASSERT_TRUE(page());
    QPushButton* restart = page()->restartButton();
    restart->click();
    EXPECT_FALSE(restart->isEnabled());
    page()->restart();  // pressed again while restarting: one restart
    EXPECT_EQ(restarter_->calls, 1);
    // The waiting coroutine goes on inside complete(), so the button can be checked at once,
    // without spinning the event loop.
    restarter_->answer.complete(false);
    EXPECT_TRUE(restart->isEnabled());
    EXPECT_FALSE(page()->restarting());
}

// Runs the real restarter against a fake window host. Kind 0 leaves the host's default answer in
// place; an error and a missing handler both have to come back as plain false, not as an
// exception.
TEST(ProcessRestarterTest, AnswersOfTheHost) {
    struct Case {
        const char* name;
        int kind;  // 0 started, 1 declined, 2 failed, 3 not handled
        bool expected;
    };
    const Case cases[] = {
        {"started", 0, true}, {"declined", 1, false}, {"failed", 2, false}, {"not handled", 3, false}};
    for (const Case& c : cases) {
        testing::FakeWindowHost host;
        if (c.kind == 1) {
            host.answers[u"relaunch"_s] = {false, {}};
        } else if (c.kind == 2) {
            host.refuse(u"relaunch"_s);
        } else if (c.kind == 3) {
            host.answers.erase(u"relaunch"_s);
        }
        ProcessRestarter restarter;
        EXPECT_EQ(testing::await(restarter.restart()), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace zt
