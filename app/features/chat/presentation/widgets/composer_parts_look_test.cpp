// Renders the composer's second part in a host window 420 and 1300 px wide, for looking at: the input
// row with its plus, speaker and emoji buttons, the emoji picker space full and tight, the speaker
// panel (an empty group chat, a direct chat, players' groups with the narrator), the plus menu, the
// attachment previews, the video progress row. Each picture is checked for what its layout must
// show; with ZT_LOOK_DIR set they are also written there as PNG files.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"
#include "features/chat/presentation/cubit/message_composer_cubit.h"
#include "features/chat/presentation/mentions/mention_text_field.h"
#include "features/chat/presentation/widgets/composer_pill.h"
#include "features/chat/presentation/widgets/message_input_bar.h"
#include "features/chat/presentation/widgets/speaker_picker.h"
#include "features/chat/video/video_preparer.h"
#include "l10n/localizations.h"
#include "libs/async/detach.h"
#include "libs/async/fake_clock.h"
#include "libs/async/shared_result.h"
#include "testing/support/test_support.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {
namespace {

// Does nothing unless the variable names a directory, so an ordinary run leaves no files behind.
void keep(const QImage& image, const QString& name) {
    const QString dir = qEnvironmentVariable("ZT_LOOK_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        image.save(dir + u"/"_s + name + u".png"_s);
    }
}

// The last argument is the time of adding in milliseconds since the epoch; small numbers such as
// 1, 2 and 3 are enough to give characters a distinct order.
ChatCharacter chatCharacter(const QString& id, const QString& owner, bool isPublic, qint64 at) {
    ChatCharacter c;
    c.characterId = id;
    c.ownerId = owner;
    c.isPublic = isPublic;
    c.addedAt = QDateTime::fromMSecsSinceEpoch(at);
    return c;
}

// A video backend that holds its compression, so the progress row stays on screen.
class HeldVideoBackend : public VideoBackend {
public:
    // Stays open until cancel completes it, which is what keeps compress suspended.
    async::Completer<std::optional<CompressedClip>> pending;
    QCoro::Task<std::optional<qint64>> lengthOf(QString) override { co_return 5'000'000; }
    QCoro::Task<bool> canCompress(QString) override { co_return true; }
    // Reports 42 percent before it suspends, so the row has a fixed fraction to draw. The shared
    // result is a named local and so lives in the coroutine frame across the wait.
    QCoro::Task<std::optional<CompressedClip>> compress(QString, VideoStep, VideoProgress progress) override {
        progress(0.42);
        const async::SharedResult<std::optional<CompressedClip>> result = pending.result();
        std::optional<CompressedClip> clip = co_await result;
        co_return clip;
    }
    // Offers no ready clip, while canCompress says yes, which leaves compression as the way to a
    // result.
    QCoro::Task<std::optional<CompressedClip>> sendableAsIs(QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> poster(QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QSize>> imageSize(QString) override { co_return std::nullopt; }
    // Ends the held compression with no clip, as a cancelled one would, and so lets the waiting
    // coroutine run to its end.
    QCoro::Task<void> cancel() override {
        pending.complete(std::nullopt);
        co_return;
    }
    QCoro::Task<void> clean() override { co_return; }
};

class ComposerPartsLookTest : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite() {
        QFile file(testing::testDataDir() + u"/../../assets/themes/zantux.json"_s);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ThemeScope::setAppTheme(
            ThemeEngine::build(ThemeSpec::fromJson(QJsonDocument::fromJson(file.readAll()).object())));
    }

    void SetUp() override {
        // With animations running, a picture or a height could be taken halfway through a
        // transition.
        setComposerAnimationsDisabled(true);
        new LocalizationScope(u"en", &window_);
        auto* column = new QVBoxLayout(&window_);
        column->setContentsMargins(0, 0, 0, 0);
        // Zero spacing and margins let the list and bar heights add up to exactly the window
        // height, which the picker test's sums rely on.
        column->setSpacing(0);
        list_ = new QLabel(u"(messages)"_s, &window_);
        list_->setAlignment(Qt::AlignCenter);
        // As the chat screen's message area: it asks for no height of its own.
        list_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
        // Stretch 1 gives the list whatever height the bar leaves, down to nothing.
        column->addWidget(list_, 1);
        window_.setAutoFillBackground(true);
        window_.resize(GetParam(), 720);
        window_.show();
        QApplication::setActiveWindow(&window_);
    }
    // Deletes the bar while the fixture is still whole and animations are still off, then clears
    // the pointer so that nothing reaches the deleted widget.
    void TearDown() override {
        delete bar_;
        bar_ = nullptr;
        setComposerAnimationsDisabled(false);
    }

    // Replaces the bar with one for the given chat. The speaker and characters are stored first
    // because the context's callbacks read them from the fixture, possibly as early as the bar's
    // construction.
    MessageInputBarState* make(bool direct, Speaker speaker, QList<ChatCharacter> characters, bool narrate) {
        delete bar_;
        speaker_ = speaker;
        characters_ = std::move(characters);
        MessageInputBar view;
        view.controller = &controller_;
        view.chatId = u"chat-1"_s;
        view.isDirect = direct;
        view.mayNarrate = narrate;
        view.onAddCharacters = [] {};
        ComposerContext context;
        context.composer = &composer_;
        context.clock = &clock_;
        context.speaker = [this] { return speaker_; };
        context.chatCharacters = [this] { return characters_; };
        context.participants = [] {
            ChatParticipant ann;
            ann.userId = u"ann"_s;
            ann.username = u"Ann"_s;
            return QList<ChatParticipant>{ann};
        };
        context.myUserId = u"me"_s;
        context.account = [] {
            User me;
            // The account has the same id as myUserId and as the owner of mine1 and mine2, which
            // makes those two the user's own characters.
            me.id = u"me"_s;
            me.username = u"Morgan"_s;
            return std::optional<User>(me);
        };
        context.aiFeaturesOn = [] { return true; };
        // Ids outside the table give no character. The table is static, so it is built once, at
        // the first lookup.
        context.characterOf = [](const QString& id) -> std::optional<CandidateCharacter> {
            static const QHash<QString, QString> names{{u"mine1"_s, u"Elowen"_s},
                                                       {u"mine2"_s, u"Brask"_s},
                                                       {u"ann1"_s, u"Sir Roland"_s},
                                                       {u"ann2"_s, u"Quill"_s},
                                                       {u"bob1"_s, u"Vex"_s}};
            if (names.contains(id)) {
                return CandidateCharacter{names.value(id), std::nullopt};
            }
            return std::nullopt;
        };
        // Builds a preparer around a new held backend at each call. The raw pointer is taken
        // before the move and doesn't own the backend: it is valid only while the preparer keeps
        // that backend alive.
        context.videoPreparer = [this] {
            auto backend = std::make_unique<HeldVideoBackend>();
            held_ = backend.get();
            return std::make_unique<VideoPreparer>(std::move(backend), 52428800, std::chrono::seconds(120),
                                                   VideoPreparer::HevcTest(), VideoHost::computer);
        };
        // Answers at once with a fixed slot, so asking for an upload place needs no server.
        context.services.uploadSlot = [](QString, qint64, QString) -> QCoro::Task<ChatImageUploadInfo> {
            co_return ChatImageUploadInfo{u"http://127.0.0.1/x"_s, u"http://127.0.0.1/x"_s, u"x"_s};
        };
        bar_ = new MessageInputBarState(view, context, &window_);
        static_cast<QVBoxLayout*>(window_.layout())->addWidget(bar_);
        settle();
        return bar_;
    }
    // Moves the fake clock by 6 × 250 = 1500 ms in steps, handling events after each, so work that
    // one step starts can finish in a later one.
    void settle() {
        for (int i = 0; i < 6; ++i) {
            clock_.advance(250);
            QApplication::processEvents();
        }
        window_.layout()->activate();
        QApplication::processEvents();
    }
    // The prefix and the width keep these files apart from other pictures in the same directory,
    // for example composer2_row_420.png.
    QImage shot(const QString& name) {
        settle();
        const QImage image = window_.grab().toImage();
        keep(image, u"composer2_"_s + name + u"_"_s + QString::number(GetParam()));
        return image;
    }

    // The objects the bar refers to are declared before window_, so they are destroyed after it.
    async::FakeClock clock_;
    MentionTextEditingController controller_;
    MessageComposerCubit composer_{[](MessageAdded) {}};
    Speaker speaker_;
    QList<ChatCharacter> characters_;
    QWidget window_;
    QLabel* list_ = nullptr;
    HeldVideoBackend* held_ = nullptr;
    MessageInputBarState* bar_ = nullptr;
};

// The character's id reaches the tooltip as a name: mine1 is looked up through characterOf and
// comes back as Elowen.
TEST_P(ComposerPartsLookTest, TheInputRow) {
    make(false, Speaker::character(u"mine1"_s), {chatCharacter(u"mine1"_s, u"me"_s, false, 1)}, true);
    shot(u"row"_s);
    EXPECT_TRUE(bar_->plusButton()->isVisible());
    EXPECT_TRUE(bar_->speakerButton()->isVisible());
    EXPECT_TRUE(bar_->emojiButton()->isVisible());
    EXPECT_EQ(bar_->speakerButton()->toolTip(), u"Speaking as Elowen"_s);
}

// Takes the picker through full, shortened, tight, full again and tight once more by resizing the
// window alone. The picker stays open throughout, so each state has to follow from the height that
// is left.
TEST_P(ComposerPartsLookTest, TheEmojiPickerFullAndTight) {
    make(false, Speaker::yourself(), {}, false);
    bar_->toggleEmojiPicker();
    shot(u"picker_full"_s);
    // At 720 px the window has room for the full 400 px.
    EXPECT_EQ(bar_->pickerSpace()->height(), 400);
    EXPECT_FALSE(bar_->pickerTight());
    // The window made short while the picker is open: nothing holds it tall, and the space takes the
    // room that is left (the message list gives up its own first).
    const int bar = bar_->height() - bar_->pickerSpace()->height();
    // bar is the height without the picker space. A window of bar + 240 therefore leaves exactly
    // 240 for the space once the list is down to 0.
    window_.resize(GetParam(), bar + 240);
    // A resize may take several rounds of events to reach the window and its layouts, so the test
    // polls for up to 2000 ms. The heights are printed on failure to show which part didn't
    // follow.
    ASSERT_TRUE(testing::spinUntil(
        [&] {
            settle();
            return window_.height() == bar + 240 && bar_->pickerSpace()->height() == 240;
        },
        2000))
        << "window " << window_.height() << " px, space " << bar_->pickerSpace()->height() << ", list "
        << list_->height();
    // 240 px is below the full 400 but not below 200, so the picker is smaller without being
    // tight.
    EXPECT_FALSE(bar_->pickerTight());
    EXPECT_EQ(list_->height(), 0);
    // Less than 200 px left: the panel is tight, at least 120 high.
    window_.resize(GetParam(), bar + 150);
    ASSERT_TRUE(testing::spinUntil(
        [&] {
            settle();
            return window_.height() == bar + 150 && bar_->pickerTight();
        },
        2000))
        << "window " << window_.height() << " px, space " << bar_->pickerSpace()->height();
    // Being tight changes the panel, while the space still takes all 150 px that are left.
    EXPECT_EQ(bar_->pickerSpace()->height(), 150);
    // Taller again: the full space comes back, and the list has the rest.
    window_.resize(GetParam(), 720);
    ASSERT_TRUE(testing::spinUntil(
        [&] {
            settle();
            return !bar_->pickerTight() && bar_->pickerSpace()->height() == 400;
        },
        2000));
    // With a bar of 60 px, say, the list would get 720 - 60 - 400 = 260.
    EXPECT_EQ(list_->height(), 720 - bar - 400);
    // Shrinks once more because the check before it restored the full size, and the picture is
    // meant to show the tight state.
    window_.resize(GetParam(), bar + 150);
    ASSERT_TRUE(testing::spinUntil(
        [&] {
            settle();
            return bar_->pickerTight();
        },
        2000));
    shot(u"picker_tight"_s);
    EXPECT_TRUE(bar_->pickerTight());
    // The panel's minimum of 120 fits within the 150 px of the space, so both bounds can hold
    // together.
    EXPECT_GE(bar_->pickerPanel()->height(), 120);
    EXPECT_LT(bar_->pickerSpace()->height(), 200);
}

// The first two cases have no characters although the speaker is mine1, so the panel must also
// open for a speaker that isn't in its list. The third mixes own characters with those of two
// other players, one of whom, bob, is not among the participants.
TEST_P(ComposerPartsLookTest, SpeakerPanels) {
    const struct {
        const char* name;
        bool direct;
        QList<ChatCharacter> characters;
        bool narrate;
    } cases[] = {
        {"empty_group", false, {}, false},
        {"direct", true, {}, false},
        {"players",
         false,
         {chatCharacter(u"mine1"_s, u"me"_s, false, 3), chatCharacter(u"mine2"_s, u"me"_s, false, 2),
          chatCharacter(u"ann1"_s, u"ann"_s, true, 1), chatCharacter(u"ann2"_s, u"ann"_s, true, 1),
          chatCharacter(u"bob1"_s, u"bob"_s, true, 1)},
         true},
    };
    // make gives each case a new bar with its panel closed, so a single toggle opens it.
    for (const auto& c : cases) {
        // Adds the case name to a failure, as the checks below are shared by the three cases.
        SCOPED_TRACE(c.name);
        make(c.direct, Speaker::character(u"mine1"_s), c.characters, c.narrate);
        bar_->toggleSpeakerPicker();
        shot(u"speaker_"_s + QString::fromLatin1(c.name));
        ASSERT_NE(bar_->speakerPanel(), nullptr);
        // Only the wide run fixes the width; the narrow one is left to the picture.
        if (GetParam() >= 600) {
            EXPECT_EQ(bar_->speakerPanel()->width(), 420);
        }
        auto* picker = bar_->speakerPanel()->findChild<SpeakerPicker*>();
        ASSERT_NE(picker, nullptr);
        // Visibility has to follow the mayNarrate flag that make passed on, in both directions.
        EXPECT_EQ(picker->narratorButton()->isVisible(), c.narrate);
    }
}

// Three scenes on one bar, in order: previews of a picture and a file, the plus menu above them,
// and the progress row of a held video.
TEST_P(ComposerPartsLookTest, PlusMenuPreviewsAndVideoProgress) {
    // The single character is flagged as AI although a player owns it, so the bar sees an AI
    // character in the chat.
    ChatCharacter ai = chatCharacter(u"ann1"_s, u"ann"_s, true, 1);
    ai.isAi = true;
    make(false, Speaker::yourself(), {ai}, false);
    Attachment picture;
    picture.id = u"p1"_s;
    picture.type = AttachmentType::image;
    Attachment file;
    file.id = u"f1"_s;
    file.type = AttachmentType::file;
    file.fileName = u"notes.pdf"_s;
    bar_->setAttachments({picture, file});
    shot(u"previews"_s);
    EXPECT_TRUE(bar_->attachmentPreviews()->isVisible());

    bar_->toggleMenu();
    const QImage menu = shot(u"plus_menu"_s);
    // Stops here when the menu is missing, since the card is searched for through this pointer.
    ASSERT_NE(bar_->plusMenu(), nullptr);
    QWidget* card = bar_->plusMenu()->findChild<QWidget*>(u"composer-plus-menu"_s);
    ASSERT_NE(card, nullptr);
    // The bound of 408 lies below both window widths, so a card stretched over the whole window
    // fails in either run.
    EXPECT_LE(card->width(), 400 + 8);
    // The second toggle closes the menu, so it doesn't cover the progress row in the last picture.
    bar_->toggleMenu();

    // The directory is removed when the test returns, so the clip exists until the video has been
    // cancelled.
    QTemporaryDir dir;
    QFile clip(dir.filePath(u"clip.mov"_s));
    ASSERT_TRUE(clip.open(QIODevice::WriteOnly));
    clip.write("0000");
    // Closing flushes the four bytes, so the file is complete on disk before the bar gets its
    // path.
    clip.close();
    // Started without waiting: the backend holds the compression until cancelVideo, so waiting
    // here would never get to that call.
    async::detach(bar_->sendPickedVideo(PickedFile(clip.fileName())), u"look"_s);
    shot(u"video_progress"_s);
    EXPECT_TRUE(bar_->videoProgressRow()->isVisible());
    bar_->cancelVideo();
    // Gives the released coroutine time to finish while the bar and the clip's directory still
    // exist.
    settle();
}

// Every scene runs in a narrow and a wide window; 600 is the split the speaker panel check uses.
INSTANTIATE_TEST_SUITE_P(Widths, ComposerPartsLookTest, ::testing::Values(420, 1300));

}  // namespace
}  // namespace zt
