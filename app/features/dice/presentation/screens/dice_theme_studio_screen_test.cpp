// The dice studio in a window against the stand-in's dice and credits: every way out answers the
// catalogue and the selection; a failed load, then a job that succeeds, shows the content; outcomes
// wait while a sheet lies on top and are shown once it closes (a new theme selected, a repainted one
// not); hiding the selected theme leaves no selection; the top-up retry follows only a generate job
// that ran short of credits, once, without the consent question or the balance check, and never an
// upload or a repaint; and the ready-made sets (owned and present, owned but hidden, already bought,
// a purchase that spent nothing, a second tap while buying); the tiles follow the user's text scale.

#include "features/dice/presentation/screens/dice_theme_studio_screen.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <algorithm>

#include "core/layout/text_scale.h"
#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"
#include "core/theme/theme_spec.h"
#include "core/widgets/controls_test_support.h"
#include "core/widgets/painted_list.h"
#include "features/dice/presentation/dice_stand_in_test.h"
#include "features/dice/presentation/screens/dice_studio_rows.h"
#include "libs/async/detach.h"
#include "testing/support/test_support.h"
#include "tests/integration/transport_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Step;

QJsonObject ownTheme(const QString& id, const QString& name, const QString& origin = u"generated"_s) {
    return {{"id"_L1, id},
            {"name"_L1, name},
            {"body"_L1, u"#336699"_s},
            {"custom"_L1, true},
            {"origin"_L1, origin},
            {"prompt"_L1, u"deep ocean"_s},
            {"art_status"_L1, u"ready"_s}};
}

// Drives the page through its real route, with the dialogs and gates of DiceStudioServices
// replaced by lambdas that count or record their calls. A test changes state() or scripts the stub
// first, then opens the studio, acts on it and reads the result from the page, the request log or
// the recorded costs.
class DiceStudioTest : public testing::DiceStandInTest {
protected:
    // The base set-up comes first because it provides the state changed here. Moss is added before
    // a studio opens, so the first load already lists one own theme besides the built-in ones.
    void SetUp() override {
        DiceStandInTest::SetUp();
        state().pendingFetches = 0;
        state().custom.append(ownTheme(u"custom:moss"_s, u"Moss"_s));
    }

