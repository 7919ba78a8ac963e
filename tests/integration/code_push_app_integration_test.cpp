// Code push in the whole application against the stand-in, in a real window, with a desktop host
// that records the window channel: a patch the stand-in announces is downloaded and checked in the
// background, its page waits while the moment is busy and opens at the next calm return to the
// front; "Later" closes it and it stays closed, also after a new start (which then runs on the
// patch); a newer patch's page restarts through the host's "relaunch"; a damaged patch is refused
// and never announced.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>

#include "core/app_update/app_version.h"
#include "core/code_push/code_push_controller.h"
#include "core/code_push/code_push_prompt.h"
#include "core/code_push/patchline_code_push_updater.h"
#include "core/desktop/fake_window_host.h"
#include "core/lifecycle/desktop_lifecycle.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "features/auth/presentation/bloc/auth_bloc.h"
#include "testing/fake_service/lifecycle_state.h"
#include "tests/integration/whole_app_fixture.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using zt::testing::spinUntil;

class CodePushAppTest : public zt::testing::WholeAppTest {
protected:
    void SetUp() override {
        WholeAppTest::SetUp();
        answeredFirstRunQuestionsEarlier();
    }

    // Starts the app signed in, in a shown and active window, and waits for the main screen.
    void startShown() {
        startApp();
        ASSERT_NE(app(), nullptr) << "the start failed";
        view().resize(1000, 760);
        view().show();
        QApplication::setActiveWindow(&view());
        ASSERT_TRUE(
            spinUntil([&] { return app()->authBloc().state().status == AuthStatus::authenticated; }, 10000));
    }

    // The page on screen, if any.
    CodePushPage* page() const {
        if (!app()) {
            return nullptr;
        }
        CodePushPage* found = app()->findChild<CodePushPage*>();
        return found && found->isVisible() ? found : nullptr;
    }
    // The root navigator's routes, bottom first (for failure messages).
    std::string routeNames() const {
        QStringList names;
        for (const Route* route : app()->navigator()->routes()) {
            names.append(route->name().isEmpty() ? QStringLiteral("(unnamed)") : route->name());
        }
        return names.join(u", ").toStdString();
    }
    bool routeOpen(const QString& name) const {
        for (const Route* route : app()->navigator()->routes()) {
            if (route->name() == name) {
                return true;
            }
        }
        return false;
    }

    // A return to the front, as the window reports it.
    void returnToFront() {
        auto* lifecycle = app()->findChild<DesktopLifecycle*>();
        ASSERT_NE(lifecycle, nullptr);
        Q_EMIT lifecycle->changed(AppLifecycleState::inactive);
        Q_EMIT lifecycle->changed(AppLifecycleState::resumed);
    }

    static void pause(int ms) {
        spinUntil([] { return false; }, ms);
    }
    QString shownRecord() const {
        return preferences_->getString(CodePushController::kShownKey).value_or(QString());
    }
    QStringList keptPatches() const {
        return QDir(dir_.filePath(u"support/code_push"_s)).entryList({u"*.patch"_s}, QDir::Files);
    }
    fake::CodePushState& patches() { return service_.state<fake::CodePushState>(); }

    zt::testing::FakeWindowHost host_;
};

TEST_F(CodePushAppTest, AnnouncedPatchWaitsForACalmMomentLaterIsKeptAndRestartRelaunches) {
    const qint64 first = patches().announce(u"*"_s, u"stable"_s).number;
    // The start's check waits at the stand-in until the moment is made busy.
    service_.script(u"GET"_s, u"/code-push/releases/<release>/<track>"_s, {fake::Step::hang(u"check"_s)});
    signInEarlier();
    startShown();
    ASSERT_TRUE(spinUntil([&] { return service_.heldCount(u"check"_s) == 1; }, 10000)) << "no check";

    // Busy: a page stands over the main screen.
    Navigator* navigator = app()->navigator();
    const int depth = navigator->depth();
    navigator->push(std::make_unique<PageRoute>(RouteSettings{u"busy"_s, {}},
                                                [navigator] { return new QWidget(navigator); }));
    ASSERT_TRUE(spinUntil([&] { return navigator->depth() == depth + 1; }));
    service_.release(u"check"_s);
    ASSERT_TRUE(spinUntil([&] { return keptPatches().size() == 1; }, 10000)) << "never downloaded";
    pause(500);
    EXPECT_EQ(page(), nullptr) << "the page interrupted a busy moment";
    EXPECT_TRUE(shownRecord().isEmpty());

    // Calm again, and back to the front: the page opens at once.
    navigator->pop();
    ASSERT_TRUE(spinUntil([&] { return navigator->depth() == depth; })) << routeNames();
    ASSERT_TRUE(spinUntil([&] { return app()->calmMoment(); }, 10000)) << "never calm: " << routeNames();
    returnToFront();
    ASSERT_TRUE(spinUntil([&] { return page() != nullptr; }, 5000)) << "no page at the calm moment";
    EXPECT_TRUE(routeOpen(u"code_push_update"_s));
    const QString release = AppVersion::current().versionHeader();
    EXPECT_EQ(shownRecord(), QString(release + u'#' + QString::number(first)));

    // Later: closed, and not back on the next return.
    page()->laterButton()->click();
    ASSERT_TRUE(spinUntil([&] { return page() == nullptr && !routeOpen(u"code_push_update"_s); }, 5000));
    returnToFront();
    pause(500);
    EXPECT_EQ(page(), nullptr);
    EXPECT_TRUE(host_.callsOf(u"relaunch"_s).empty());

    // A new start runs on the patch and says nothing about it; a newer one is announced, and its
    // page restarts through the host.
    stopApp();
    const qint64 second = patches().announce(u"*"_s, u"stable"_s).number;
    startShown();
    // Offered as soon as it is downloaded at a calm moment, else at the next calm return.
    ASSERT_TRUE(spinUntil([&] { return page() != nullptr || app()->calmMoment(); }, 10000))
        << "never calm: " << routeNames();
    if (!page()) {
        returnToFront();
    }
    ASSERT_TRUE(spinUntil([&] { return page() != nullptr; }, 20000)) << "the newer patch was not offered";
    EXPECT_EQ(shownRecord(), QString(release + u'#' + QString::number(second)));
    QPushButton* restart = page()->restartButton();
    ASSERT_NE(restart, nullptr);
    restart->click();
    ASSERT_TRUE(spinUntil([&] { return host_.callsOf(u"relaunch"_s).size() == 1; }, 5000)) << "no relaunch";
    EXPECT_FALSE(restart->isEnabled()) << "the host started the new copy: this one is on its way out";
    EXPECT_EQ(keptPatches().size(), 2);  // the running one and the one of the next start
}

TEST_F(CodePushAppTest, DamagedPatchIsRefusedAndNeverOffered) {
    patches().announce(u"*"_s, u"stable"_s, true);
    signInEarlier();
    startShown();
    ASSERT_TRUE(spinUntil([&] { return patches().downloads >= 1; }, 10000)) << "never downloaded";
    ASSERT_TRUE(spinUntil([&] { return app()->calmMoment(); }, 10000)) << "never calm: " << routeNames();
    returnToFront();
    pause(1000);
    EXPECT_EQ(page(), nullptr);
    EXPECT_TRUE(shownRecord().isEmpty());
    EXPECT_TRUE(keptPatches().isEmpty());
    EXPECT_TRUE(host_.callsOf(u"relaunch"_s).empty());
}

}  // namespace
}  // namespace zt
