// The speaker picker as rows of the painted list and the speaker panel's shape: the rows a group chat
// lists (own by use, a player's heading and rows, the add row or the end keeping the narrator's room)
// and where the header stands for the height given; taps on painted rows that show at once while the
// hold ignores a second tap (100 ms with reduced motion), "Unselect" on the header; the long press
// opening a character's card only for a loaded row outside the hold; the keyboard landing on the
// current speaker's row; and the panel moving to a new width or height over 200 ms on a fake clock.

#include "features/chat/presentation/widgets/speaker_picker.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/cosmetics/cosmetics_catalog.h"
#include "core/widgets/controls_test_support.h"
#include "core/widgets/painted_list.h"
#include "features/chat/presentation/widgets/speaker_panel.h"
#include "libs/async/fake_clock.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {
namespace {

ChatCharacter chatCharacter(const QString& id, const QString& owner, qint64 addedMs) {
    ChatCharacter c;
    c.characterId = id;
    c.ownerId = owner;
    c.isPublic = true;
    c.addedAt = QDateTime::fromMSecsSinceEpoch(addedMs);
    return c;
}

class SpeakerPickerListTest : public ::testing::Test {
protected:
    SpeakerPickerSource source() {
        SpeakerPickerSource s;
        s.myUserId = [] { return u"me"_s; };
        s.chatCharacters = [this] { return characters_; };
        s.speaker = [this] { return current_; };
        s.canNarrate = [this] { return narrate_; };
        s.recentlyUsed = [] { return QStringList{u"used"_s}; };
        s.character = [this](const QString& id) -> std::optional<Character> {
            if (id == u"unloaded"_s) {
                return std::nullopt;
            }
            Character c;
            c.id = id;
            c.name = u"Name of "_s + id;
            c.nameplate = plates_.value(id);
            return c;
        };
        s.participant = [](const QString& userId) -> std::optional<ChatParticipant> {
            ChatParticipant p;
            p.userId = userId;
            p.username = u"Ann"_s;
            return p;
        };
        s.choose = [this](const Speaker& speaker) {
            chosen_.append(speaker);
            current_ = speaker;
            return true;
        };
        s.showCharacterCard = [this](QWidget*, const Character& c) { cards_.append(c.id); };
        s.catalog = catalog_.get();
        return s;
    }

    SpeakerPicker* make(int maxHeight, bool withAdd) {
        SpeakerPicker::Options options;
        options.onClose = [this] { ++closes_; };
        if (withAdd) {
            options.onAdd = [this] { ++adds_; };
        }
        options.reducedMotion = [this] { return reduced_; };
        auto* picker = new SpeakerPicker(source(), options, clock_, window_.home());
        picker->setMaxHeight(maxHeight);
        picker->resize(420, maxHeight);
        window_.add(picker);
        QApplication::processEvents();
        picker->list()->layoutNow();
        return picker;
    }

    static QStringList keys(const PaintedList* list) {
        QStringList out;
        for (qsizetype i = 0; i < list->rowCount(); ++i) {
            out.append(list->keyAt(i));
        }
        return out;
    }

    static const PaintedRow& rowOf(const PaintedList* list, const QString& key) {
        return list->model()->at(list->indexOf(key));
    }

    static QPoint centreOf(PaintedList* list, const QString& key) {
        list->layoutNow();
        return list->rowRect(list->indexOf(key)).center().toPoint();
    }

    void click(PaintedList* list, const QString& key) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centreOf(list, key));
    }

    testing::ControlsWindow window_;
    async::FakeClock clock_;
    std::unique_ptr<CosmeticsCatalog> catalog_;
    QHash<QString, QString> plates_;
    QList<ChatCharacter> characters_{chatCharacter(u"old"_s, u"me"_s, 1000),
                                     chatCharacter(u"used"_s, u"me"_s, 10),
                                     chatCharacter(u"a1"_s, u"ann"_s, 5)};
    Speaker current_ = Speaker::yourself();
    bool narrate_ = true;
    bool reduced_ = false;
    QList<Speaker> chosen_;
    QStringList cards_;
    int closes_ = 0;
    int adds_ = 0;
};