    // Builds a fresh set of services on each call. The pointers are borrowed from the fixture and
    // two lambdas capture it, so a studio must not outlive the test. discovery keeps its null
    // default.
    DiceStudioServices services() {
        DiceStudioServices s;
        s.dice = dice_.get();
        s.purchases = purchases_.get();
        s.credits = credits_.get();
        // Shows no dialog and adds no credits: it records the cost asked for and returns
        // paywallAnswer_ at once. With true the page takes it that the user topped up, which is
        // what allows a retry.
        s.insufficientCredits = [this](QWidget*, qint64 cost) -> QCoro::Task<bool> {
            paywall_.append(cost);
            co_return paywallAnswer_;
        };
        // Agrees without asking and counts the question, so a test can prove that a retry did not
        // ask again.
        s.aiConsent = [this](QWidget*) -> QCoro::Task<bool> {
            ++consents_;
            co_return true;
        };
        s.aiOn = [] { return true; };
        // Stands in for the file dialog with an opaque 80 × 40 picture, well inside the 1600
        // limit. QBuffer writes straight into `bytes`, so the PNG is complete when it is returned
        // although the buffer is still open.
        s.pickImage = [](QWidget*) -> QCoro::Task<std::optional<QByteArray>> {
            QImage image(80, 40, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            co_return bytes;
        };
        s.atlases = testing::noDiceAtlases();
        return s;
    }
    // Starts the page's coroutine, waits for its route to appear and then for the first load to
    // end, whether it succeeded or failed. The pending answer goes into studio_, replacing the
    // previous one, so an earlier studio should be finished before this is called again.
    DiceThemeStudioScreen* open(const QString& selected = {}) {
        studio_ = testing::start(DiceThemeStudioScreen::open(window_.home(), selected, services()));
        EXPECT_TRUE(testing::spinUntil([&] { return screen() != nullptr; }));
        DiceThemeStudioScreen* s = screen();
        // The check is an EXPECT because ASSERT cannot be used in a function that returns a value.
        // Callers get null when the page never appeared and must test for it before going on.
        if (s) {
            EXPECT_TRUE(testing::spinUntil([&] { return !s->loading(); }));
        }
        return s;
    }
    // Looks through the whole route stack and not just its top, so the page is also found under a
    // sheet. The first match wins, which is why tests close one studio before they open the next.
    DiceThemeStudioScreen* screen() {
        for (Route* route : window_.navigator()->routes()) {
            if (auto* s = qobject_cast<DiceThemeStudioScreen*>(route->content())) {
                return s;
            }
        }
        return nullptr;
    }
    QString topName() { return window_.navigator()->top()->name(); }
    // Returns a copy of the tile as it stands now, or none when the theme has no tile. Ask again
    // after a change, since an earlier copy keeps its old label and flags.
    std::optional<DiceStudioCell> tile(DiceThemeStudioScreen* s, const QString& id) {
        return s->cell(u"dice-tile-"_s + id);
    }
    // Finds a theme by id among built-in and own themes alike. An unknown id fails the test but
    // still returns an empty theme, so the run continues to the caller's next check.
    DiceThemeSpec themeOf(DiceThemeStudioScreen* s, const QString& id) {
        for (const DiceThemeSpec& t : s->catalog().all()) {
            if (t.id == id) {
                return t;
            }
        }
        ADD_FAILURE() << "no theme " << id.toStdString();
        return {};
    }
    // Lets the running job finish on the fake clock.
    void finishJob() {
        // Each round first waits, in real time, until the job has ended or has set a timer; only
        // then is the fake clock moved on by one polling interval. Advancing earlier could run
        // ahead of a reply that has yet to schedule the next poll. The 60 rounds keep a stuck job
        // from looping for ever.
        for (int round = 0; round < 60 && purchases_->busy(); ++round) {
            testing::spinUntil([&] { return !purchases_->busy() || clock_.msUntilNextTimer().has_value(); });
            clock_.advance(DiceThemePurchaseController::kPollEveryMs);
        }
        // A failed ASSERT here leaves only this helper, so the calling test runs on with the job
        // still busy.
        ASSERT_TRUE(testing::spinUntil([&] { return !purchases_->busy(); }));
    }
    qsizetype count(const QString& method, const QString& path) {
        return qsizetype(stub_.log().requests(method, path).size());
    }
    // Reading the balance is the mark of the credit check, so an unchanged count shows that the
    // check was skipped.
    qsizetype balanceReads() { return count(u"GET"_s, fake::base::credits + "/balance"_L1); }

    testing::ControlsWindow window_;
    // The answer has two layers: `value` is there once the coroutine has ended, and what it holds
    // is itself optional, empty when the page was removed without answering.
    std::shared_ptr<testing::Pending<std::optional<DiceStudioResult>>> studio_;
    // The costs passed to the insufficient-credits dialog, in order; the size tells how often it
    // was offered.
    QList<qint64> paywall_;
    bool paywallAnswer_ = true;
    int consents_ = 0;
};

TEST_F(DiceStudioTest, EveryWayOutAnswersTheCatalogueAndSelection) {
    DiceThemeStudioScreen* s = open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->view(), DiceThemeStudioScreen::View::content);
    ASSERT_TRUE(tile(s, u"classic-ivory"_s));
    EXPECT_TRUE(tile(s, u"classic-ivory"_s)->selected) << "classic-ivory shows as chosen";
    EXPECT_EQ(tile(s, u"custom:moss"_s)->label, u"Painted"_s);
    EXPECT_EQ(tile(s, u"ruby"_s)->label, u"Starter"_s);
    EXPECT_TRUE(s->cell(u"dice-add"_s));
    EXPECT_FALSE(s->setCells().isEmpty());
    // Copied before closing, because the reference returned by catalog() belongs to the page and
    // must not be used once the page is gone.
    const DiceThemeCatalog loaded = s->catalog();
    s->close();
    ASSERT_TRUE(testing::spinUntil([&] { return studio_->done; }));
    ASSERT_TRUE(studio_->value->has_value());
    // Nothing was picked, so the answer is empty even though classic-ivory was drawn as chosen.
    // The fallback belongs to effectiveSelectedId() and does not leak into the result.
    EXPECT_EQ((*studio_->value)->selectedId, QString());
    EXPECT_EQ((*studio_->value)->catalog, loaded);

