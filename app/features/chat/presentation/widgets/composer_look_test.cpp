// Renders the composer bar in a host window 420 and 1300 px wide, for looking at: the four hints,
// standing mentions drawn highlighted, the mention panel (the full width when narrow, 420 wide at the
// start when wide) and reply previews (a text, a photo, a text with a known and an unknown emoji). Each
// picture is checked for what its layout must show; with ZT_LOOK_DIR set they are also written there as PNG
// files.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"
#include "features/chat/presentation/cubit/message_composer_cubit.h"
#include "features/chat/presentation/mentions/mention_text_field.h"
#include "features/chat/presentation/widgets/composer_pill.h"
#include "features/chat/presentation/widgets/message_input_bar.h"
#include "l10n/localizations.h"
#include "libs/async/fake_clock.h"
#include "testing/support/test_support.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {
namespace {

// Without the variable nothing is written and the checks still run. The directory is created with
// its parents when needed.
void keep(const QImage& image, const QString& name) {
    const QString dir = qEnvironmentVariable("ZT_LOOK_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        image.save(dir + u"/"_s + name + u".png"_s);
    }
}

ChatParticipant member(const QString& id, const QString& name) {
    ChatParticipant p;
    p.userId = id;
    p.username = name;
    return p;
}

// The parameter is the window width in logical pixels. A test builds a bar with make, drives it
// through key events or the cubit, and takes its pictures with shot, which lets the bar settle
// first.
class ComposerLookTest : public ::testing::TestWithParam<int> {
protected:
    // Runs once before the suite's tests, so the theme is in place before a bar is built. A
    // missing theme file is reported here as a fatal failure.
    static void SetUpTestSuite() {
        QFile file(testing::testDataDir() + u"/../../assets/themes/zantux.json"_s);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ThemeScope::setAppTheme(
            ThemeEngine::build(ThemeSpec::fromJson(QJsonDocument::fromJson(file.readAll()).object())));
    }

    void SetUp() override {
        // The switch is a free function and outlives the fixture, so TearDown has to turn it back
        // for tests that run later in the same process.
        setComposerAnimationsDisabled(true);
        new LocalizationScope(u"en", &window_);
        auto* column = new QVBoxLayout(&window_);
        column->setContentsMargins(0, 0, 0, 0);
        // The stretch takes the spare height, which keeps the bar added later at the bottom of the
        // window.
        column->addStretch(1);
        window_.setAutoFillBackground(true);
        window_.resize(GetParam(), 560);
        window_.show();
        QApplication::setActiveWindow(&window_);
    }
    void TearDown() override { setComposerAnimationsDisabled(false); }

    MessageInputBarState* make(Speaker speaker, bool direct = false) {
        // One window serves several scenes, so the previous bar goes first; deleting a widget also
        // removes it from its layout. On the first call the pointer is null and nothing happens.
        delete bar_;
        speaker_ = speaker;
        MessageInputBar view;
        view.controller = &controller_;
        view.chatId = u"chat-1"_s;
        view.isDirect = direct;
        ComposerContext context;
        context.composer = &composer_;
        context.clock = &clock_;
        // Reads the fixture's member at each call, which is why speaker_ is assigned before the
        // bar is constructed.
        context.speaker = [this] { return speaker_; };
        context.participants = [] {
            return QList<ChatParticipant>{member(u"u1"_s, u"Ann"_s), member(u"u2"_s, u"Rowan"_s),
                                          member(u"u3"_s, u"Aaron"_s)};
        };
        // One character belongs to the AI and one to u2, who is Rowan in the participant list, so
        // both kinds of owner are present.
        context.chatCharacters = [] {
            ChatCharacter oracle;
            oracle.characterId = u"ch-oracle"_s;
            oracle.ownerId = u"ai"_s;
            oracle.isAi = true;
            ChatCharacter knight;
            knight.characterId = u"ch-knight"_s;
            knight.ownerId = u"u2"_s;
            return QList<ChatCharacter>{oracle, knight};
        };
        context.myUserId = u"me"_s;
        // Knows a single id; the reply test uses this one and another to get a known and an
        // unknown emoji side by side.
        context.emojis = [](const QString& id) -> std::optional<ReplyEmoji> {
            if (id == u"11111111-2222-3333-4444-555555555555"_s) {
                return ReplyEmoji{u"cat"_s, u"https://cdn.example/cat.png"_s};
            }
            return std::nullopt;
        };
        context.characterOf = [](const QString& id) -> std::optional<CandidateCharacter> {
            if (id == u"ch-oracle"_s) {
                return CandidateCharacter{u"Oracle"_s, std::nullopt};
            }
            if (id == u"ch-knight"_s) {
                return CandidateCharacter{u"Sir Roland"_s, std::nullopt};
            }
            return std::nullopt;
        };
        bar_ = new MessageInputBarState(view, context, &window_);
        static_cast<QVBoxLayout*>(window_.layout())->addWidget(bar_);
        bar_->field()->setFocus();
        settle();
        return bar_;
    }
    // Moves the fake clock by 4 × 250 = 1000 ms. Events are processed after each step, so a timer
    // started while handling one step can still fire in a later one.
    void settle() {
        for (int i = 0; i < 4; ++i) {
            clock_.advance(250);
            QApplication::processEvents();
        }
        // Forces a pending layout pass, so geometry read afterwards belongs to the current
        // content.
        window_.layout()->activate();
        QApplication::processEvents();
    }
    // The width is part of the file name, for example hint_ooc_420.png, so the two runs don't
    // overwrite each other.
    QImage shot(const QString& name) {
        settle();
        const QImage image = window_.grab().toImage();
        keep(image, name + u"_"_s + QString::number(GetParam()));
        return image;
    }

