// The character selection page on the stand-in: the answer in the order ids were added (unticking
// and ticking again moves an id to the end; unknown ids stay and are not counted), select-all over the
// characters passing the search only, going back answering nothing, create-and-select through the
// form hook (the search cleared, the new character ticked), the failure body (also over cached
// characters whose read failed) and the reload when the network comes back; rows of the painted list tick on
// a click and ease their change in.

#include <gtest/gtest.h>

#include <QApplication>

#include <QLabel>
#include <QPushButton>

#include "core/services/connectivity_service.h"
#include "core/services/testing/fake_reachability_source.h"
#include "core/widgets/controls_test_support.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/search_field.h"
#include "features/character/presentation/bloc/character_bloc.h"
#include "features/character/presentation/screens/character_selection_rows.h"
#include "features/character/presentation/screens/character_selection_screen.h"
#include "features/character/testing/character_stand_in.h"
#include "testing/fake_service/characters_state.h"
#include "testing/fake_service/script.h"
#include "testing/support/test_support.h"
#include "tests/integration/transport_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

class CharacterSelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        world_.seed(u"c1"_s, u"Ada"_s);
        // The one seeded description. A search for "bard" can match Bram through this text alone,
        // since no name contains it.
        world_.seed(u"c2"_s, u"Bram"_s).insert("description", u"a bard"_s);
        world_.seed(u"c3"_s, u"Cleo"_s);
        bloc_ = std::make_unique<CharacterBloc>(*world_.cache, *world_.repository);
        // A plain pointer: bloc_ stays the owner and has to outlive the pages opened with
        // sources_.
        sources_.characters = bloc_.get();
        sources_.repository = world_.repository.get();
    }
    void TearDown() override {
        // The hook is static and outlives the fixture, while a test may have stored a lambda
        // holding `this`. Left in place, the next test could call into a destroyed fixture.
        CharacterSelectionScreen::openForm() = nullptr;
        // Depth 1 is the home page. A test that ends without done() or a pop still has its page on
        // the stack here.
        while (window_.navigator()->depth() > 1) {
            window_.navigator()->pop();
        }
        testing::spinUntil([&] { return bloc_->state().status != CharacterStatus::loading; });
        // The condition is never true, so this simply runs the event loop for 200 ms and lets
        // queued work end while the members still exist.
        testing::spinUntil([] { return false; }, 200);
    }

    // Opens the page and waits until its list is up. The checks are EXPECTs, so a null page can
    // come back and callers assert on it. A page expected to fail at first has to be opened
    // without this helper, which waits for "list".
    CharacterSelectionScreen* open(QStringList selected, ConnectivityService* online = nullptr) {
        answer_ =
            testing::start(showCharacterSelection(window_.home(), sources_, std::move(selected), online));
        CharacterSelectionScreen* page = nullptr;
        EXPECT_TRUE(testing::spinUntil([&] {
            page = window_.window()->findChild<CharacterSelectionScreen*>();
            return page && page->shownPage() == u"list"_s;
        })) << (page ? page->shownPage().toStdString() : std::string("no page"));
        return page;
    }

    // The pending value is an optional of an optional: the outer one says whether a result was
    // stored, the inner one whether the page answered with a list. Both empty cases come out as
    // nullopt.
    std::optional<QStringList> finish() {
        EXPECT_TRUE(testing::spinUntil([&] { return answer_->done; }));
        return answer_->value.value_or(std::nullopt);
    }

    testing::CharacterStandIn world_;
    std::unique_ptr<CharacterBloc> bloc_;
    CharacterFormSources sources_;
    testing::ControlsWindow window_;
    std::shared_ptr<testing::Pending<std::optional<QStringList>>> answer_;
};