    // A plain pop (Escape, the mouse's back button) answers the same way.
    s = open(u"ruby"_s);
    ASSERT_NE(s, nullptr);
    // The page was opened with ruby, so getting Moss back shows that the answer is the selection
    // at closing time and not the one passed in.
    s->select(u"custom:moss"_s);
    window_.navigator()->pop();
    ASSERT_TRUE(testing::spinUntil([&] { return studio_->done; }));
    ASSERT_TRUE(studio_->value->has_value());
    EXPECT_EQ((*studio_->value)->selectedId, u"custom:moss"_s);
}

TEST_F(DiceStudioTest, TilesAreRowsOfTheListThatATapOpens) {
    window_.window()->resize(1300, 900);
    DiceThemeStudioScreen* s = open();
    ASSERT_NE(s, nullptr);
    PaintedList* list = s->list();
    // Counts the grid rows of dice and sets together and passes over rows of other kinds, such as
    // headings.
    const auto gridRows = [&] {
        int n = 0;
        for (qsizetype i = 0; i < list->model()->size(); ++i) {
            n += list->model()->at(i).kind == DiceStudioGridRow::kKind ? 1 : 0;
        }
        return n;
    };
    // 10 built-in, 1 own and the add tile; 3 sets: 8 a row at 1300 px, 5 a row at 600.
    ASSERT_EQ(s->diceCells().size(), 12);
    // Twelve dice tiles at 8 a row fill 8 + 4, two rows, and the three sets fit in one. At 5 a row
    // the dice need 5 + 5 + 2, three rows, while the sets still need one.
    EXPECT_EQ(gridRows(), 2 + 1);
    window_.window()->resize(600, 900);
    // The rows are regrouped through the event loop after the resize, so the new count is waited
    // for.
    ASSERT_TRUE(testing::spinUntil([&] { return gridRows() == 3 + 1; }));

    const struct {
        QString key;
        QString route;
    } taps[] = {{u"dice-tile-ruby"_s, u"dice-die"_s},
                {u"dice-add"_s, u"dice-add"_s},
                {u"dice-set-reef"_s, u"dice-set"_s}};
    for (const auto& tap : taps) {
        // Asking for the centre also scrolls the tile's row into view, so the point is fetched
        // right before the click and is only good for the list's viewport at that scroll position.
        const std::optional<QPoint> at = s->cellCentre(tap.key);
        ASSERT_TRUE(at) << tap.key.toStdString();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, *at);
        ASSERT_TRUE(testing::spinUntil([&] { return topName() == tap.route; })) << tap.key.toStdString();
        window_.navigator()->pop();
        // The next tap waits until the studio is on top again; otherwise it could come while the
        // sheet is still closing.
        ASSERT_TRUE(testing::spinUntil([&] { return topName() == u"dice_studio"_s; }));
    }
}

// Below the content the list shows the page's own colour.
TEST_F(DiceStudioTest, TheContentStandsOnThePage) {
    // Tall enough for the rows to end above the bottom of the list, so that the sampled point lies
    // on empty space.
    window_.window()->resize(1300, 1400);
    DiceThemeStudioScreen* s = open();
    ASSERT_NE(s, nullptr);
    QApplication::processEvents();
    const QImage shot = s->grab().toImage();
    QWidget* list = s->list();
    // Taken in the middle, 20 px above the list's lower edge, and mapped to the page because the
    // picture is of the page, not of the list.
    const QPoint under = list->mapTo(s, QPoint(list->width() / 2, list->height() - 20));
    ASSERT_TRUE(s->autoFillBackground());
    EXPECT_EQ(shot.pixelColor(under).name(), s->palette().color(QPalette::Window).name());
}

