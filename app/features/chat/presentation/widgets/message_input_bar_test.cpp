// The composer bar in a window: the send path (commands with and without attachments, the emoji
// rewrite, text and attachments cleared together, one after-send call), Enter and Shift+Enter in the
// field, the mention panel (opening on "@", picking with the keyboard, Escape keeping the "@"
// dismissed, a spaced query matching nobody), the hint per speaker and the reply preview.

#include "features/chat/presentation/widgets/message_input_bar.h"

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/utils/bool_notifier.h"
#include "core/widgets/controls_test_support.h"
#include "core/widgets/new_feature_mark.h"
#include "features/chat/presentation/cubit/message_composer_cubit.h"
#include "features/chat/presentation/mentions/mention_picker.h"
#include "features/chat/presentation/mentions/mention_text_field.h"
#include "features/chat/presentation/widgets/composer_pill.h"
#include "libs/async/fake_clock.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {
namespace {

// Drives a real composer bar in a test window and checks what comes out of it. Input goes in as
// key and mouse events or straight into the text controller; results are read from lists and
// counters that the fixture's callbacks fill: messages, commands, after-send calls, choosers and
// recordings. Time moves only when a test advances the fake clock. The bar is built from the
// fixture's fields, so a test that needs another chat kind or dot sets it up and builds the bar
// again.
ChatParticipant member(const QString& id, const QString& name) {
    ChatParticipant p;
    p.userId = id;
    p.username = name;
    return p;
}

class MessageInputBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the bar is built and undone in TearDown(), since the switch is global and
        // would reach tests that run later in the same process.
        setComposerAnimationsDisabled(true);
        make(false);
    }
    void TearDown() override { setComposerAnimationsDisabled(false); }

    // `page`: the page to put the composer on, else the window's home page.
    void make(bool direct, QWidget* page = nullptr) {
        // Replaces any earlier bar. On the first call the pointer is null, which delete accepts;
        // after a page has taken the bar with it, the pointer must have been reset by the test.
        delete bar_;
        MessageInputBar view;
        view.controller = &controller_;
        view.chatId = u"chat-1"_s;
        view.onSend = [this] { ++afterSends_; };
        view.isDirect = direct;
        ComposerContext context;
        context.composer = &composer_;
        context.clock = &clock_;
        // Speaker and participants are read through the fixture at each call, so the bar sees the
        // fields as they are then.
        context.speaker = [this] { return speaker_; };
        context.participants = [this] { return participants_; };
        context.chatCharacters = [] { return QList<ChatCharacter>(); };
        context.myUserId = u"me"_s;
        context.chooseMicrophone = [this](QWidget*) { ++choosersOpened_; };
        // A recording starts by stopping playback; the count says one started, the throw ends it there.
        context.stopPlayback = [this]() -> QCoro::Task<void> {
            ++recordingsStarted_;
            // The unreachable co_return after the throw is what makes this lambda a coroutine. The
            // exception therefore ends up in the returned task and doesn't escape from the call
            // itself.
            throw std::runtime_error("no recorder here");
            co_return;
        };
        // The pointer is copied here, so a test has to set dmDot_ before make().
        context.dmSpeakAsDot = dmDot_;
        // Only "ch-oracle" resolves; any other id stands for a character whose name isn't known.
        context.characterOf = [](const QString& id) -> std::optional<CandidateCharacter> {
            if (id == u"ch-oracle"_s) {
                return CandidateCharacter{u"Oracle"_s, std::nullopt};
            }
            return std::nullopt;
        };
        // Each command is noted as one string with "-" for an absent value. An empty value stays
        // empty, which is why the expected roll ends in a bare "|" for its theme.
        context.commands.rollDice = [this](std::optional<QString> character, QString chat,
                                           std::optional<QString> label, std::optional<QString> type,
                                           QString notation, QString theme) -> QCoro::Task<bool> {
            commands_.append(u"roll %1|%2|%3|%4|%5|%6"_s.arg(character.value_or(u"-"_s), chat,
                                                             label.value_or(u"-"_s), type.value_or(u"-"_s),
                                                             notation, theme));
            // The answer tells the bar whether the command went out, so clearing online_ plays the
            // offline case.
            co_return online_;
        };
        context.commands.flipCoin = [this](std::optional<QString> character, QString chat,
                                           std::optional<QString> label, std::optional<QString> type,
                                           QString source) -> QCoro::Task<bool> {
            commands_.append(u"flip %1|%2|%3|%4|%5"_s.arg(
                character.value_or(u"-"_s), chat, label.value_or(u"-"_s), type.value_or(u"-"_s), source));
            co_return online_;
        };
        bar_ = new MessageInputBarState(view, context, page ? page : window_.home());
        if (page) {
            // A page passed in must already have a layout.
            page->layout()->addWidget(bar_);
        } else {
            window_.add(bar_);
        }
        bar_->show();
        // Typed keys and the Escape tests depend on the field holding the focus from the start.
        bar_->field()->setFocus();
        QApplication::processEvents();
    }

    // Goes through real key events, one per character, so the field's key handling and the mention
    // query run as they do for a writer.
    void type(const QString& text) {
        QTest::keyClicks(bar_->field(), text);
        QApplication::processEvents();
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(bar_->field(), k, modifiers);
        QApplication::processEvents();
    }
    // Sets the whole text at once without any key event, replacing what was there.
    void write(const QString& text) { controller_.setText(text); }

    // Outlive the window, which holds the composer.
    async::FakeClock clock_;
    MentionTextEditingController controller_;
    QList<MessageAdded> sent_;
    // Messages the cubit would send on end up in sent_ in order.
    MessageComposerCubit composer_{[this](MessageAdded e) { sent_.append(std::move(e)); }};
    // Members are destroyed in reverse order. Declared after clock, controller and cubit, the
    // window takes the bar down while these still exist.
    testing::ControlsWindow window_;
    Speaker speaker_ = Speaker::character(u"ch-oracle"_s);
    // The last entry has the id given as myUserId, so the mention list should leave it out.
    QList<ChatParticipant> participants_ = {member(u"u1"_s, u"Aaron"_s), member(u"u2"_s, u"Rowan"_s),
                                            member(u"u3"_s, u"Ann"_s), member(u"me"_s, u"Me"_s)};
    QStringList commands_;
    bool online_ = true;
    int afterSends_ = 0;
    int choosersOpened_ = 0;
    int recordingsStarted_ = 0;
    BoolNotifier* dmDot_ = nullptr;
    // Owned by its parent widget, so it goes when the window or the page holding it goes.
    MessageInputBarState* bar_ = nullptr;
};

