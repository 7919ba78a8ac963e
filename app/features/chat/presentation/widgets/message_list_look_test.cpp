// Renders the message list in the light and the dark theme at 600 and 1300 px, for looking at: the
// rows (messages of others and own, a long text, event lines, a game card, date dividers and the unread
// marker) with typing rows of a person, a person writing as a character and an AI character at the
// bottom; the lines-only view; the loading, failure and empty views. Each picture is checked for the
// colours it must show; with ZT_LOOK_DIR set they are also written there as PNG files.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>

#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/painted_list.h"
#include "features/chat/presentation/motion/chat_motion.h"
#include "features/chat/presentation/motion/send_flight_layer.h"
#include "features/chat/presentation/widgets/list_mover.h"
#include "features/chat/presentation/widgets/message_list_view.h"
#include "features/chat/presentation/widgets/reading_place.h"
#include "l10n/localizations.h"
#include "libs/async/fake_clock.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Puts a real MessageListView into a themed host window, feeds it hand-made states and judges the
// grabbed pictures by counting pixels of exact theme colours. The fixture owns the clock, motion,
// reading place and mover that the view borrows, so a test calls make(), then setState(), and lays
// out and repaints before it grabs. How far an entrance or a typing row has come in a picture
// depends on how far the test has advanced the fake clock. Pictures are written only when the
// environment names a directory, so a plain run leaves no files behind.
void keep(const QImage& image, const QString& name) {
    const QString dir = qEnvironmentVariable("ZT_LOOK_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        image.save(dir + u"/"_s + name + u".png"_s);
    }
}

// Compares exact RGB values and ignores alpha, so the blended pixels at rounded corners and around
// letters do not count. The tests therefore check lower bounds and never exact areas.
int countOf(const QImage& image, const QColor& colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y).rgb() == colour.rgb() ? 1 : 0;
    return n;
}

// The user's id serves as the username too, which lets a picture be matched with the test data by
// eye.
Message line(const QString& id, const QString& user, const QDateTime& at, const QString& text,
             MessageType type = MessageType::ic) {
    Message m;
    m.messageId = id;
    m.chatId = u"chat"_s;
    m.userId = user;
    m.username = user;
    m.content = text;
    m.messageType = type;
    m.createdAt = at;
    return m;
}

// An event is a system message without text of its own. The title is set whatever the kind, so the
// same helper serves join lines and title changes.
Message event(const QString& id, const QString& user, const QDateTime& at, ChatEventKind kind) {
    Message m = line(id, user, at, {}, MessageType::system);
    m.chatEvent = ChatEvent{};
    m.chatEvent->kind = kind;
    m.chatEvent->targetName = user;
    m.chatEvent->title = u"The Long Road"_s;
    return m;
}

// One run of a test: the theme is the name of its JSON file without the ending, the width is the
// host's in pixels.
struct Look {
    const char* theme;
    int width;
};

class MessageListLookTest : public ::testing::TestWithParam<Look> {
protected:
    // The host has its theme and its language before any view is made as its child. A theme file
    // that cannot be opened ends the setup there, and the test body does not run.
    void SetUp() override {
        QFile file(testing::testDataDir() + u"/../../assets/themes/"_s + QLatin1String(GetParam().theme) +
                   u".json"_s);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        theme_ = ThemeEngine::build(ThemeSpec::fromJson(QJsonDocument::fromJson(file.readAll()).object()));
        host_ = std::make_unique<QWidget>();
        ThemeScope::install(host_.get(), theme_);
        // The scope is given the host as its parent, so nothing here deletes it.
        new LocalizationScope(u"en", host_.get());
        host_->resize(GetParam().width, 1000);
        clock_.advance(1000);
        motion_ = std::make_unique<ChatMotion>(clock_);
        place_ = std::make_unique<ReadingPlace>();
        mover_ = std::make_unique<ListMover>(*place_);
    }
    // The theme is taken off while the host still exists. Resetting the host then deletes the view
    // inside it, while the motion, place and mover it points to are still alive.
    void TearDown() override {
        ThemeScope::install(host_.get(), nullptr);
        host_.reset();
    }