TEST_F(DiceStudioTest, TilesAreReachedByTheKeyboardAndNamedForAssistiveTechnology) {
    window_.window()->resize(1300, 900);
    DiceThemeStudioScreen* s = open();
    ASSERT_NE(s, nullptr);
    PaintedList* list = s->list();
    // Lays the rows out now instead of waiting for the event loop, as the accessibility tree is
    // read straight afterwards.
    list->layoutNow();
    // Every tile is a button named as the tiles say; the chosen theme is selected.
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(list);
    ASSERT_TRUE(root);
    QHash<QString, QAccessibleInterface*> tiles;
    QStringList texts;
    // The tree has two levels: the list's children are rows, and a row's children are its tiles.
    // Rows with a name of their own, such as the heading of the sets, are collected in `texts`.
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* row = root->child(i);
        if (!row->text(QAccessible::Name).isEmpty())
            texts.append(row->text(QAccessible::Name));
        for (int j = 0; j < row->childCount(); ++j) {
            EXPECT_EQ(row->child(j)->role(), QAccessible::Button);
            tiles.insert(row->child(j)->text(QAccessible::Name), row->child(j));
        }
    }
    const QString ivory = themeOf(s, u"classic-ivory"_s).name;
    ASSERT_TRUE(tiles.contains(ivory));
    EXPECT_TRUE(tiles.value(ivory)->state().selected);
    EXPECT_FALSE(tiles.value(themeOf(s, u"ruby"_s).name)->state().selected);
    ASSERT_TRUE(tiles.contains(u"Add dice"_s)) << "the add tile reads its title";
    const auto set = std::find_if(s->setCells().begin(), s->setCells().end(),
                                  [](const DiceStudioCell& c) { return c.key == u"dice-set-reef"_s; });
    ASSERT_NE(set, s->setCells().end());
    EXPECT_TRUE(tiles.contains(set->name + u", "_s + set->label)) << "a set reads its name and its label";
    // Either wording is accepted, since whether the sets count as new is not what this test is
    // about.
    EXPECT_TRUE(texts.contains(u"Ready-made sets"_s) || texts.contains(u"Ready-made sets, New"_s));

    // The keyboard walks the tiles and Enter opens the one it is on, as a tap does.
    list->activateWindow();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    ASSERT_GE(list->currentPart(), 1) << "the first tile of the first row";
    // Looks the current part up afresh each time, because the arrow keys change both the row and
    // the tile in it. It gives an empty name when the keyboard is on no tile.
    const auto onNow = [&] {
        for (const AccessiblePart& p : list->partsOf(list->currentIndex()))
            if (p.part == list->currentPart())
                return p.name;
        return QString();
    };
    EXPECT_EQ(onNow(), s->diceCells().first().name);
    // There are only 12 dice tiles, so 40 steps are plenty. The limit turns a keyboard that gets
    // stuck into a failed check below instead of an endless loop.
    for (int step = 0; step < 40 && onNow() != u"Add dice"_s; ++step)
        QTest::keyClick(list, Qt::Key_Right);
    ASSERT_EQ(onNow(), u"Add dice"_s);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(testing::spinUntil([&] { return topName() == u"dice-add"_s; }));
    window_.navigator()->pop();
}

TEST_F(DiceStudioTest, TilesGrowWithTheUsersTextScale) {
    // The names under the swatches are set in the app's font, which follows the system's text size:
    // the tiles follow the scale the window carries, whatever the font's size in pixels.
    const auto tileHeight = [&](double scale) -> double {
        // Set on the window before the page opens, so the page is built with this scale from the
        // start.
        TextScale::set(window_.window(), scale);
        DiceThemeStudioScreen* s = open();
        if (!s) {
            return 0;
        }
        PaintedList* list = s->list();
        double height = 0;
        // Stops at the first grid row that has been laid out and measures its first tile. If none
        // has a layout the height stays 0 and the comparison fails.
        for (qsizetype i = 0; i < list->model()->size() && height == 0; ++i) {
            if (list->model()->at(i).kind == DiceStudioGridRow::kKind && list->layoutOf(i)) {
                height = DiceStudioGridKind::cellBox(*list->layoutOf(i), 0).height();
            }
        }
        // Closed and waited for, so that the second call's open() does not find this page again.
        s->close();
        EXPECT_TRUE(testing::spinUntil([&] { return studio_->done; }));
        return height;
    };
    EXPECT_EQ(tileHeight(1), 91 + 47);
    // Only the 47 grows with the scale: 47 × 1.3 is 61.1, rounded up to 62, so the tile goes from
    // 138 to 91 + 62 = 153.
    EXPECT_EQ(tileHeight(1.3), 91 + std::ceil(47 * 1.3));
}