TEST_F(SpeakerPickerListTest, RowsAndTheNarratorsRoomByHeightAndRights) {
    struct Case {
        const char* what;
        int maxHeight;
        bool narrate;
        bool withAdd;
        QStringList body;
        int addInset;  // -1: no add row
    };
    const QStringList characters{u"speaker_used"_s, u"speaker_old"_s, u"speaker_player_ann"_s,
                                 u"speaker_a1"_s};
    const Case cases[] = {
        {"tall, narrator, add", 360, true, true, characters + QStringList{u"speaker_add_character"_s}, 60},
        {"tall, narrator, no add", 360, true, false, characters + QStringList{u"speaker_end"_s}, -1},
        {"tall, no narrator, add", 360, false, true, characters + QStringList{u"speaker_add_character"_s}, 0},
        {"tall, no narrator, no add", 360, false, false, characters, -1},
        {"low: the header scrolls with the rows", 200, false, false,
         QStringList{u"speaker_header"_s} + characters, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        narrate_ = c.narrate;
        SpeakerPicker* picker = make(c.maxHeight, c.withAdd);
        EXPECT_EQ(keys(picker->list()), c.body);
        EXPECT_EQ(picker->headerScrolls(), c.maxHeight < SpeakerPicker::kFixedHeaderFrom);
        EXPECT_EQ(picker->headerList()->isVisible(), !picker->headerScrolls());
        EXPECT_EQ(picker->narratorButton()->isVisible(), c.narrate);
        if (c.addInset >= 0) {
            const PaintedRow& add = rowOf(picker->list(), u"speaker_add_character"_s);
            EXPECT_EQ(dataAs<SpeakerActionRowData>(add).endInset, c.addInset);
        }
        // The picker asks for its rows' height, never more than it was given.
        const double rowsHeight =
            picker->list()->contentHeight() + 8 + (picker->headerScrolls() ? 0 : SpeakerRows::kHeaderHeight);
        EXPECT_EQ(picker->sizeHint().height(), std::min(int(std::ceil(rowsHeight)), c.maxHeight));
        delete picker;
    }
}

TEST_F(SpeakerPickerListTest, ATapOnARowShowsAtOnceAndTheHoldIgnoresTheNext) {
    SpeakerPicker* picker = make(360, true);
    click(picker->list(), u"speaker_old"_s);
    EXPECT_EQ(chosen_, QList<Speaker>{Speaker::character(u"old"_s)});
    EXPECT_TRUE(dataAs<SpeakerCharacterRowData>(rowOf(picker->list(), u"speaker_old"_s)).selected);
    EXPECT_EQ(picker->headerText(), u"Speaking as Name of old"_s);
    EXPECT_FALSE(picker->offersUnselect());  // it follows the speaker before the choice
    click(picker->list(), u"speaker_used"_s);
    click(picker->list(), u"speaker_add_character"_s);
    clock_.advance(SpeakerPicker::kHoldMs - 1);
    EXPECT_EQ(closes_, 0);
    clock_.advance(1);
    EXPECT_EQ(closes_, 1);
    EXPECT_EQ(chosen_.size(), 1);
    EXPECT_EQ(adds_, 0);

    // "Unselect" on the fixed header, with the shorter hold of reduced motion.
    reduced_ = true;
    picker->refresh();
    ASSERT_TRUE(picker->offersUnselect());
    PaintedList* header = picker->headerList();
    header->layoutNow();
    const auto& data = dataAs<SpeakerHeaderRowData>(rowOf(header, SpeakerRows::kHeaderKey));
    const QRectF unselect = SpeakerRows::unselectBox(data, header->viewport()->width());
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, unselect.center().toPoint());
    EXPECT_EQ(chosen_.last(), Speaker::yourself());
    clock_.advance(SpeakerPicker::kReducedHoldMs);
    EXPECT_EQ(closes_, 2);

    // The add row shows as chosen for the hold, then runs the add action.
    click(picker->list(), u"speaker_add_character"_s);
    EXPECT_TRUE(dataAs<SpeakerActionRowData>(rowOf(picker->list(), u"speaker_add_character"_s)).selected);
    clock_.advance(SpeakerPicker::kReducedHoldMs);
    EXPECT_EQ(adds_, 1);
}

TEST_F(SpeakerPickerListTest, ALongPressOpensTheCardOfALoadedCharacterOutsideTheHold) {
    characters_.append(chatCharacter(u"unloaded"_s, u"me"_s, 2000));
    SpeakerPicker* picker = make(360, false);
    const auto longPress = [&](const QString& key) {
        QWidget* viewport = picker->list()->viewport();
        const QPoint at = centreOf(picker->list(), key);
        QTest::mousePress(viewport, Qt::LeftButton, {}, at);
        clock_.advance(PaintedList::kLongPressMs);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    };
    EXPECT_EQ(dataAs<SpeakerCharacterRowData>(rowOf(picker->list(), u"speaker_unloaded"_s)).title,
              u"Loading..."_s);
    longPress(u"speaker_unloaded"_s);
    EXPECT_TRUE(cards_.isEmpty());
    longPress(u"speaker_a1"_s);
    EXPECT_EQ(cards_, QStringList{u"a1"_s});
    EXPECT_TRUE(chosen_.isEmpty());  // the release after a long press chooses nothing

    picker->speakAs(Speaker::character(u"old"_s));
    longPress(u"speaker_a1"_s);
    EXPECT_EQ(cards_.size(), 1);
}