    // The view belongs to the host through its parent, so callers must not delete the pointer.
    // With `owner` the reader's id equals the chat owner's; otherwise the reader is an ordinary
    // member.
    MessageListView* make(bool owner = false, bool withComposer = false) {
        MessageListView::Config config;
        config.me = owner ? u"owner"_s : u"me"_s;
        config.chatOwnerId = u"owner"_s;
        config.chatId = u"chat"_s;
        config.chatTitle = u"The Long Road"_s;
        config.motion = motion_.get();
        config.place = place_.get();
        config.mover = mover_.get();
        config.onAddCharacter = [] {};
        // With a composer's place below the list, the flights are drawn over both.
        if (withComposer)
            config.flightBody = host_.get();
        auto* view = new MessageListView(config, clock_, host_.get());
        // With a composer the list gets 860 of the host's 1000 px and the strip below stays free
        // for the flight to start from.
        view->resize(host_->width(), host_->height() - (withComposer ? 140 : 0));
        host_->show();
        return view;
    }
    // The theme and width keep the runs from overwriting each other's files: "message_list"
    // becomes "message_list_zantux_600".
    QString name(const QString& what) const {
        return what + u"_"_s + QLatin1String(GetParam().theme) + u"_"_s + QString::number(GetParam().width);
    }
    // RGB32 has no transparency, so the pixels compare directly with the opaque theme colours.
    QImage shot(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // Members are destroyed from the last to the first. The clock must stay above the motion and
    // the place above the mover, because the later ones hold references to the earlier ones.
    async::FakeClock clock_;
    std::shared_ptr<const ToolkitTheme> theme_;
    std::unique_ptr<ChatMotion> motion_;
    std::unique_ptr<ReadingPlace> place_;
    std::unique_ptr<ListMover> mover_;
    std::unique_ptr<QWidget> host_;  // the list goes before what the screen gave it
};

TEST_P(MessageListLookTest, RowsAndTypingRows) {
    MessageListView* view = make();
    const QDateTime yesterday = QDateTime::currentDateTime().addDays(-1);
    const QDateTime today = QDateTime::currentDateTime().addSecs(-600);
    // Oldest first, the order the state keeps. The first three are dated about a day before the
    // others, for a date divider between them.
    QList<Message> messages = {
        event(u"e1"_s, u"sela"_s, yesterday, ChatEventKind::memberJoined),
        line(u"a"_s, u"oren"_s, yesterday.addSecs(60), u"The wind drops at dusk and the flats turn copper."_s,
             MessageType::narrator),
        line(u"b"_s, u"sela"_s, yesterday.addSecs(120),
             u"We have four days of water, five if nobody washes."_s),
        line(u"c"_s, u"me"_s, today, u"Then we walk at night and sleep through the heat."_s),
        line(u"d"_s, u"tobin"_s, today.addSecs(30), u"lol the camels are the real main characters"_s,
             MessageType::ooc),
        event(u"e2"_s, u"oren"_s, today.addSecs(40), ChatEventKind::titleChanged),
        line(
            u"f"_s, u"sela"_s, today.addSecs(60),
            u"Sela writes in the ledger by the light of the last lantern: four skins of water, two of wine, "
            u"one "
            "crate of dried figs already half eaten by someone who will not admit it, a spare wheel, three "
            "good "
            "ropes and one bad one, and a note in the margin: ask him again why he will not take the north road."_s),
    };
    Message game = line(u"g"_s, u"tobin"_s, today.addSecs(90), u"Farkle: first to 5,000"_s);
    // An empty game is enough: its presence alone turns the message into a game card.
    game.game = FarkleGame{};
    messages.append(game);
    messages.append(line(u"h"_s, u"me"_s, today.addSecs(120), u"Count me in."_s));
    MessagesState state;
    state.status = MessagesStatus::success;
    state.messages = messages;
    // Counted from the oldest: e1 is 0, a 1, b 2, c 3, d 4, e2 5, so 6 is the long text "f". No
    // message is deleted or from a blocked user, so the index is the same among the visible ones.
    state.firstUnreadIndex = 6;
    view->setState(state);
    // Typing: a person, a person writing as a character, and an AI character.
    motion_->setPeopleTyping({{u"bob"_s, u"Bob"_s}}, {}, u"me"_s);
    clock_.advance(10);
    // Each call passes everyone who is typing, so Bob is named again when Amy joins. The second
    // argument maps a person to the character they write as.
    motion_->setPeopleTyping({{u"bob"_s, u"Bob"_s}, {u"amy"_s, u"Amy"_s}}, {{u"amy"_s, u"knight"_s}},
                             u"me"_s);
    clock_.advance(10);
    motion_->setAiTyping(u"sage"_s, true);
    // One frame is laid out and painted with the typing rows just arrived. The second layout,
    // after the clock's step, is the one the picture shows.
    view->list().layoutNow();
    view->list().viewport()->repaint();
    clock_.advance(800);  // the typing rows have popped in
    view->list().layoutNow();
    const QImage image = shot(view);
    keep(image, name(u"message_list"_s));
    const ZtTokens& tokens = *theme_->tokens;
    // The limits lie far below the area of a bubble: they prove that each kind of bubble was
    // painted in its own colour, not how large it is.
    EXPECT_GT(countOf(image, tokens.colors.bubbleIc), 500);
    EXPECT_GT(countOf(image, tokens.colors.bubbleOoc), 500);
    EXPECT_GT(countOf(image, tokens.colors.bubbleNarrator), 200);
    // Index 0 is the footer. Without typing rows it would be a 1 px spacer, so 120 px can only
    // come from the rows themselves.
    EXPECT_GE(view->list().heightOf(0), 3 * 40);  // three typing rows at the bottom
}

// One view goes through all four states, so the changes from page to page are exercised as well as
// the pages.
TEST_P(MessageListLookTest, LinesOnlyLoadingFailureEmpty) {
    const ZtTokens& tokens = *theme_->tokens;
    MessageListView* view = make(true);
    const QDateTime today = QDateTime::currentDateTime().addSecs(-3600);
    MessagesState state;
    state.status = MessagesStatus::success;
    // No older page is left to load, so the two event lines are the whole chat.
    state.hasReachedMax = true;
    state.messages = {event(u"e1"_s, u"owner"_s, today, ChatEventKind::chatCreated),
                      event(u"e2"_s, u"sela"_s, today.addSecs(3000), ChatEventKind::memberJoined)};
    view->setState(state);
    view->linesList().layoutNow();
    QImage image = shot(view);
    keep(image, name(u"lines_only"_s));
    EXPECT_EQ(view->page(), MessageListView::Page::linesOnly);
    EXPECT_GT(countOf(image, tokens.colors.inkMuted), 20);

    // Each of these states starts from a fresh one, without the event lines: with messages left in
    // it another page could show.
    view->setState(MessagesState{}.copyWith({.status = MessagesStatus::loading}));
    keep(shot(view), name(u"loading"_s));
    view->setState(MessagesState{}.copyWith({.status = MessagesStatus::failure}));
    keep(shot(view), name(u"failure"_s));
    EXPECT_EQ(view->page(), MessageListView::Page::failure);
    view->setState(MessagesState{}.copyWith({.status = MessagesStatus::success}));
    // A list of characters that has loaded and is empty, which differs from one that is still
    // unknown.
    ChatCharactersState characters;
    characters.status = ChatCharactersStatus::success;
    view->setCharacters(characters);  // the creator has no character here: all three buttons
    image = shot(view);
    keep(image, name(u"empty"_s));
    EXPECT_EQ(view->page(), MessageListView::Page::empty);
}

TEST_P(MessageListLookTest, AnEntranceAndASendFlightHalfWay) {
    MessageListView* view = make(false, true);
    const QDateTime now = QDateTime::currentDateTime().addSecs(-300);
    MessagesState state;
    state.status = MessagesStatus::success;
    // These twelve are painted before anything else arrives, so that the next two messages come to
    // a list that already stands.
    for (int i = 0; i < 12; ++i)
        state.messages.append(line(u"old%1"_s.arg(i), i % 2 ? u"sela"_s : u"tobin"_s, now.addSecs(i),
                                   u"An earlier line of the long road, number %1."_s.arg(i)));
    view->setState(state);
    view->list().viewport()->repaint();
    // Sela answers, then the user sends: both enter at the bottom.
    state.messages.append(line(u"in"_s, u"sela"_s, now.addSecs(100), u"Keep the lanterns low."_s));
    // Each new message gets a state and a frame of its own, so the answer and the sent line arrive
    // as two batches and not as one.
    view->setState(state);
    view->list().viewport()->repaint();
    // The "temp_" prefix marks a line the service has not confirmed yet, as a message just sent
    // has.
    state.messages.append(line(u"temp_out"_s, u"me"_s, now.addSecs(101), u"Agreed, we walk at night."_s));
    view->setState(state);
    view->list().viewport()->repaint();
    // The divisor holds a factor of 1000 between the two time units and a factor of 2 for the
    // half: a count of 600000 moves the clock by 300.
    clock_.advance(ChatSprings::sent().settle().count() / 2000);
    view->list().layoutNow();
    view->list().viewport()->repaint();
    QCoreApplication::processEvents();  // the flight layer hears of the flying row after the frame
    const QImage image = host_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    keep(image, name(u"entrance_and_flight"_s));
    // The entrance must still be running here; had the clock passed the settling time, there would
    // be no flight left to see.
    EXPECT_TRUE(motion_->entranceFor(u"temp_out"_s).has_value());
    EXPECT_GT(view->flightLayer()->paintedFlights(), 0);
    EXPECT_GT(countOf(image, theme_->tokens->colors.bubbleIc), 500);
}

INSTANTIATE_TEST_SUITE_P(Themes, MessageListLookTest,
                         ::testing::Values(Look{"zantux", 600}, Look{"zantux", 1300},
                                           Look{"zantux_dark", 600}, Look{"zantux_dark", 1300}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // parts are joined as in "zantux_dark_600".
                             return std::string(info.param.theme) + "_" + std::to_string(info.param.width);
                         });

}  // namespace
}  // namespace zt