TEST_F(DiceStudioTest, AFailedLoadThenASucceedingJobShowsTheContent) {
    // Two failures are scripted because the list is asked for twice: the first meets the load on
    // opening, the second the explicit load() further down.
    stub_.script(u"GET"_s, fake::base::chat + "/dice/themes"_L1, {Step::status(500), Step::status(500)});
    DiceThemeStudioScreen* s = open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->view(), DiceThemeStudioScreen::View::error);
    EXPECT_FALSE(s->updateRequired());
    // Visibility is asked relative to the page, so the answer depends on what the page hides and
    // not on whether the window is on screen.
    EXPECT_TRUE(s->findChild<QPushButton*>(u"dice-studio-retry"_s)->isVisibleTo(s));
    EXPECT_TRUE(s->findChild<QWidget*>(u"dice-studio-error-icon"_s)->isVisibleTo(s));
    EXPECT_FALSE(s->findChild<QWidget*>(u"dice-studio-update-icon"_s)->isVisibleTo(s));
    auto retried = testing::start(s->load());
    ASSERT_TRUE(testing::spinUntil([&] { return retried->done; }));
    EXPECT_EQ(s->view(), DiceThemeStudioScreen::View::error) << "failed again";

    // Started on the controller and not through the page, so the page can learn of the job only
    // from the controller's change signal.
    purchases_->start(u"molten gold"_s);
    finishJob();
    // The outcome is cleared when the page has presented it, which makes an empty one the sign
    // that the message and the new selection are in place.
    ASSERT_TRUE(testing::spinUntil([&] { return !purchases_->outcome(); }));
    EXPECT_EQ(s->view(), DiceThemeStudioScreen::View::content);
    ASSERT_EQ(s->catalog().custom.size(), 1);
    EXPECT_EQ(s->selectedId(), s->catalog().custom[0].id) << "a new theme becomes the selection";
    EXPECT_EQ(window_.said(), QStringList{u"Your dice are ready"_s});
}

// A service that says the dice are not available at all.
class UnavailableDice : public DiceService {
public:
    using DiceService::DiceService;
    // The co_return after the throw is never reached, but it makes this function a coroutine. The
    // exception is therefore kept in the task and surfaces where the page awaits it, not at the
    // call.
    QCoro::Task<DiceThemeCatalog> getThemes() override {
        throw DiceException(u"Dice themes are not available yet."_s, DiceErrorKind::notFound);
        co_return DiceThemeCatalog{};
    }
};

TEST_F(DiceStudioTest, NotFoundAsksForAnUpdateWithoutRetry) {
    // Local to the test and borrowed by the page, so the page is closed and its answer awaited
    // before the test ends.
    UnavailableDice unavailable(*http_, stub_.url(fake::base::chat).toString());
    DiceStudioServices with = services();
    with.dice = &unavailable;
    studio_ = testing::start(DiceThemeStudioScreen::open(window_.home(), QString(), with));
    ASSERT_TRUE(testing::spinUntil([&] { return screen() && !screen()->loading(); }));
    DiceThemeStudioScreen* s = screen();
    EXPECT_EQ(s->view(), DiceThemeStudioScreen::View::error);
    EXPECT_TRUE(s->updateRequired());
    EXPECT_FALSE(s->findChild<QPushButton*>(u"dice-studio-retry"_s)->isVisibleTo(s));
    EXPECT_EQ(s->findChild<QLabel*>(u"dice-studio-error-text"_s)->text(),
              u"Dice themes aren't available yet — please update the app."_s);
    // An update icon, not the error icon.
    EXPECT_TRUE(s->findChild<QWidget*>(u"dice-studio-update-icon"_s)->isVisibleTo(s));
    EXPECT_FALSE(s->findChild<QWidget*>(u"dice-studio-error-icon"_s)->isVisibleTo(s));
    s->close();
    ASSERT_TRUE(testing::spinUntil([&] { return studio_->done; }));
}