TEST_F(CharacterSelectionTest, TheAnswerKeepsTheOrderIdsWereAdded) {
    CharacterSelectionScreen* page = open({u"other"_s, u"c2"_s});
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->selectedCount(), 1) << "an id that is not the user's is not counted";
    EXPECT_EQ(page->doneButton()->text(), u"Done (1)"_s);
    EXPECT_EQ(page->banner()->text(), u"1 character(s) selected"_s);
    ASSERT_NE(page->rowOf(u"c2"_s), nullptr);
    EXPECT_TRUE(page->rowOf(u"c2"_s)->selected);
    EXPECT_EQ(page->rowOf(u"c2"_s)->changedMs, -1) << "rows open at rest";
    // The selection runs {other, c2}, then {other, c2, c1}, then {other, c1} when c2 is unticked,
    // then {other, c1, c2} when it is ticked again, and c3 comes last. The button ends at 3
    // because "other" is left out of the count.
    page->toggle(u"c1"_s);
    EXPECT_TRUE(page->rowOf(u"c1"_s)->selected);
    EXPECT_GE(page->rowOf(u"c1"_s)->changedMs, 0) << "a tick eases the row's tint and mark in";
    page->toggle(u"c2"_s);
    EXPECT_EQ(page->doneButton()->text(), u"Done (1)"_s);
    page->toggle(u"c2"_s);
    // A click on a row of the painted list ticks it.
    PaintedList* list = page->list();
    // The row is found by its key, the prefix plus the character's id, so the test does not depend
    // on how the list is sorted.
    const qsizetype c3 = list->model()->indexOf(u"character-select-c3"_s);
    ASSERT_GE(c3, 0);
    Q_EMIT list->rowClicked(c3, 1, QPointF(60, 30));
    EXPECT_EQ(page->doneButton()->text(), u"Done (3)"_s);
    page->done();
    EXPECT_EQ(finish(), QStringList({u"other"_s, u"c1"_s, u"c2"_s, u"c3"_s}));
}

// Below the last row the list shows the page, as the margin beside the capped column does.
TEST_F(CharacterSelectionTest, TheRowsStandOnThePage) {
    // Wide enough for the capped column to leave a margin, which the last check samples at x = 2.
    // The ASSERT on the list's left edge proves that this point lies outside the list.
    window_.window()->resize(1300, 800);
    CharacterSelectionScreen* page = open({});
    ASSERT_NE(page, nullptr);
    QApplication::processEvents();
    const QImage shot = page->grab().toImage();
    QWidget* list = page->list();
    // Halfway across and 20 px above the list's lower edge, where three rows do not reach in a
    // window this tall.
    const QPoint under = list->mapTo(page, QPoint(list->width() / 2, list->height() - 20));
    ASSERT_GT(list->mapTo(page, QPoint()).x(), 4) << "a margin beside the column";
    EXPECT_EQ(shot.pixelColor(under).name(), shot.pixelColor(2, under.y()).name());
}

TEST_F(CharacterSelectionTest, SelectAllTouchesOnlyWhatPassesTheSearch) {
    CharacterSelectionScreen* page = open({u"c1"_s});
    ASSERT_NE(page, nullptr);
    // Upper case against the stored "a bard": the search ignores case.
    page->setQuery(u"BARD"_s);
    ASSERT_EQ(page->shown().size(), 1) << "the description matches";
    EXPECT_EQ(page->selectAllButton()->text(), u"Select all"_s) << "only the shown characters count";
    page->toggleAll();
    EXPECT_EQ(page->selected(), QStringList({u"c1"_s, u"c2"_s}));
    EXPECT_EQ(page->selectAllButton()->text(), u"Unselect all"_s);
    page->toggleAll();
    EXPECT_EQ(page->selected(), QStringList({u"c1"_s})) << "the hidden Ada stays ticked";
    page->setQuery(u"   "_s);
    EXPECT_EQ(page->shown().size(), 3) << "spaces match everyone";
    page->setQuery(u"nobody"_s);
    EXPECT_EQ(page->shownPage(), u"no-results"_s);
    EXPECT_FALSE(page->selectAllButton()->isEnabled());
    window_.navigator()->pop();
    EXPECT_EQ(finish(), std::nullopt) << "going back answers nothing";
}