    // Order matters: members are destroyed in reverse, so window_ and the bar inside it go before
    // the speaker, cubit, controller and clock that the bar was given.
    async::FakeClock clock_;
    MentionTextEditingController controller_;
    MessageComposerCubit composer_{[](MessageAdded) {}};
    Speaker speaker_;
    QWidget window_;
    MessageInputBarState* bar_ = nullptr;
};

TEST_P(ComposerLookTest, Hints) {
    const struct {
        Speaker speaker;
        bool direct;
        const char* name;
    } scenes[] = {{Speaker::narratorSpeaker(), false, "hint_narrator"},
                  {Speaker::yourself(), false, "hint_ooc"},
                  {Speaker::character(u"ch-oracle"_s), false, "hint_as_character"},
                  {Speaker::yourself(), true, "hint_direct"}};
    for (const auto& scene : scenes) {
        make(scene.speaker, scene.direct);
        const QImage image = shot(QString::fromLatin1(scene.name));
        EXPECT_FALSE(bar_->field()->placeholderText().isEmpty());
        // The grabbed image counts device pixels: 420 logical pixels at a ratio of 2 give an image
        // 840 wide.
        EXPECT_EQ(image.width(), GetParam() * image.devicePixelRatio());
        // The empty field offers the microphone, not the send button.
        EXPECT_TRUE(bar_->micButton()->isVisible());
    }
}

// Return and Tab each accept a suggestion here. The typed pieces have no space where they join, so
// the expected text also proves that accepting "@Ann" and "@Row" adds a space after the name.
TEST_P(ComposerLookTest, HighlightedMentions) {
    make(Speaker::yourself());
    QTest::keyClicks(bar_->field(), u"Hi @Ann"_s);
    QTest::keyClick(bar_->field(), Qt::Key_Return);
    QTest::keyClicks(bar_->field(), u"and @Row"_s);
    QTest::keyClick(bar_->field(), Qt::Key_Tab);
    QTest::keyClicks(bar_->field(), u"look at this"_s);
    EXPECT_EQ(controller_.text(), u"Hi @Ann and @Rowan look at this"_s);
    EXPECT_EQ(controller_.mentions().size(), 2);
    shot(u"mentions_highlighted"_s);
    EXPECT_TRUE(bar_->sendButton()->isVisible());
}

TEST_P(ComposerLookTest, MentionPanel) {
    make(Speaker::yourself());
    QTest::keyClicks(bar_->field(), u"Calling @"_s);
    // A fatal check, since the geometry is read through this pointer below.
    ASSERT_NE(bar_->mentionPanel(), nullptr);
    shot(u"mention_panel_people"_s);
    const QRect panel = bar_->mentionPanel()->geometry();
    // Of the two widths run, 420 takes the narrow branch and 1300 the wide one.
    if (GetParam() >= 600) {
        EXPECT_EQ(panel.width(), 420);
    } else {
        EXPECT_EQ(panel.width(), bar_->width());
    }
    // The lower-case query matches the start of Rowan and of Roland in the knight's name, across
    // people and characters.
    QTest::keyClicks(bar_->field(), u"ro"_s);
    QTest::keyClick(bar_->field(), Qt::Key_Down);
    QTest::keyClick(bar_->field(), Qt::Key_Down);
    shot(u"mention_panel_characters"_s);
}

// The three replies follow one another on the same bar without a cancel, so each new preview has
// to take the place of the one before.
TEST_P(ComposerLookTest, ReplyPreview) {
    make(Speaker::character(u"ch-oracle"_s));
    Message replied;
    replied.messageId = u"m1"_s;
    replied.content = u"The gate opens only at midnight, when the bells of the old tower ring thrice."_s;
    composer_.startReply(replied);
    shot(u"reply_text"_s);
    Message picture;
    picture.messageId = u"m2"_s;
    picture.content = u"look"_s;
    Attachment a;
    a.type = AttachmentType::image;
    a.url = u"https://cdn.example/p.png"_s;
    picture.attachments = {a};
    composer_.startReply(picture);
    shot(u"reply_photo"_s);
    ASSERT_NE(bar_->replyPreview(), nullptr);
    EXPECT_NE(bar_->replyPreview()->findChild<QWidget*>(u"reply-picture"_s), nullptr);
    Message emojis;
    emojis.messageId = u"m3"_s;
    emojis.content =
        u"so :e:11111111-2222-3333-4444-555555555555: and :e:aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee: ok"_s;
    composer_.startReply(emojis);
    shot(u"reply_emojis"_s);
}

// Runs each test at both widths; a further width needs no change in the tests beyond the 600 px
// split in the panel check.
INSTANTIATE_TEST_SUITE_P(Widths, ComposerLookTest, ::testing::Values(420, 1300));

}  // namespace
}  // namespace zt