TEST_F(DiceStudioTest, OutcomesWaitForTheDieSheetToClose) {
    DiceThemeStudioScreen* s = open(u"ruby"_s);
    ASSERT_NE(s, nullptr);
    // The order matters: the repaint comes first and is the one whose message is recorded, and the
    // later job that ends with the same text adds none.
    const struct {
        const char* what;
        bool repaint;
    } jobs[] = {{"a repaint", true}, {"a new theme", false}};
    for (const auto& job : jobs) {
        const qsizetype before = window_.said().size();
        // The sheet's coroutine runs on its own, because the test has to go on and finish a job
        // while the sheet is open.
        async::detach(s->openDie(themeOf(s, u"ruby"_s)), u"sheet"_s);
        ASSERT_TRUE(testing::spinUntil([&] { return topName() == u"dice-die"_s; })) << job.what;
        if (job.repaint) {
            // A repaint marks the existing tile as busy, whereas a new theme, having no tile yet,
            // gets the extra "dice-painting" tile.
            purchases_->regenerate(themeOf(s, u"custom:moss"_s));
            ASSERT_TRUE(testing::spinUntil([&] { return tile(s, u"custom:moss"_s)->busy; }));
            EXPECT_EQ(tile(s, u"custom:moss"_s)->label, u"Painting…"_s);
        } else {
            purchases_->start(u"deep ocean"_s);
            ASSERT_TRUE(testing::spinUntil([&] { return s->paintingNewSet(); }));
            EXPECT_TRUE(s->cell(u"dice-painting"_s));
        }
        finishJob();
        // Gives the page a chance to present the outcome too early; without it the next check
        // could pass just because nothing had been delivered yet.
        QApplication::processEvents();
        EXPECT_TRUE(purchases_->outcome().has_value()) << job.what << ": waits under the sheet";
        EXPECT_EQ(window_.said().size(), before) << job.what;
        window_.navigator()->pop();
        ASSERT_TRUE(testing::spinUntil([&] { return !purchases_->outcome().has_value(); })) << job.what;
        // The same text twice in a row restarts the pill rather than saying it again.
        EXPECT_EQ(window_.said().mid(before),
                  before == 0 ? QStringList{u"Your dice are ready"_s} : QStringList())
            << job.what;
        if (job.repaint) {
            EXPECT_EQ(s->selectedId(), u"ruby"_s) << "a repainted theme leaves the selection";
        } else {
            EXPECT_EQ(s->catalog().custom.size(), 2);
            EXPECT_EQ(s->selectedId(), s->catalog().custom.last().id) << "a new theme is selected";
        }
        EXPECT_FALSE(s->cell(u"dice-painting"_s));
        // Brings the stack back to the studio, so the second round starts from the same place as
        // the first.
        window_.navigator()->popUntil([](const Route* r) { return r->name() == u"dice_studio"_s; });
    }
}

TEST_F(DiceStudioTest, HidingTheSelectedThemeLeavesNoSelection) {
    DiceThemeStudioScreen* s = open(u"custom:moss"_s);
    ASSERT_NE(s, nullptr);
    // Hiding stops at a confirmation, so it is started and left pending until the button below is
    // clicked.
    auto hiding = testing::start(s->hide(themeOf(s, u"custom:moss"_s)));
    ASSERT_TRUE(testing::spinUntil([&] { return topName() == u"dice-confirm"_s; }));
    QPushButton* yes = window_.topContent()->findChild<QPushButton*>(u"dice-confirm-yes"_s);
    ASSERT_NE(yes, nullptr);
    yes->click();
    ASSERT_TRUE(testing::spinUntil([&] { return hiding->done; }));

    EXPECT_EQ(window_.said(), QStringList{u"Hidden"_s});
    EXPECT_EQ(s->selectedId(), QString());
    // With the chosen theme gone the stored selection is empty, and classic-ivory is shown in its
    // place.
    EXPECT_EQ(s->effectiveSelectedId(), u"classic-ivory"_s);
    EXPECT_FALSE(tile(s, u"custom:moss"_s));
    EXPECT_TRUE(tile(s, u"classic-ivory"_s)->selected);
    // The theme's id is part of the path, so its colon is sent as %3A.
    EXPECT_EQ(count(u"DELETE"_s, fake::base::chat + "/dice/themes/custom%3Amoss"_L1), 1);
}