TEST_F(SpeakerPickerListTest, TheKeyboardLandsOnTheCurrentSpeakersRowAndEnterChoosesIt) {
    current_ = Speaker::character(u"a1"_s);
    SpeakerPicker* picker = make(360, true);
    picker->show();
    QApplication::processEvents();
    EXPECT_TRUE(picker->list()->hasFocus());
    EXPECT_EQ(picker->list()->currentIndex(), picker->list()->indexOf(u"speaker_a1"_s));
    QTest::keyClick(picker->list(), Qt::Key_Down);
    QTest::keyClick(picker->list(), Qt::Key_Return);
    EXPECT_EQ(adds_, 0);
    EXPECT_TRUE(picker->busy());
    QTest::keyClick(picker->list(), Qt::Key_Escape);  // ignored during the hold
    clock_.advance(SpeakerPicker::kHoldMs);
    EXPECT_EQ(adds_, 1);
    EXPECT_EQ(closes_, 0);
    QTest::keyClick(picker->list(), Qt::Key_Escape);
    EXPECT_EQ(closes_, 1);
}

TEST_F(SpeakerPickerListTest, ARowStandsOnANameplateTheCatalogueKnows) {
    catalog_ = std::make_unique<CosmeticsCatalog>(
        QList<CosmeticItem>{{u"nameplate.glacier"_s, CosmeticKind::nameplate, u"Glacier"_s, 10}});
    plates_ = {{u"old"_s, u"nameplate.glacier"_s}, {u"used"_s, u"nameplate.gone"_s}};
    SpeakerPicker* picker = make(360, false);
    const auto plateOf = [&](const QString& key) {
        return dataAs<SpeakerCharacterRowData>(rowOf(picker->list(), key)).nameplate;
    };
    EXPECT_EQ(plateOf(u"speaker_old"_s), u"nameplate.glacier"_s);
    EXPECT_EQ(plateOf(u"speaker_used"_s), std::nullopt) << "an id the catalogue does not know is dropped";
    EXPECT_EQ(plateOf(u"speaker_a1"_s), std::nullopt);
    // The plate is drawn under the row (its pixels differ from a plain row's).
    const QImage worn = picker->list()->snapshot(picker->list()->indexOf(u"speaker_old"_s));
    const QImage plain = picker->list()->snapshot(picker->list()->indexOf(u"speaker_a1"_s));
    ASSERT_FALSE(worn.isNull());
    EXPECT_NE(worn.pixel(worn.width() / 2, worn.height() / 2),
              plain.pixel(plain.width() / 2, plain.height() / 2));
}

// Content whose wanted height the test sets.
class Sized : public QWidget {
public:
    int wanted = 200;
    QSize sizeHint() const override { return {300, wanted}; }
    void want(int height) {
        wanted = height;
        updateGeometry();
        QApplication::processEvents();
    }
};

TEST(SpeakerPanelTest, TheShapeMovesOver200MsFromWhereItStands) {
    testing::ControlsWindow window;
    async::FakeClock clock;
    auto* panel = new SpeakerPanel(clock, 300, window.home());
    auto* content = new Sized;
    panel->setContent(content);
    // Before it was ever painted the panel takes its shape at once.
    panel->setGeometry(0, 0, 400, 300);
    panel->setGeometry(0, 0, 800, 300);
    panel->show();
    panel->repaint();
    QApplication::processEvents();
    EXPECT_FALSE(panel->isAnimating());
    EXPECT_EQ(panel->shownSize(), QSize(420, 200));

    content->want(260);
    EXPECT_TRUE(panel->isAnimating());
    EXPECT_EQ(panel->shownSize().height(), 200);
    clock.advance(100);
    const int midway = panel->shownSize().height();
    EXPECT_GT(midway, 230);  // ease-out: past half way at half time
    EXPECT_LT(midway, 260);
    // Anchored at the bottom edge.
    EXPECT_EQ(panel->surface()->geometry().bottom(), panel->height() - 1);
    content->want(500);  // capped, and from the height reached
    EXPECT_EQ(panel->shownSize().height(), midway);
    clock.advance(SpeakerPanel::kShapeMs);
    EXPECT_EQ(panel->shownSize(), QSize(420, 300));
    EXPECT_FALSE(panel->isAnimating());

    // Below 600 px the panel widens to the room over 200 ms; within one side it follows at once.
    panel->setGeometry(0, 0, 500, 300);
    EXPECT_TRUE(panel->isAnimating());
    EXPECT_EQ(panel->shownSize().width(), 420);
    clock.advance(SpeakerPanel::kShapeMs);
    EXPECT_EQ(panel->shownSize().width(), 500);
    EXPECT_EQ(panel->surface()->width(), 500);
    panel->setGeometry(0, 0, 520, 300);
    EXPECT_FALSE(panel->isAnimating());
    EXPECT_EQ(panel->surface()->width(), 520);
    panel->setGeometry(0, 0, 700, 300);
    clock.advance(SpeakerPanel::kShapeMs / 2);
    EXPECT_GT(panel->shownSize().width(), 420);
    EXPECT_LT(panel->shownSize().width(), 520);
    clock.advance(SpeakerPanel::kShapeMs / 2);
    EXPECT_EQ(panel->surface()->width(), 420);
}

}  // namespace
}  // namespace zt