TEST_F(CharacterSelectionTest, ACreatedCharacterComesBackTicked) {
    CharacterSelectionScreen* page = open({});
    ASSERT_NE(page, nullptr);
    // A query that would hide Zora, so that the cleared search below is a visible effect and not
    // just the starting state.
    page->setQuery(u"Ada"_s);
    // Stands in for the form: it adds the create event and returns once the bloc holds the new
    // character, since createAndSelect() looks for it after the form closes. The wait runs the
    // event loop inside spinUntil, so the coroutine itself never suspends.
    CharacterSelectionScreen::openForm() = [this](QWidget*) -> QCoro::Task<void> {
        world_.seed(u"c9"_s, u"Zora"_s);
        CharacterCreateRequested create;
        create.name = u"Zora"_s;
        bloc_->add(std::move(create));
        testing::spinUntil([&] { return bloc_->state().createdCharacter.has_value(); });
        co_return;
    };
    testing::await(page->createAndSelect());
    ASSERT_TRUE(bloc_->state().createdCharacter.has_value());
    // Taken from the state, not assumed to be the seeded c9.
    const QString made = bloc_->state().createdCharacter->id;
    EXPECT_TRUE(page->query().isEmpty());
    EXPECT_TRUE(page->searchField()->text().isEmpty());
    EXPECT_EQ(page->selected(), QStringList({made}));

    // Closing the form without a new character selects nothing.
    CharacterSelectionScreen::openForm() = [](QWidget*) -> QCoro::Task<void> { co_return; };
    testing::await(page->createAndSelect());
    EXPECT_EQ(page->selected(), QStringList({made}));
}

TEST_F(CharacterSelectionTest, AFailedLoadShowsRetryAndTheNetworkReloads) {
    ConnectivityService online(std::make_unique<testing::FakeReachabilitySource>());
    world_.stub.script(u"GET"_s, world_.path(), {fake::Step::status(500)});
    answer_ = testing::start(showCharacterSelection(window_.home(), sources_, {}, &online));
    CharacterSelectionScreen* page = nullptr;
    ASSERT_TRUE(testing::spinUntil([&] {
        page = window_.window()->findChild<CharacterSelectionScreen*>();
        return page && page->shownPage() == u"failure"_s;
    }));
    // Counted once the failure shows, so the checks below measure only what the network changes
    // cause.
    const int reads = int(world_.stub.log().count(u"GET"_s, world_.path()));
    online.handle({ConnectionKind::none});
    EXPECT_EQ(int(world_.stub.log().count(u"GET"_s, world_.path())), reads) << "going offline asks nothing";
    online.handle({ConnectionKind::wifi});
    EXPECT_TRUE(testing::spinUntil([&] { return page->shownPage() == u"list"_s; }, 10000));
    EXPECT_EQ(int(world_.stub.log().count(u"GET"_s, world_.path())), reads + 1);
}

TEST_F(CharacterSelectionTest, AFailedReadOverCachedCharactersShowsTheFailureUntilAReadSucceeds) {
    ConnectivityService online(std::make_unique<testing::FakeReachabilitySource>());
    CharacterSelectionScreen* page = open({u"c2"_s}, &online);
    ASSERT_NE(page, nullptr);
    // Scripted after the first load has succeeded, so the 500 meets the refresh and the bloc
    // already has characters to keep.
    world_.stub.script(u"GET"_s, world_.path(), {fake::Step::status(500)});
    bloc_->add(CharacterRefreshRequested{});
    ASSERT_TRUE(testing::spinUntil([&] { return page->shownPage() == u"failure"_s; }));
    EXPECT_EQ(bloc_->state().characters.size(), 3) << "the holder keeps the list";
    EXPECT_EQ(page->selected(), QStringList({u"c2"_s})) << "the choice survives";
    auto* text = page->findChild<QLabel*>(u"character-selection-failure"_s);
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(text->text().isEmpty());

    // Coming back online reads again; the list returns with the choice.
    online.handle({ConnectionKind::none});
    online.handle({ConnectionKind::wifi});
    ASSERT_TRUE(testing::spinUntil([&] { return page->shownPage() == u"list"_s; }, 10000));
    EXPECT_EQ(page->selected(), QStringList({u"c2"_s}));
}

}  // namespace
}  // namespace zt