TEST_F(DiceStudioTest, OnlyAGenerateJobShortOfCreditsIsToppedUpAndRetried) {
    DiceThemeStudioScreen* s = open();
    ASSERT_NE(s, nullptr);
    const QString create = fake::base::chat + "/dice/themes"_L1;

    // The balance passes the check, the service refuses once: top-up, then one retry without the
    // consent question or a second balance read.
    state().refusePaid = 1;
    auto first = testing::start(s->generate(u"molten gold"_s));
    // generate() ends once the job has been handed over, not when the dice are painted;
    // finishJob() then takes the job to its refusal.
    ASSERT_TRUE(testing::spinUntil([&] { return first->done; }));
    finishJob();
    ASSERT_TRUE(testing::spinUntil([&] { return paywall_.size() == 1 && count(u"POST"_s, create) == 2; }));
    finishJob();
    ASSERT_TRUE(testing::spinUntil([&] { return !purchases_->outcome(); }));
    EXPECT_EQ(paywall_, QList<qint64>{25});
    EXPECT_EQ(consents_, 1);
    EXPECT_EQ(balanceReads(), 1);
    EXPECT_EQ(window_.said(), QStringList{u"Your dice are ready"_s});

    // Refused twice: the retry's failure is a snackbar, not a second offer.
    state().refusePaid = 2;
    auto second = testing::start(s->generate(u"arcane runes"_s));
    ASSERT_TRUE(testing::spinUntil([&] { return second->done; }));
    finishJob();
    // Two requests from the first part and two from this one: the refused attempt and its single
    // retry, refused as well.
    ASSERT_TRUE(testing::spinUntil([&] { return count(u"POST"_s, create) == 4; }));
    finishJob();
    ASSERT_TRUE(testing::spinUntil([&] { return window_.said().size() == 2; }));
    // One offer for each of the two generate() calls; the refused retry did not add a third.
    EXPECT_EQ(paywall_.size(), 2);
    EXPECT_EQ(window_.said().last(), u"Not enough credits."_s);

    // An upload or a repaint short of credits offers the dialog and starts nothing afterwards.
    state().refusePaid = 1;
    auto upload = testing::start(s->pickAndUpload());
    ASSERT_TRUE(testing::spinUntil([&] { return topName() == u"dice-upload"_s; }));
    window_.topContent()->findChild<QPushButton*>(u"dice-upload-add"_s)->click();
    ASSERT_TRUE(testing::spinUntil([&] { return upload->done; }));
    finishJob();
    // The dialog still answers true here, so what prevents a retry is the kind of job and not the
    // user's answer.
    ASSERT_TRUE(testing::spinUntil([&] { return paywall_.size() == 3; }));
    EXPECT_EQ(paywall_.last(), 10) << "at the upload's price";
    state().refusePaid = 1;
    auto repaint = testing::start(s->repaint(themeOf(s, u"custom:moss"_s)));
    ASSERT_TRUE(testing::spinUntil([&] { return repaint->done; }));
    finishJob();
    ASSERT_TRUE(testing::spinUntil([&] { return paywall_.size() == 4; }));
    // Lets anything the page may have queued run, so that a wrongly started job would show up in
    // the checks below.
    QApplication::processEvents();
    EXPECT_FALSE(purchases_->busy()) << "nothing painted from the picture's name or the old prompt";
    // Still the four from before: uploads and repaints post to paths of their own, with one
    // request each and no repeat.
    EXPECT_EQ(count(u"POST"_s, create), 4);
    EXPECT_EQ(count(u"POST"_s, create + "/upload"_L1), 1);
    EXPECT_EQ(count(u"POST"_s, create + "/custom%3Amoss/regenerate"_L1), 1);
}

TEST_F(DiceStudioTest, TheGenerateButtonWearsTheThemesTertiary) {
    QFile file(testing::testDataDir() + u"/../../assets/themes/zantux.json"_s);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Installed on the window before the page opens, so that the dialog's button finds this theme
    // through its window.
    ThemeScope::install(
        window_.window(),
        ThemeEngine::build(ThemeSpec::fromJson(QJsonDocument::fromJson(file.readAll()).object())));
    DiceThemeStudioScreen* s = open();
    ASSERT_NE(s, nullptr);
    auto describing = testing::start(s->openGenerate());
    ASSERT_TRUE(testing::spinUntil([&] { return topName() == u"dice-generate"_s; }));
    auto* go = window_.topContent()->findChild<QPushButton*>(u"dice-generate-go"_s);
    ASSERT_NE(go, nullptr);
    const auto theme = ThemeScope::of(go);
    ASSERT_TRUE(theme && theme->scheme.tertiary.isValid());
    // Guards the test itself: if the two colours were equal, a button painted in the secondary
    // colour would pass too.
    ASSERT_NE(theme->scheme.tertiary, theme->scheme.secondary);
    EXPECT_EQ(go->palette().color(QPalette::Button), theme->scheme.tertiary);
    EXPECT_EQ(go->palette().color(QPalette::ButtonText), theme->scheme.onTertiary);
    window_.navigator()->pop();
    // Closing the dialog without a description must also end the coroutine, and the test waits for
    // that before the window goes away.
    ASSERT_TRUE(testing::spinUntil([&] { return describing->done; }));
}