// A recognised command goes out as a command and not as a message: sent_ stays empty in each case.
TEST_F(MessageInputBarTest, RollAndFlipCommandsGoToTheSocket) {
    struct Case {
        QString text;
        QStringList commands;
        QStringList said;
        QString textAfter;
        int afterSends;
    };
    // "/roll" without dice says why and keeps the text for correction. "/R" shows that the short
    // form and capitals work, and that what follows the dice becomes the label.
    const QList<Case> cases = {
        {u"/roll"_s, {}, {u"Pick at least one die."_s}, u"/roll"_s, 0},
        {u"/R 2d6+1 sneak attack"_s, {u"roll ch-oracle|chat-1|sneak attack|ic|2d6+1|"_s}, {}, QString(), 1},
        {u"/flip heads"_s, {u"flip ch-oracle|chat-1|heads|ic|command"_s}, {}, QString(), 1},
        {u"/flip"_s, {u"flip ch-oracle|chat-1|-|ic|command"_s}, {}, QString(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        commands_.clear();
        afterSends_ = 0;
        // The window keeps what was said in earlier cases, so only the part after this count
        // belongs to the current one.
        const qsizetype saidBefore = window_.said().size();
        write(c.text);
        bar_->send();
        QApplication::processEvents();
        EXPECT_EQ(commands_, c.commands);
        EXPECT_EQ(window_.said().mid(saidBefore), c.said);
        EXPECT_EQ(controller_.text(), c.textAfter);
        EXPECT_EQ(afterSends_, c.afterSends);
        EXPECT_TRUE(sent_.isEmpty());
        // The first case leaves its text in place on purpose, so the field is emptied by hand
        // before the next.
        controller_.clear();
    }
}

// Both commands answer false, so each tells the writer and neither counts as sent. The second
// write replaces the first text; what remains at the end shows that the failed "/coin" was kept.
TEST_F(MessageInputBarTest, ACommandThatCannotBeSentKeepsTheText) {
    online_ = false;
    write(u"/roll 1d20"_s);
    bar_->send();
    write(u"/coin"_s);
    bar_->send();
    QApplication::processEvents();
    EXPECT_EQ(window_.said(), (QStringList{u"Couldn't roll — you appear to be offline"_s,
                                           u"Couldn't flip the coin: you appear to be offline"_s}));
    EXPECT_EQ(controller_.text(), u"/coin"_s);
    EXPECT_EQ(afterSends_, 0);
}

// "/rolling" only begins like a command and goes out as plain text. "/roll 2d6" is a command by
// itself, but with a picture attached it becomes a message with its text unchanged.
TEST_F(MessageInputBarTest, PlainTextAndCommandsWithAttachmentsAreMessages) {
    write(u"/rolling"_s);
    bar_->send();
    Attachment picture;
    picture.id = u"a1"_s;
    picture.url = u"https://cdn.example/a1.png"_s;
    bar_->setAttachments({picture});
    write(u"/roll 2d6"_s);
    // With something to send, the send button is there; once text and attachments are gone, the
    // microphone is back. isVisibleTo() asks about the state within the bar, whatever the window
    // shows.
    EXPECT_TRUE(bar_->sendButton()->isVisibleTo(bar_));
    bar_->send();
    // An assertion rather than an expectation, because the lines below index into the list.
    ASSERT_EQ(sent_.size(), 2);
    EXPECT_EQ(sent_.at(0).content, u"/rolling"_s);
    EXPECT_EQ(sent_.at(0).messageType, u"ic"_s);
    EXPECT_EQ(sent_.at(0).characterId, u"ch-oracle"_s);
    EXPECT_EQ(sent_.at(1).content, u"/roll 2d6"_s);
    ASSERT_EQ(sent_.at(1).attachments.size(), 1);
    EXPECT_TRUE(commands_.isEmpty());
    // Text and attachments went together; the after-send call came once per send.
    EXPECT_TRUE(controller_.text().isEmpty());
    EXPECT_TRUE(bar_->attachments().isEmpty());
    EXPECT_EQ(afterSends_, 2);
    EXPECT_TRUE(bar_->micButton()->isVisibleTo(bar_));

    // Blank text without attachments sends nothing.
    write(u"   "_s);
    // The count stays at two, so spaces alone didn't become a message.
    bar_->send();
    EXPECT_EQ(sent_.size(), 2);
}

// The names are picked to trip a rewrite in several passes. ":cat:" becomes ":e:" plus cat's id
// and ":", which now contains ":e:"; a second pass for the emoji named "e" would rewrite that part
// again and spoil it.
TEST_F(MessageInputBarTest, CustomEmojisChosenByNameAreRewrittenInOnePass) {
    const QString cat = u"11111111-2222-3333-4444-555555555555"_s;
    const QString e = u"aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee"_s;
    bar_->rememberCustomEmoji(u"cat"_s, u"e"_s, cat);
    bar_->rememberCustomEmoji(u"e"_s, u"e"_s, e);
    write(u"look :cat: and :e:"_s);
    bar_->send();
    // The same name typed by hand in a later message is rewritten too.
    write(u":cat:"_s);
    // Sending clears the text but not the remembered names, so this message needs no new choice
    // from the picker.
    bar_->send();
    ASSERT_EQ(sent_.size(), 2);
    EXPECT_EQ(sent_.at(0).content, u"look :e:"_s + cat + u": and :e:"_s + e + u':');
    EXPECT_EQ(sent_.at(1).content, u":e:"_s + cat + u':');
}

TEST_F(MessageInputBarTest, EnterSendsShiftEnterBreaksTheLine) {
    type(u"one"_s);
    key(Qt::Key_Return, Qt::ShiftModifier);
    type(u"two"_s);
    EXPECT_EQ(controller_.text(), u"one\ntwo"_s);
    // The keypad's Enter arrives as another key with its own modifier and must still count as a
    // plain Enter.
    key(Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(sent_.size(), 1);
    EXPECT_EQ(sent_.at(0).content, u"one\ntwo"_s);
    EXPECT_TRUE(controller_.text().isEmpty());
    // A held Enter sends once.
    type(u"x"_s);
    // Built by hand because keyClick() sends a fresh press, not a repeat. The repeat neither sends
    // "x" nor adds a line break to it.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), /*autorep*/ true);
    QApplication::sendEvent(bar_->field(), &repeat);
    EXPECT_EQ(sent_.size(), 1);
    EXPECT_EQ(controller_.text(), u"x"_s);
}

// Enter has two meanings here: while the panel is open it picks the highlighted row, and only
// after that does it send.
TEST_F(MessageInputBarTest, PickingAMentionWithTheKeyboard) {
    type(u"Hi @"_s);
    ASSERT_TRUE(bar_->mentionQuery().has_value());
    // The same picker is used after more typing, so the query narrows its rows without making a
    // new one.
    MentionPicker* picker = bar_->mentionPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->tab(), MentionPicker::people);
    EXPECT_EQ(picker->rows().size(), 3);  // everyone but me
    type(u"an"_s);
    ASSERT_EQ(picker->rows().size(), 2);  // Ann begins with "an", Rowan holds it
    EXPECT_EQ(picker->rows().at(0).name(), u"Ann"_s);
    // The pick replaces "@an" with "@Ann" and a space. The space ends the query, which frees the
    // next Enter for sending.
    key(Qt::Key_Return);
    EXPECT_EQ(controller_.text(), u"Hi @Ann "_s);
    EXPECT_FALSE(bar_->mentionQuery().has_value());
    EXPECT_TRUE(sent_.isEmpty());
    key(Qt::Key_Return);
    ASSERT_EQ(sent_.size(), 1);
    // The message carries the user's id beside the text, so the mention doesn't rest on the name
    // alone.
    ASSERT_EQ(sent_.at(0).mentions.size(), 1);
    EXPECT_EQ(sent_.at(0).mentions.at(0).id, u"u3"_s);
}

// Aaron stands before Rowan in the participant list and both contain "ro". Rowan coming first
// therefore shows the ranking at work, not the list's order.
TEST_F(MessageInputBarTest, TheOrderFavoursNamesThatBeginWithTheQuery) {
    type(u"@ro"_s);
    ASSERT_NE(bar_->mentionPicker(), nullptr);
    QStringList names;
    for (const MentionCandidate& c : bar_->mentionPicker()->rows()) {
        names.append(c.name());
    }
    EXPECT_EQ(names, (QStringList{u"Rowan"_s, u"Aaron"_s}));
    // While the panel is open, Down moves the highlight to the second row instead of moving the
    // caret.
    key(Qt::Key_Down);
    EXPECT_EQ(bar_->mentionPicker()->highlighted(), 1);
}

TEST_F(MessageInputBarTest, EscapeKeepsThatAtDismissedUntilTheCaretLeavesIt) {
    type(u"@A"_s);
    ASSERT_TRUE(bar_->mentionQuery().has_value());
    key(Qt::Key_Escape);
    EXPECT_FALSE(bar_->mentionQuery().has_value());
    // The dismissal is kept as the offset of the "@", here the first character. Further typing
    // behind that "@" leaves the panel closed.
    EXPECT_EQ(bar_->dismissedMentionAt(), 0);
    type(u"a"_s);
    EXPECT_FALSE(bar_->mentionQuery().has_value());
    // Out of the query (past a line break) and back in: it opens again.
    key(Qt::Key_Home);
    // Home puts the caret before the "@", outside the query, and that forgets the dismissal. End
    // brings it back behind "@Aa", so the panel may open again.
    EXPECT_EQ(bar_->dismissedMentionAt(), std::nullopt);
    key(Qt::Key_End);
    EXPECT_TRUE(bar_->mentionQuery().has_value());
}

TEST_F(MessageInputBarTest, TheBackButtonDismissesTheMentionPanelInsteadOfLeaving) {
    type(u"Hi @A"_s);
    ASSERT_TRUE(bar_->mentionQuery().has_value());
    // The press is sent to the home page and not to the field, so the bar has to catch a back
    // button pressed elsewhere in the window.
    QMouseEvent back(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::BackButton, Qt::BackButton,
                     Qt::NoModifier);
    const bool delivered = QApplication::sendEvent(window_.home(), &back);
    EXPECT_TRUE(delivered);
    EXPECT_FALSE(bar_->mentionQuery().has_value());
    // In "Hi @A" the "@" sits at offset 3, after "H", "i" and the space. Back leaves the same mark
    // as Escape, so the "n" typed next doesn't reopen the panel.
    EXPECT_EQ(bar_->dismissedMentionAt(), 3);
    type(u"n"_s);
    EXPECT_FALSE(bar_->mentionQuery().has_value());
    // The depth is still that of the home page alone: the press was used up by the panel.
    EXPECT_EQ(window_.navigator()->depth(), 1);
}

// The composer on a chat page pushed over home, as a chat opens: Escape closes the innermost thing
// first. The plus menu over the emoji picker goes first, then the picker, and the chat stays; then
// the chat goes. A page pushed above the chat takes its own Escape, and the picker under it stays open.
TEST_F(MessageInputBarTest, EscapeClosesTheComposersMenuAndPickerBeforeTheChat) {
    Navigator* navigator = window_.navigator();
    QWidget* chat = nullptr;
    // The builder hands the page out through the captured pointer, and the test needs it to place
    // the composer there. Depth is now two: home and chat.
    navigator->push(std::make_unique<ShownAtOncePageRoute>(RouteSettings{u"chat"_s, {}}, [&chat] {
        chat = new QWidget;
        auto* column = new QVBoxLayout(chat);
        // The stretch takes the free height, so the composer added after it sits at the bottom of
        // the page.
        column->addStretch(1);
        return chat;
    }));
    QApplication::processEvents();
    ASSERT_NE(chat, nullptr);
    // Deletes the bar on the home page and builds one on the chat page, so only one composer is
    // there to answer Escape.
    make(false, chat);
    // Escape goes where the keyboard is: the focused widget, else the window.
    auto escape = [this] {
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target ? target : window_.window(), Qt::Key_Escape);
        QApplication::processEvents();
    };

    QTest::mouseClick(bar_->emojiButton(), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(bar_->pickerOpen());
    QTest::mouseClick(bar_->plusButton(), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_NE(bar_->plusMenu(), nullptr);
    // Menu and picker are both open, and a single Escape may take only the menu.
    escape();
    EXPECT_EQ(bar_->plusMenu(), nullptr);
    EXPECT_TRUE(bar_->pickerOpen()) << "one thing at a time";
    EXPECT_EQ(navigator->depth(), 2);
    escape();
    EXPECT_FALSE(bar_->pickerOpen());
    EXPECT_EQ(navigator->depth(), 2) << "the chat stays";
    EXPECT_TRUE(bar_->field()->hasFocus()) << "back to writing";

    QTest::mouseClick(bar_->emojiButton(), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(bar_->pickerOpen());
    QLineEdit* above = nullptr;
    navigator->push(std::make_unique<ShownAtOncePageRoute>(RouteSettings{u"above"_s, {}}, [&above] {
        above = new QLineEdit;
        return above;
    }));
    QApplication::processEvents();
    ASSERT_NE(above, nullptr);
    // The bar's picker is still open on the page below; moving the focus here makes the page above
    // the one that gets the key.
    above->setFocus();
    escape();
    EXPECT_EQ(navigator->depth(), 2) << "the page above went";
    EXPECT_TRUE(bar_->pickerOpen()) << "the picker under it stays";

    // With that page gone the composer's turn comes again, so the same key now closes the picker
    // left open.
    escape();
    EXPECT_FALSE(bar_->pickerOpen());
    EXPECT_EQ(navigator->depth(), 2);
    escape();
    EXPECT_EQ(navigator->depth(), 1) << "nothing open in the composer: Escape leaves the chat";
    // A later make() would otherwise delete a bar that is already destroyed.
    bar_ = nullptr;  // went with its page
}

// "@Zed" matches nobody, yet the panel stays with its empty line, since a single word may still be
// corrected. Once the query has a space and still no match, it is taken for ordinary text and
// marked dismissed at offset 0.
TEST_F(MessageInputBarTest, ASpacedQueryMatchingNobodyClosesThePanel) {
    type(u"@Zed"_s);
    ASSERT_TRUE(bar_->mentionQuery().has_value());
    EXPECT_EQ(bar_->mentionPicker()->emptyLine()->text(), u"No one here by that name"_s);
    type(u" went"_s);
    EXPECT_FALSE(bar_->mentionQuery().has_value());
    EXPECT_EQ(bar_->dismissedMentionAt(), 0);
}

// With no panel to claim it, the first Enter sends at once, and "@An" goes out as text without a
// mention.
TEST_F(MessageInputBarTest, DirectChatsHaveNoMentions) {
    make(true);
    type(u"@An"_s);
    EXPECT_FALSE(bar_->mentionQuery().has_value());
    key(Qt::Key_Return);
    ASSERT_EQ(sent_.size(), 1);
    EXPECT_TRUE(sent_.at(0).mentions.isEmpty());
}

TEST_F(MessageInputBarTest, TheHintFollowsTheSpeaker) {
    struct Case {
        Speaker speaker;
        bool direct;
        QString hint;
    };
    // The speaker is named only where the name is known. An unknown character falls back to the
    // general hint, and so does writing as yourself in a direct chat.
    const QList<Case> cases = {
        {Speaker::narratorSpeaker(), false, u"Describe what happens..."_s},
        {Speaker::yourself(), false, u"Write as yourself..."_s},
        {Speaker::character(u"ch-oracle"_s), false, u"Write as Oracle..."_s},
        {Speaker::character(u"ch-unknown"_s), false, u"Type a message..."_s},
        {Speaker::yourself(), true, u"Type a message..."_s},
    };
    for (const Case& c : cases) {
        speaker_ = c.speaker;
        // The bar is rebuilt for each case, so the hint is the one it chooses when it is made.
        make(c.direct);
        EXPECT_EQ(bar_->hintText(), c.hint);
        EXPECT_EQ(bar_->field()->placeholderText(), c.hint);
    }
}

TEST_F(MessageInputBarTest, TheDirectChatSpeakerButtonWearsTheNewDotWhileTheFlagSaysSo) {
    QWidget plain;
    EXPECT_EQ(bar_->withDmDot(&plain), &plain);  // a group chat: the button itself
    // Lives on the test's stack while the bar holds its address, so the bar has to go before this
    // scope ends.
    BoolNotifier unseen(true);
    dmDot_ = &unseen;
    make(true);
    auto* button = new QWidget;
    auto* dotted = qobject_cast<NewFeatureDot*>(bar_->withDmDot(button));
    ASSERT_NE(dotted, nullptr);
    EXPECT_TRUE(dotted->shows());
    EXPECT_EQ(dotted->child(), button);
    // The dot follows the notifier by itself, without the bar being built again.
    unseen.setValue(false);
    EXPECT_FALSE(dotted->shows());
    delete dotted;
    dmDot_ = nullptr;
    // Replaces the bar that knows the local notifier with one that doesn't, before the notifier is
    // destroyed.
    make(false);
}

// The press length is measured on the fake clock, so the limit can be tested to the millisecond:
// nothing at 499, the chooser at 500.
TEST_F(MessageInputBarTest, HoldingOrRightClickingTheMicrophoneOpensTheChooserInsteadOfRecording) {
    QToolButton* mic = bar_->micButton();
    ASSERT_TRUE(mic->isVisible());
    EXPECT_NE(bar_->findChild<QObject*>(u"composer-mic-hold"_s), nullptr);

    // A hold of half a second opens the chooser, and letting go is no click.
    QTest::mousePress(mic, Qt::LeftButton, {}, QPoint(20, 20));
    clock_.advance(499);
    EXPECT_EQ(choosersOpened_, 0);
    clock_.advance(1);
    QTest::mouseRelease(mic, Qt::LeftButton, {}, QPoint(20, 20));
    QApplication::processEvents();
    EXPECT_EQ(choosersOpened_, 1);
    // The button was held past the limit, so the release must not also start a recording.
    EXPECT_EQ(recordingsStarted_, 0);

    // A short press records.
    QTest::mouseClick(mic, Qt::LeftButton, {}, QPoint(20, 20));
    // The clock hasn't moved between press and release, so this counts as a click; the recording
    // shows up through the stopPlayback callback.
    QApplication::processEvents();
    EXPECT_EQ(choosersOpened_, 1);
    EXPECT_EQ(recordingsStarted_, 1);

    // A secondary click opens the chooser.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(20, 20), mic->mapToGlobal(QPoint(20, 20)));
    // The event is delivered directly, so the count can be checked without processing the queue
    // first.
    QApplication::sendEvent(mic, &menu);
    EXPECT_EQ(choosersOpened_, 2);
    EXPECT_EQ(recordingsStarted_, 1);
}

TEST_F(MessageInputBarTest, RedraftsAndRepliesComeFromTheComposerHolder) {
    // A redraft puts its text into the field with the caret behind it: "try again" has nine
    // characters, hence offset 9.
    composer_.redraft(u"try again"_s);
    EXPECT_EQ(controller_.text(), u"try again"_s);
    EXPECT_EQ(controller_.selection(), TextSelection::collapsed(9));
    Message replied;
    replied.messageId = u"m1"_s;
    replied.content = u"hello there"_s;
    composer_.startReply(replied);
    QApplication::processEvents();
    ASSERT_NE(bar_->replyPreview(), nullptr);
    auto* preview = qobject_cast<ReplyPreview*>(bar_->replyPreview());
    ASSERT_NE(preview, nullptr);
    preview->closeButton()->click();
    // The cubit drops the reply as soon as the close button is clicked, while the preview widget
    // goes only after the clock has moved on.
    EXPECT_FALSE(composer_.state().replyingTo.has_value());
    clock_.advance(10);
    EXPECT_EQ(bar_->replyPreview(), nullptr);
}

}  // namespace
}  // namespace zt