TEST_F(DiceStudioTest, ReadyMadeSets) {
    // storm owned and present, meadow owned but hidden, reef for sale.
    state().ownedSets = QJsonArray{u"storm"_s, u"meadow"_s};
    // Adding the first set's theme to the own themes is what makes storm present; meadow is listed
    // as owned but has no theme here, which is the hidden case.
    state().custom.append(state().sets.at(0).toObject().value("theme"_L1));
    DiceThemeStudioScreen* s = open();
    ASSERT_NE(s, nullptr);
    // Reads the page's current catalogue on each call, so a set fetched after a reload carries its
    // latest state.
    const auto setOf = [&](const QString& id) {
        for (const DiceSet& set : s->catalog().sets) {
            if (set.id == id) {
                return set;
            }
        }
        ADD_FAILURE() << id.toStdString();
        return DiceSet{};
    };
    const QString buy = fake::base::chat + "/dice/sets/<id>/buy"_L1;

    auto storm = testing::start(s->takeSet(setOf(u"storm"_s)));
    // Checked without spinning: the task must already be finished when start() returns, so the
    // page cannot have waited for a reply.
    ASSERT_TRUE(storm->done) << "owned and present: no request";
    EXPECT_TRUE(*storm->value);
    EXPECT_EQ(s->selectedId(), u"custom:set-storm"_s);
    EXPECT_EQ(count(u"POST"_s, fake::base::chat + "/dice/sets/storm/buy"_L1), 0);

    // A recognisable balance, so that a value written over it by a purchase that costs nothing
    // would be noticed.
    credits_->setBalance(123);
    const qsizetype reads = balanceReads();
    auto meadow = testing::start(s->takeSet(setOf(u"meadow"_s)));
    ASSERT_TRUE(testing::spinUntil([&] { return meadow->done; }));
    EXPECT_TRUE(*meadow->value);
    EXPECT_EQ(balanceReads(), reads) << "owned but hidden: no credit check";
    EXPECT_EQ(s->selectedId(), u"custom:set-meadow"_s);
    EXPECT_EQ(credits_->balance(), 123) << "nothing spent leaves the balance";
    EXPECT_EQ(window_.said().last(), u"Spring Meadow added to your dice"_s);

    // The service says reef is bought already: the themes are reloaded.
    stub_.script(u"POST"_s, fake::base::chat + "/dice/sets/reef/buy"_L1, {Step::status(409)});
    const qsizetype loads = count(u"GET"_s, fake::base::chat + "/dice/themes"_L1);
    auto reef = testing::start(s->takeSet(setOf(u"reef"_s)));
    ASSERT_TRUE(testing::spinUntil([&] { return reef->done; }));
    EXPECT_TRUE(*reef->value);
    EXPECT_EQ(count(u"GET"_s, fake::base::chat + "/dice/themes"_L1), loads + 1);
    EXPECT_EQ(s->selectedId(), u"custom:set-meadow"_s) << "reef is not among the reloaded themes";

    // A second take while one runs is refused at once.
    stub_.script(u"POST"_s, fake::base::chat + "/dice/sets/reef/buy"_L1, {Step::pass().heldBy(u"buy"_s)});
    auto one = testing::start(s->takeSet(setOf(u"reef"_s)));
    // Waiting for the held request makes sure that the first purchase is really under way before
    // the second is tried.
    ASSERT_TRUE(testing::spinUntil([&] { return stub_.heldCount(u"buy"_s) == 1; }));
    EXPECT_EQ(s->buyingSetId(), u"reef"_s);
    auto two = testing::start(s->takeSet(setOf(u"reef"_s)));
    ASSERT_TRUE(two->done);
    EXPECT_FALSE(*two->value);
    stub_.release(u"buy"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return one->done; }));
    EXPECT_TRUE(*one->value);
    EXPECT_EQ(s->selectedId(), u"custom:set-reef"_s);
    EXPECT_FALSE(s->buyingSetId().has_value());
    // Taken over from the reply as it is, not worked out from the 123 set earlier.
    EXPECT_EQ(credits_->balance(), 475) << "the answer's new balance";
}

}  // namespace
}  // namespace zt
