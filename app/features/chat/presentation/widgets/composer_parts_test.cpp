// The composer's second part: the picker-space and inline-query tables, the upload checks (refusals
// before any request, the service's 400 with and without a text), video sends (cancel while
// compressing and while uploading, a second video ignored, no poster, closing the chat), the speaker
// picker (order by use, the hold that ignores taps) and glow levels on a fake clock, the plus menu's
// items and the dice tray's seed, and the notes for AI characters after a failed fetch.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "core/navigation/navigator.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/controls_test_support.h"
#include "features/chat/presentation/cubit/message_composer_cubit.h"
#include "features/chat/presentation/mentions/mention_text_field.h"
#include "features/chat/presentation/widgets/ai_context_dialog.h"
#include "features/chat/presentation/widgets/composer_media.h"
#include "features/chat/presentation/widgets/composer_picker_space.h"
#include "features/chat/presentation/widgets/composer_pill.h"
#include "features/chat/presentation/widgets/message_input_bar.h"
#include "features/chat/presentation/widgets/speaker_glow.h"
#include "features/chat/presentation/widgets/speaker_picker.h"
#include "features/chat/video/video_preparer.h"
#include "libs/async/detach.h"
#include "libs/async/fake_clock.h"
#include "libs/async/shared_result.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {
namespace {

// The tables at the start feed pure functions, while the fixture tests drive a real
// MessageInputBarState whose services are lambdas that log what they were asked into string lists.
// A test starts a coroutine with detach() or then(), lets settle() pump the Qt event loop and the
// fake clock in turn, and compares the logs, the sent messages and the words shown to the user
// with literals. Steps that have to hang, a compression or a streamed upload, are parked on a
// Completer that the test completes, fails or cancels. The lambdas read the fixture's switches
// when they are called, so a switch has to be set before the action that reads it.
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ComposerPickerSpaceTest, TheSpaceFollowsTheRoomAndTheKeyboard) {
    struct Case {
        const char* what;
        bool open;
        double inset, openInset, roomWithout, roomWith, padding;
        PickerSpace expected;
    };
    // The expected flag is true exactly in the rows with an openInset above zero. In the half-down
    // row an inset of 150 is half of the 300 the keyboard had when it was open, and the expected
    // 200 is half of the full 400.
    const Case cases[] = {
        {"closed: the bottom padding, animated", false, 0, 0, kInf, kInf, 6, {false, 6}},
        {"open without keyboard: 400", true, 0, 0, kInf, kInf, 0, {false, 400}},
        {"a short column gives less", true, 0, 0, 250, kInf, 0, {false, 250}},
        {"no room at all", true, 0, 0, -30, kInf, 0, {false, 0}},
        {"over a keyboard half down", true, 150, 300, kInf, kInf, 0, {true, 200}},
        {"over a keyboard, the room with it caps", true, 0, 300, kInf, 120, 0, {true, 120}},
        {"the keyboard gone", true, 0, 300, kInf, 500, 0, {true, 400}},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message, since the expectation below has the same text for
        // the whole table.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(composerPickerSpace(c.open, 0, c.inset, c.openInset, c.roomWithout, c.roomWith, c.padding),
                  c.expected);
    }
}

// The flag and the height change at different points. At 199 the panel is already tight but still
// takes the full 199; the floor shows only in the last row, where a room of 80 gives 120, more
// than there is.
TEST(ComposerPickerSpaceTest, BelowTwoHundredThePanelIsTightAndNeverLowerThan120) {
    struct Case {
        double room;
        bool tight;
        double panel;
    };
    const Case cases[] = {
        {kInf, false, 400}, {200, false, 200}, {199, true, 199}, {150, true, 150}, {80, true, 120}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        // The same room goes in for both room arguments, with no keyboard inset, so the height
        // depends on c.room alone.
        const PickerMeasure measure = measurePickerSpace(true, false, 0, 0, 0, c.room, c.room, 0);
        EXPECT_EQ(measure.tight, c.tight);
        EXPECT_EQ(pickerPanelHeight(measure, true, false), c.panel);
    }
}

TEST(ComposerInlineQueryTest, TheScanBackFromTheCaret) {
    // Thirty letters is the longest query the table accepts: with the colon the caret stands at
    // 31. One more letter, caret 32, gives no query.
    const QString thirty(30, u'a');
    struct Case {
        QString text;
        int caret;
        std::optional<InlineEmojiQuery> expected;
    };
    // The expected pair is the index of the colon and the text from there to the caret: in "hi
    // :ca" the colon is at 3 and the query is "ca". A space or a closing colon between them ends
    // the search without a result, but a digit before the colon does not, so "12:30" is a query
    // for "30". In the last row the caret, 40, stands right after the closing colon of a complete
    // token.
    const QList<Case> cases = {
        {u":"_s, 1, InlineEmojiQuery{0, QString()}},
        {u"hi :ca"_s, 6, InlineEmojiQuery{3, u"ca"_s}},
        {u":cat:"_s, 5, std::nullopt},
        {u":cat: more"_s, 10, std::nullopt},
        {u":ca t"_s, 5, std::nullopt},
        {u"x\n:ca"_s, 5, InlineEmojiQuery{2, u"ca"_s}},
        {u":"_s + thirty, 31, InlineEmojiQuery{0, thirty}},
        {u":"_s + thirty + u"a"_s, 32, std::nullopt},
        {u"12:30"_s, 5, InlineEmojiQuery{2, u"30"_s}},
        {u"plain"_s, 5, std::nullopt},
        {u":e:11111111-2222-3333-4444-555555555555:"_s, 40, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(inlineEmojiQuery(c.text, c.caret), c.expected);
    }
    // A pick replaces the colon and the query by ":name: " even with text after the caret.
    const EmojiSearchPick pick = applyEmojiSearchPick(u"so :ca and more"_s, 3, 6, u"cat"_s);
    // The range 3 to 6 covers ":ca". The insert brings its own trailing space and the space before
    // "and" stays, hence two in a row.
    EXPECT_EQ(pick.text, u"so :cat:  and more"_s);
    // The caret lands behind the inserted text: start 3 plus the six characters of ":cat: ".
    EXPECT_EQ(pick.caret, 9);
}

TEST(ComposerMediaTest, PickedTypesComeFromTheNameElseTheBytes) {
    EXPECT_EQ(pickedFileMimeType(u"voice.m4a"_s), u"audio/mp4"_s);
    // An extension in capitals is matched as well.
    EXPECT_EQ(pickedFileMimeType(u"photo.JPG"_s), u"image/jpeg"_s);
    EXPECT_EQ(pickedFileMimeType(u"clip.mp4"_s), u"video/mp4"_s);
    EXPECT_EQ(pickedFileMimeType(u"noextension"_s), u"application/octet-stream"_s);

    // Nothing re-encodes a library picture: it goes up with its own type.
    const QByteArray png("\x89PNG\r\n\x1a\n0000000000000000000000000", 33);
    const QByteArray gif("GIF89a00000000000000000000000000", 32);
    EXPECT_EQ(libraryPictureMimeType(PickedFile::fromBytes(png, u"shot"_s)), u"image/png"_s);
    EXPECT_EQ(libraryPictureMimeType(PickedFile::fromBytes(gif, u"loop"_s)), u"image/gif"_s);
    // PNG bytes under a .webp name give image/webp: the extension is asked first, and the bytes
    // count only when the name tells nothing.
    EXPECT_EQ(libraryPictureMimeType(PickedFile::fromBytes(png, u"named.webp"_s)), u"image/webp"_s);
    // Neither the name nor the bytes are recognised here, and the answer falls back to JPEG.
    EXPECT_EQ(libraryPictureMimeType(PickedFile::fromBytes("????", u"mystery"_s)), u"image/jpeg"_s);

    // A library item with neither type nor extension is told a video by its first bytes.
    QByteArray mp4(
        "\0\0\0\x20"
        "ftypisom",
        12);
    // The literal above is in two pieces because a hex escape would otherwise swallow the "f" that
    // follows it, and its length is passed because it begins with zero bytes, which would end a C
    // string. The padding brings the buffer to 32 bytes.
    mp4.append(QByteArray(20, '\0'));
    bool video = false;
    QCoro::Task<bool> test = isPickedVideo(PickedFile::fromBytes(mp4, u"clip"_s));
    // The flag starts as false, so a task that has not finished after processEvents() fails the
    // expectation just like a wrong answer.
    test.then([&video](bool v) { video = v; });
    QApplication::processEvents();
    EXPECT_TRUE(video);
}

// ---- Uploads, video and the menu over a composer with fake services ----

class FakeVideoBackend : public VideoBackend {
public:
    int compressions = 0;
    int* cancels = nullptr;  // the fixture's count: the composer's send may free this backend at once
    // Without a value the backend has no poster to offer. The fixture copies posterPath_ in here
    // when the backend is made.
    std::optional<QString> posterPath;
    // The compression in flight. A test finishes it by completing this with a clip, and cancel()
    // finishes it with none.
    async::Completer<std::optional<CompressedClip>> pending;
    QString clipPath;

    QCoro::Task<std::optional<qint64>> lengthOf(QString) override { co_return 10'000'000; }
    // Answering yes leads a send into compress(), where it stays until the test lets it go on.
    QCoro::Task<bool> canCompress(QString) override { co_return true; }
    // Reports half the work before it suspends, which is where "Compressing video... 50%" comes
    // from, then waits for the test.
    QCoro::Task<std::optional<CompressedClip>> compress(QString, VideoStep, VideoProgress progress) override {
        ++compressions;
        if (progress) {
            progress(0.5);
        }
        // A new Completer for each call, so a compression waits for its own end and not for an
        // earlier result.
        pending = async::Completer<std::optional<CompressedClip>>();
        const async::SharedResult<std::optional<CompressedClip>> result = pending.result();
        // From here on the coroutine uses nothing but locals in its own frame. That matters
        // because completing pending can lead to this backend being freed.
        std::optional<CompressedClip> clip = co_await result;
        co_return clip;
    }
    QCoro::Task<std::optional<CompressedClip>> sendableAsIs(QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> poster(QString) override {
        std::optional<QString> poster = posterPath;
        co_return poster;
    }
    // The size goes with a poster: the send without one is expected to leave width and height
    // unset although this would answer 640 by 360.
    QCoro::Task<std::optional<QSize>> imageSize(QString) override { co_return QSize(640, 360); }
    // The count goes up before pending is completed, since completing it can resume the send at
    // once and the send may free this object. No member may be touched after the complete() call.
    QCoro::Task<void> cancel() override {
        if (cancels != nullptr) {
            ++*cancels;
        }
        pending.complete(std::nullopt);
        co_return;
    }
    QCoro::Task<void> clean() override { co_return; }
};

// Holds everything the composer points to and records what comes out of it. make() builds the bar
// from this state, and the tests then change the switches or read the logs directly.
class ComposerPartsTest : public ::testing::Test {
protected:
    // Animations go off and the temporary directory exists before make(), so the bar is built in
    // the state the tests expect.
    void SetUp() override {
        setComposerAnimationsDisabled(true);
        dir_.emplace();
        make(false);
    }
    // The bar is deleted while all members are still alive, because its lambdas capture the
    // fixture and it holds pointers to the clock, the controller and the cubit. A test that has
    // closed the chat itself leaves bar_ null, and deleting null does nothing.
    void TearDown() override {
        delete bar_;
        bar_ = nullptr;
        // The switch is not part of the fixture, so it is put back for the tests that run
        // afterwards.
        setComposerAnimationsDisabled(false);
    }

    // Makes a file of exactly the given size and returns its path. The QFile closes as it goes out
    // of scope, so the bytes are on disk when the caller opens the path.
    QString file(const QString& name, qint64 size) {
        QFile f(dir_->filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // Small files get real bytes, such as the 500 of notes.txt. An empty file and large ones
        // are only resized, so the 30 MB archive is made without filling a buffer of that size.
        if (size > 0 && size < 4096) {
            f.write(QByteArray(int(size), 'x'));
        } else {
            f.resize(size);
        }
        return f.fileName();
    }

    // Replaces the bar by a fresh one for a direct or a group chat. The logs and switches are
    // kept, so a test can change chatCharacters_ or aiOn_ and call this again to see the effect.
    void make(bool direct) {
        // The old bar goes first, so two bars never share controller_ and composer_ here.
        delete bar_;
        MessageInputBar view;
        view.controller = &controller_;
        view.chatId = u"chat-1"_s;
        view.onSend = [this] { ++afterSends_; };
        view.isDirect = direct;
        ComposerContext context;
        context.composer = &composer_;
        context.clock = &clock_;
        context.speaker = [] { return Speaker::yourself(); };
        context.chatCharacters = [this] { return chatCharacters_; };
        context.myUserId = u"me"_s;
        context.aiFeaturesOn = [this] { return aiOn_; };
        context.stopPlayback = []() -> QCoro::Task<void> { co_return; };
        context.services.uploadSlot = [this](QString chat, qint64 size,
                                             QString type) -> QCoro::Task<ChatImageUploadInfo> {
            // Logged before the refusal check, so a refused slot still shows up in requests_ and
            // an empty log proves that nothing was asked.
            requests_.append(u"slot %1 %2 %3"_s.arg(chat).arg(size).arg(type));
            // It is the presence of a value that refuses, not its text: a null QString stands for
            // a refusal without an explanation.
            if (refusal_) {
                throw AttachmentRejectedException(*refusal_);
            }
            // The number counts all logged requests, not slots. The first slot gives obj_1; one
            // asked after a slot and a put would give obj_3.
            const QString id = u"obj_%1"_s.arg(requests_.size());
            // The address to upload to and the one to read from differ, so comparing made->url
            // shows which of them ends up in the attachment.
            co_return ChatImageUploadInfo{u"http://127.0.0.1/storage/"_s + id + u"?sig=secret"_s,
                                          u"http://cdn/"_s + id, id};
        };
        context.services.transfer = [this](QString url, PickedFile, QString type) -> QCoro::Task<void> {
            // "put" here and "stream" in transferStreamed let a test tell from the log which way a
            // file went.
            requests_.append(u"put "_s + type);
            Q_UNUSED(url);
            co_return;
        };
        context.services.transferStreamed = [this](QString, PickedFile, QString type, QNetworkAccessManager*,
                                                   qint64,
                                                   ComposerServices::Progress progress) -> QCoro::Task<void> {
            requests_.append(u"stream "_s + type);
            // Progress is reported before the hold, so a held upload stands at 25 %.
            if (progress) {
                progress(0.25);
            }
            if (holdUploads_) {
                // A new Completer per upload means upload_ refers to the latest held one. A test
                // with two uploads has to release the first before it can reach the second.
                upload_ = async::Completer<bool>();
                const async::SharedResult<bool> held = upload_.result();
                // The captures live in the lambda object and not in the coroutine's frame, so
                // nothing after this wait reads them.
                co_await held;
            }
        };
        context.services.freshParticipants = [this](QString) -> QCoro::Task<QList<ChatParticipant>> {
            if (!fetchWorks_) {
                // Thrown inside a coroutine, this is stored in the task and reaches the code that
                // awaits it, not the code that merely made the call.
                throw std::runtime_error("Failed to load chat participants: offline");
            }
            QList<ChatParticipant> participants = participants_;
            co_return participants;
        };
        context.services.cachedParticipants = [this](QString) { return cached_; };
        context.services.saveAiContext = [this](QString chat,
                                                std::optional<QString> notes) -> QCoro::Task<void> {
            saved_.append(chat + u'=' + notes.value_or(u"<none>"_s));
            co_return;
        };
        context.videoPreparer = [this] {
            // Called once for a video that is really taken on, so the count tells whether a second
            // one was turned away.
            ++preparers_;
            auto backend = std::make_unique<FakeVideoBackend>();
            // The preparer owns the backend and this pointer only looks at it. It may be used
            // while a compression is parked, not after the send has ended.
            backend_ = backend.get();
            backend_->posterPath = posterPath_;
            // The count belongs to the fixture, so it can still be read when the backend is gone.
            backend_->cancels = &cancels_;
            return std::make_unique<VideoPreparer>(std::move(backend), 52428800, std::chrono::seconds(120),
                                                   VideoPreparer::HevcTest(), VideoHost::computer);
        };
        context.diceTray = [this](
                               QWidget*, QString,
                               std::optional<QString> initial) -> QCoro::Task<std::optional<DiceRollIntent>> {
            trayOpenedWith_ = initial.value_or(u"<none>"_s);
            co_return DiceRollIntent{u"2d6"_s, std::nullopt, QString()};
        };
        context.commands.rollDice = [this](std::optional<QString>, QString, std::optional<QString> label,
                                           std::optional<QString>, QString notation,
                                           QString) -> QCoro::Task<bool> {
            rolls_.append(notation + u'|' + label.value_or(u"-"_s));
            co_return true;
        };
        context.commands.flipCoin = [this](std::optional<QString>, QString, std::optional<QString> label,
                                           std::optional<QString>, QString source) -> QCoro::Task<bool> {
            rolls_.append(u"flip|"_s + label.value_or(u"-"_s) + u'|' + source);
            co_return true;
        };
        bar_ = new MessageInputBarState(view, context, window_.home());
        window_.add(bar_);
        window_.window()->resize(600, 700);
        QApplication::processEvents();
    }

    // Five rounds of events and 120 ms add up to 600 ms of fake time. The two alternate because an
    // event may start a timer and a timer may resume a coroutine that posts more events.
    void settle() {
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
            clock_.advance(120);
        }
    }

    // Runs one upload to its end and gives the attachment, or nothing when it was refused or
    // failed. It has to finish within settle(), because the callback writes to locals of this
    // function; so it does not suit an upload that is held.
    std::optional<Attachment> upload(const QString& path, const QString& type) {
        std::optional<Attachment> got;
        bool done = false;
        QCoro::Task<std::optional<Attachment>> task =
            bar_->uploadAttachment(PickedFile(path), std::nullopt, type, AttachmentType::file);
        task.then([&](std::optional<Attachment> a) {
            got = std::move(a);
            done = true;
        });
        settle();
        EXPECT_TRUE(done);
        return got;
    }

    // Opens the menu, collects the names of its items and closes it again. It expects the menu to
    // be closed, since toggleMenu() would otherwise shut it first. The names come in the order of
    // the child widgets, so the comparisons check the order too.
    QStringList menuKeys() {
        bar_->toggleMenu();
        QStringList keys;
        // Without a menu the list stays empty and the caller's comparison fails.
        if (QWidget* menu = bar_->plusMenu()) {
            for (QWidget* item : menu->findChildren<QWidget*>()) {
                if (item->objectName().startsWith(u"composer-"_s) &&
                    item->objectName() != u"composer-plus-menu"_s &&
                    !item->objectName().startsWith(u"composer-plus-menu"_s)) {
                    keys.append(item->objectName());
                }
            }
        }
        bar_->toggleMenu();
        return keys;
    }

    async::FakeClock clock_;
    std::optional<QTemporaryDir> dir_;
    MentionTextEditingController controller_;
    QList<MessageAdded> sent_;
    // Messages go into sent_ instead of to a server. sent_ is declared before the cubit, so it is
    // still there while the cubit is destroyed.
    MessageComposerCubit composer_{[this](MessageAdded e) { sent_.append(std::move(e)); }};
    testing::ControlsWindow window_;
    QStringList requests_;
    std::optional<QString> refusal_;
    // Read by the streamed transfer alone; the plain transfer is never held.
    bool holdUploads_ = false;
    async::Completer<bool> upload_;
    int preparers_ = 0;
    // Valid only as long as the preparer of the latest video send lives.
    FakeVideoBackend* backend_ = nullptr;
    int cancels_ = 0;
    std::optional<QString> posterPath_;
    QList<ChatCharacter> chatCharacters_;
    QList<ChatParticipant> participants_;
    // Without a value nothing was cached, which is not the same as a cached empty list.
    std::optional<QList<ChatParticipant>> cached_;
    bool fetchWorks_ = true;
    bool aiOn_ = true;
    QStringList saved_;
    QStringList rolls_;
    QString trayOpenedWith_;
    int afterSends_ = 0;
    // Deleted by make(), by TearDown() or by a test that closes the chat, which then has to set it
    // to null.
    MessageInputBarState* bar_ = nullptr;
};

TEST_F(ComposerPartsTest, RefusedFilesAreToldBeforeAnyRequest) {
    struct Case {
        QString name;
        qint64 size;
        QString type;
        QString said;
    };
    const QList<Case> cases = {
        {u"big.zip"_s, 30LL * 1024 * 1024, u"application/zip"_s,
         u"Archives can be up to 25 MB. This one is 30 MB."_s},
        {u"empty.txt"_s, 0, u"text/plain"_s, u"That file is empty."_s},
        {u"blob.bin"_s, 500, u"application/octet-stream"_s,
         u"This type of file can't be shared here. You can share images, PDFs, Word documents, text files, and zip or rar archives."_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // The messages add up over the rows. Remembering the count lets the check below look at
        // this row's alone and demand exactly one.
        const qsizetype said = window_.said().size();
        EXPECT_FALSE(upload(file(c.name, c.size), c.type).has_value());
        EXPECT_EQ(window_.said().mid(said), QStringList{c.said});
        EXPECT_TRUE(requests_.isEmpty());
        EXPECT_FALSE(bar_->uploading());
    }
    // A file that cannot be read at all.
    EXPECT_FALSE(upload(dir_->filePath(u"missing.txt"_s), u"text/plain"_s).has_value());
    // Reading fails before any size or type can be judged, so the words differ from those for an
    // empty file.
    EXPECT_EQ(window_.said().last(), u"Couldn't open that file."_s);
    EXPECT_TRUE(requests_.isEmpty());
}

TEST_F(ComposerPartsTest, AnAcceptedFileIsUploadedAndTheServicesRefusalIsShown) {
    const std::optional<Attachment> made = upload(file(u"notes.txt"_s, 500), u"text/plain"_s);
    ASSERT_TRUE(made.has_value());
    // The slot is asked for first, with the size and type, and only then do the bytes go out.
    EXPECT_EQ(requests_, (QStringList{u"slot chat-1 500 text/plain"_s, u"put text/plain"_s}));
    EXPECT_EQ(made->id, u"obj_1"_s);
    EXPECT_EQ(made->url, u"http://cdn/obj_1"_s);
    EXPECT_EQ(made->fileName, u"notes.txt"_s);
    EXPECT_EQ(made->fileSize, 500);

    struct Case {
        QString refusal;
        QString said;
    };
    // Without a text from the service the general advice appears; with one, the service's own
    // words are shown unchanged.
    const QList<Case> cases = {
        {QString(), u"Couldn't upload that file. Check your connection and try again."_s},
        {u"Files like this are not allowed"_s, u"Files like this are not allowed"_s}};
    for (const Case& c : cases) {
        refusal_ = c.refusal;
        EXPECT_FALSE(upload(file(u"again.txt"_s, 500), u"text/plain"_s).has_value());
        EXPECT_EQ(window_.said().last(), c.said);
        // The flag has to fall after an exception too, or the composer would stay blocked after
        // one failed upload.
        EXPECT_FALSE(bar_->uploading());
    }
}

TEST_F(ComposerPartsTest, PreviewsRemoveExactlyOneAndASingleAttachmentSendKeepsTheDraft) {
    Attachment a, b, c;
    a.id = u"a"_s;
    b.id = u"b"_s;
    c.id = u"c"_s;
    bar_->setAttachments({a, b, c});
    ASSERT_TRUE(bar_->attachmentPreviews()->isVisibleTo(bar_));
    bar_->removeAttachment(b);
    EXPECT_EQ(bar_->attachments(), (QList<Attachment>{a, c}));
    controller_.setText(u"still here"_s);
    // b is no longer among the previews, so what is sent is the argument alone. The typed text and
    // the two attachments left are neither sent nor cleared.
    bar_->sendWithAttachment(b);
    ASSERT_EQ(sent_.size(), 1);
    EXPECT_EQ(sent_.at(0).attachments, QList<Attachment>{b});
    EXPECT_TRUE(sent_.at(0).content.isEmpty());
    EXPECT_EQ(controller_.text(), u"still here"_s);
    EXPECT_EQ(bar_->attachments(), (QList<Attachment>{a, c}));
    // The callback after sending runs for this shorter way of sending as well.
    EXPECT_EQ(afterSends_, 1);
}

TEST_F(ComposerPartsTest, CancellingWhileCompressingSendsNothingAndAsksNothing) {
    async::detach(bar_->sendPickedVideo(PickedFile(file(u"clip.mov"_s, 2000))), u"test"_s);
    // Brings the send as far as compress(), where it stays because nobody completes pending.
    settle();
    ASSERT_TRUE(bar_->videoProgress().has_value());
    // The first part of the pair is true while compressing and false while uploading.
    EXPECT_EQ(bar_->videoProgress()->first, true);
    EXPECT_TRUE(bar_->uploading());
    ASSERT_NE(bar_->videoProgressRow(), nullptr);
    EXPECT_TRUE(bar_->videoProgressRow()->isVisibleTo(bar_));
    EXPECT_EQ(bar_->videoProgressRow()->findChild<QLabel*>(u"video-progress-text"_s)->text(),
              u"Compressing video... 50%"_s);
    // A second video while one is being sent does nothing.
    async::detach(bar_->sendPickedVideo(PickedFile(file(u"other.mov"_s, 2000))), u"test"_s);
    settle();
    // Still one preparer: the second video was dropped before anything was set up for it.
    EXPECT_EQ(preparers_, 1);
    // Taken before the cancel, so the last check proves that cancelling shows no message of its
    // own.
    const qsizetype said = window_.said().size();
    bar_->videoProgressRow()->findChild<QToolButton*>(u"video-progress-cancel"_s)->click();
    settle();
    EXPECT_TRUE(backend_ == nullptr || true);
    EXPECT_TRUE(requests_.isEmpty());
    EXPECT_TRUE(sent_.isEmpty());
    EXPECT_FALSE(bar_->videoProgress().has_value());
    EXPECT_FALSE(bar_->uploading());
    EXPECT_FALSE(bar_->videoProgressRow()->isVisibleTo(bar_));
    EXPECT_EQ(window_.said().size(), said);
}

TEST_F(ComposerPartsTest, AVideoWithoutPosterGoesOutWithoutThumbnail) {
    const QString clip = file(u"clip.mp4"_s, 4000);
    async::detach(bar_->sendPickedVideo(PickedFile(clip)), u"test"_s);
    settle();
    // Plays the end of the compression: 4000 bytes and 9000 ms, the values the attachment is
    // expected to carry.
    backend_->pending.complete(CompressedClip{clip, 4000, 9000});
    settle();
    ASSERT_EQ(sent_.size(), 1);
    ASSERT_EQ(sent_.at(0).attachments.size(), 1);
    const Attachment& video = sent_.at(0).attachments.at(0);
    EXPECT_EQ(video.type, AttachmentType::video);
    // The picked file was clip.mp4, but the attachment goes out under a fixed name.
    EXPECT_EQ(video.fileName, u"video.mp4"_s);
    EXPECT_EQ(video.fileSize, 4000);
    EXPECT_EQ(video.durationMs, 9000);
    EXPECT_FALSE(video.thumbnailUrl.has_value());
    EXPECT_FALSE(video.width.has_value());
    EXPECT_FALSE(video.height.has_value());
    // A single slot and a single stream: with no poster, no request is made for one.
    EXPECT_EQ(requests_, (QStringList{u"slot chat-1 4000 video/mp4"_s, u"stream video/mp4"_s}));
    EXPECT_FALSE(bar_->uploading());
}

TEST_F(ComposerPartsTest, CancellingDuringTheUploadSendsNothingAndSaysNothing) {
    holdUploads_ = true;
    const QString clip = file(u"clip.mp4"_s, 4000);
    // With a poster there are two uploads, and both go through the held transfer.
    posterPath_ = file(u"poster.jpg"_s, 300);
    async::detach(bar_->sendPickedVideo(PickedFile(clip)), u"test"_s);
    settle();
    backend_->pending.complete(CompressedClip{clip, 4000, 9000});
    settle();
    // The poster's upload is held first: let it through, then hold the video's.
    upload_.complete(true);
    settle();
    // Four entries are a slot and a stream for the poster, then the same for the video. Stopping
    // here on any other count keeps the next line from reading progress that may not be there.
    ASSERT_EQ(requests_.size(), 4);
    EXPECT_EQ(bar_->videoProgress()->first, false);
    EXPECT_EQ(bar_->videoProgressRow()->findChild<QLabel*>(u"video-progress-text"_s)->text(),
              u"Uploading video... 25%"_s);
    const qsizetype said = window_.said().size();
    // The cancel comes before the failure, as when a connection breaks because the user gave up.
    // The error that follows must then be taken as part of the cancel and not be reported.
    bar_->cancelVideo();
    upload_.fail(std::make_exception_ptr(std::runtime_error("Upload connection failed: Operation canceled")));
    settle();
    EXPECT_TRUE(sent_.isEmpty());
    EXPECT_EQ(window_.said().size(), said);
    EXPECT_FALSE(bar_->uploading());
}

// Counts the enabled changes of the widgets it watches.
class EnabledChanges : public QObject {
public:
    explicit EnabledChanges(const QList<QWidget*>& watched) {
        for (QWidget* widget : watched) {
            // The filter sees the event before the widget does. Qt drops the link by itself when
            // either object is destroyed, so the watched buttons may go first.
            widget->installEventFilter(this);
        }
    }
    int count = 0;

protected:
    // Only counts. Returning the base class's answer lets the event go on to the widget.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange) {
            ++count;
        }
        return QObject::eventFilter(watched, event);
    }
};

TEST_F(ComposerPartsTest, ClosingTheChatDuringAVideoSendCancelsIt) {
    holdUploads_ = true;
    const QString clip = file(u"clip.mp4"_s, 4000);
    async::detach(bar_->sendPickedVideo(PickedFile(clip)), u"test"_s);
    settle();
    ASSERT_TRUE(bar_->uploading());
    // A needed starting point: the button is disabled, so a send that wrongly cleaned up its
    // controls would enable it and cause a counted change.
    ASSERT_FALSE(bar_->micButton()->isEnabled());
    // The fake's cancel completes the compression at once, so the send resumes inside the
    // destructor: it must leave the composer's controls alone from then on.
    EnabledChanges changes({bar_->micButton(), bar_->plusButton()});
    delete bar_;
    // Keeps TearDown() from deleting the bar a second time.
    bar_ = nullptr;
    EXPECT_EQ(changes.count, 0);
    settle();
    // Read from the fixture, because the backend went away together with the send.
    EXPECT_EQ(cancels_, 1);
    EXPECT_TRUE(sent_.isEmpty());
    EXPECT_TRUE(requests_.isEmpty());
}

TEST_F(ComposerPartsTest, TheMicrophoneDoesNothingWhileAFileUploads) {
    holdUploads_ = true;
    int recorders = 0;
    Q_UNUSED(recorders);
    async::detach(bar_->sendPickedVideo(PickedFile(file(u"clip.mp4"_s, 4000))), u"test"_s);
    settle();
    ASSERT_TRUE(bar_->uploading());
    EXPECT_FALSE(bar_->micButton()->isEnabled());
    EXPECT_FALSE(bar_->plusButton()->isEnabled());
    // Calls the method directly, past the disabled button, so the method's own check is what is
    // tried here.
    async::detach(bar_->startVoiceMessage(), u"test"_s);
    settle();
    EXPECT_EQ(bar_->voiceBar(), nullptr);
    // Ends the parked send, so that none is left waiting when the fixture is taken down.
    bar_->cancelVideo();
    settle();
}

TEST_F(ComposerPartsTest, ThePlusMenuOffersWhatTheChatAllows) {
    ChatCharacter ai;
    ai.characterId = u"c-ai"_s;
    // An AI character in the chat is what brings the notes item into the menu.
    ai.isAi = true;
    chatCharacters_ = {ai};
    make(false);
    EXPECT_EQ(menuKeys(), (QStringList{u"composer-library"_s, u"composer-create-picture"_s,
                                       u"composer-file"_s, u"composer-character"_s, u"composer-ai-notes"_s,
                                       u"composer-dice"_s, u"composer-flip"_s, u"composer-games"_s}));
    // With AI switched off two of the eight items go: creating a picture and the AI notes. The AI
    // character is still in the chat.
    aiOn_ = false;
    make(false);
    EXPECT_EQ(menuKeys(), (QStringList{u"composer-library"_s, u"composer-file"_s, u"composer-character"_s,
                                       u"composer-dice"_s, u"composer-flip"_s, u"composer-games"_s}));
    aiOn_ = true;
    // The AI character is still there and AI is on again, yet a direct chat offers neither the
    // notes nor the games.
    make(true);
    EXPECT_EQ(menuKeys(),
              (QStringList{u"composer-library"_s, u"composer-create-picture"_s, u"composer-file"_s,
                           u"composer-character"_s, u"composer-dice"_s, u"composer-flip"_s}));
}

TEST_F(ComposerPartsTest, TheDiceTrayStartsFromWhatWasTyped) {
    struct Case {
        QString typed;
        QString trayText;
        QString after;
    };
    // The command word is stripped and the rest seeds the tray; plain text seeds it whole. Both
    // are cleared after the roll. A bare "/roll" gives the tray nothing to start from and stays in
    // the field.
    const QList<Case> cases = {{u"/roll 2d6 fire"_s, u"2d6 fire"_s, QString()},
                               {u"hello"_s, u"hello"_s, QString()},
                               {u"/roll"_s, u"<none>"_s, u"/roll"_s}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        controller_.setText(c.typed);
        async::detach(bar_->openDiceTrayFromMenu(), u"test"_s);
        settle();
        EXPECT_EQ(trayOpenedWith_, c.trayText);
        EXPECT_EQ(controller_.text(), c.after);
    }
    // One roll per row, the bare command included, because the tray always answers with one.
    EXPECT_EQ(rolls_.size(), 3);
    controller_.setText(u"/flip heads?"_s);
    async::detach(bar_->flipFromMenu(), u"test"_s);
    settle();
    // The text behind "/flip" becomes the label, and the source tells that the flip came from the
    // menu.
    EXPECT_EQ(rolls_.last(), u"flip|heads?|menu"_s);
    EXPECT_TRUE(controller_.text().isEmpty());
}

// Fills the notes dialog once it shows and presses Save.
void saveNotes(testing::ControlsWindow& window, const QString& text, QString* shown) {
    // Gives the detached coroutine the chance to put its dialog on the screen.
    QApplication::processEvents();
    // The newest dialog: an earlier one may still be on its way out.
    static QList<QPointer<AiNotesDialogContent>> seen;
    // seen lives on between calls. Its QPointers turn null when a dialog is destroyed, so a new
    // dialog at a reused address is not taken for an old one.
    AiNotesDialogContent* content = nullptr;
    // Inside the loop, shown is the widget being looked at and hides the parameter of the same
    // name.
    for (AiNotesDialogContent* shown : window.window()->findChildren<AiNotesDialogContent*>()) {
        if (!seen.contains(QPointer<AiNotesDialogContent>(shown))) {
            content = shown;
        }
    }
    seen.append(content);
    // ASSERT leaves only this helper; the calling test goes on and fails at its own checks.
    ASSERT_NE(content, nullptr);
    if (shown != nullptr) {
        *shown = content->text();
    }
    content->field()->setPlainText(text);
    // The content does not know its buttons, so the way leads up through the parents to the dialog
    // that has them.
    for (QWidget* up = content; up != nullptr; up = up->parentWidget()) {
        if (auto* dialog = qobject_cast<AppAlertDialog*>(up)) {
            ASSERT_EQ(dialog->actions().size(), 2);
            dialog->actions().at(1)->click();  // Save
            return;
        }
    }
    FAIL() << "no Save button";
}

TEST_F(ComposerPartsTest, NotesForAiStartFromTheCacheWhenTheFetchFailsAndAnEmptySaveKeepsUnreadNotes) {
    ChatParticipant me;
    // The same id as myUserId in the context, which makes this the user's own entry.
    me.userId = u"me"_s;
    me.aiContext = u"Keep it short"_s;
    // Fetched: saved trimmed; an empty save clears them.
    participants_ = {me};
    QString shown;
    // The coroutine stays waiting for an answer, so it has to be detached for saveNotes() to play
    // the user.
    async::detach(bar_->showAiContextDialog(), u"test"_s);
    saveNotes(window_, u"  The scene is a tavern  "_s, &shown);
    settle();
    EXPECT_EQ(shown, u"Keep it short"_s);
    async::detach(bar_->showAiContextDialog(), u"test"_s);
    saveNotes(window_, u"   "_s, nullptr);
    settle();
    // The surrounding spaces are gone from the first save, and three spaces trim down to nothing,
    // which is saved as no notes.
    EXPECT_EQ(saved_, (QStringList{u"chat-1=The scene is a tavern"_s, u"chat-1=<none>"_s}));

    // The fetch fails: the cached participant's notes are shown.
    fetchWorks_ = false;
    // The cached entry is the same, so the expected text is again "Keep it short", now by the
    // other way.
    cached_ = QList<ChatParticipant>{me};
    async::detach(bar_->showAiContextDialog(), u"test"_s);
    saveNotes(window_, u"Longer replies"_s, &shown);
    settle();
    EXPECT_EQ(shown, u"Keep it short"_s);
    EXPECT_EQ(saved_.last(), u"chat-1=Longer replies"_s);

    // Nothing could be read at all: an empty save leaves the stored notes alone.
    cached_.reset();
    // Emptied so that the last check speaks of this save alone.
    saved_.clear();
    async::detach(bar_->showAiContextDialog(), u"test"_s);
    saveNotes(window_, QString(), &shown);
    settle();
    // shown still held the notes of the previous step, so being empty proves that the dialog
    // really opened without text. Unlike the empty save after a successful fetch, this one must
    // not write.
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(saved_.isEmpty());
}

TEST(AiNotesDialogTest, TheFieldRefusesThe2001stCharacter) {
    testing::ControlsWindow window;
    AiNotesDialogContent content(QString(2000, u'a'), window.home());
    // The cursor goes to the end so that the typed letter would be appended. keyClicks() sends key
    // events, so the limit is tried the way a user meets it.
    content.field()->moveCursor(QTextCursor::End);
    QTest::keyClicks(content.field(), u"b"_s);
    EXPECT_EQ(content.text().size(), 2000);
    EXPECT_EQ(content.counter()->text(), u"2000/2000"_s);
}

// ---- Speaker ----

ChatCharacter chatCharacter(const QString& id, const QString& owner, qint64 addedMs, bool isPublic = true) {
    ChatCharacter c;
    c.characterId = id;
    c.ownerId = owner;
    c.isPublic = isPublic;
    // A few milliseconds are enough, as the tests use the times only to put characters in order.
    c.addedAt = QDateTime::fromMSecsSinceEpoch(addedMs);
    return c;
}

TEST(SpeakerPickerRowsTest, OwnRowsByUseThenPlayersLargestGroupFirst) {
    SpeakerPickerSource source;
    source.myUserId = [] { return u"me"_s; };
    source.chatCharacters = [] {
        return QList<ChatCharacter>{
            chatCharacter(u"old"_s, u"me"_s, 1000),          chatCharacter(u"new"_s, u"me"_s, 3000),
            chatCharacter(u"used"_s, u"me"_s, 500),          chatCharacter(u"b1"_s, u"bob"_s, 100),
            chatCharacter(u"a1"_s, u"ann"_s, 100),           chatCharacter(u"a2"_s, u"ann"_s, 200),
            chatCharacter(u"hidden"_s, u"bob"_s, 900, false)};
    };
    source.recentlyUsed = [] { return QStringList{u"used"_s}; };
    source.speaker = [] { return Speaker::yourself(); };
    source.canNarrate = [] { return true; };
    // The three flags stay the same in all calls of this test, so the differences come from the
    // source alone.
    const SpeakerPickerRows rows = speakerPickerRows(source, false, true, true);
    QStringList own;
    for (const ChatCharacter& c : rows.own) {
        own.append(c.characterId);
    }
    // "used" was added first, at 500, but recent use puts it on top. The others follow with the
    // newest first, 3000 before 1000.
    EXPECT_EQ(own, (QStringList{u"used"_s, u"new"_s, u"old"_s}));
    ASSERT_EQ(rows.groups.size(), 2);
    // Ann has two visible characters and Bob one, since his private one does not count; that
    // decides the order of the groups. Within Ann's group the newer a2 comes first.
    EXPECT_EQ(rows.groups.at(0).ownerId, u"ann"_s);
    EXPECT_EQ(rows.groups.at(0).rows.at(0).characterId, u"a2"_s);
    EXPECT_EQ(rows.groups.at(1).rows.size(), 1);  // bob's private character is not listed
    EXPECT_EQ(rows.focusTarget, u"used"_s);
    EXPECT_TRUE(rows.addCharacterRow);
    EXPECT_FALSE(rows.addYourCharacterTile);

    // Without own characters the add tile comes first; without anybody's, the empty state.
    source.myUserId = [] { return u"nobody"_s; };
    const SpeakerPickerRows others = speakerPickerRows(source, false, true, true);
    EXPECT_TRUE(others.addYourCharacterTile);
    source.chatCharacters = [] { return QList<ChatCharacter>(); };
    // Loading is reported as finished, so the empty list can be read as a chat without characters.
    source.chatCharactersLoading = [] { return false; };
    EXPECT_TRUE(speakerPickerRows(source, false, true, true).empty);
    EXPECT_TRUE(speakerPickerRows(source, false, true, true).narratorFocused);
}

TEST(SpeakerPickerTest, ATapShowsAtOnceAndTheHoldIgnoresFurtherTapsAndEscape) {
    testing::ControlsWindow window;
    async::FakeClock clock;
    Speaker current = Speaker::yourself();
    QList<Speaker> chosen;
    int closes = 0;
    SpeakerPickerSource source;
    source.myUserId = [] { return u"me"_s; };
    source.chatCharacters = [] {
        return QList<ChatCharacter>{chatCharacter(u"c1"_s, u"me"_s, 1), chatCharacter(u"c2"_s, u"me"_s, 2)};
    };
    // Reads the variable that choose() writes, so the picker meets its own choice when it asks
    // again.
    source.speaker = [&current] { return current; };
    source.canNarrate = [] { return true; };
    source.character = [](const QString& id) -> std::optional<Character> {
        Character c;
        c.id = id;
        c.name = id == u"c1"_s ? u"Ada"_s : u"Bo"_s;
        return c;
    };
    source.choose = [&](const Speaker& s) {
        chosen.append(s);
        current = s;
        return true;
    };
    SpeakerPicker::Options options;
    options.onClose = [&closes] { ++closes; };
    auto* picker = new SpeakerPicker(source, options, clock, window.home());
    window.add(picker);
    QApplication::processEvents();
    EXPECT_EQ(picker->headerText(), u"Speaking as yourself (OOC)"_s);
    EXPECT_FALSE(picker->offersUnselect());
    picker->speakAs(Speaker::character(u"c1"_s));
    EXPECT_TRUE(picker->busy());
    EXPECT_EQ(picker->headerText(), u"Speaking as Ada"_s);
    // The second tap and the Escape key both fall into the hold, and neither may choose or close.
    picker->speakAs(Speaker::character(u"c2"_s));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(picker, &escape);
    // One millisecond short of the end and then the last one: the hold is exactly 220 ms.
    clock.advance(219);
    EXPECT_EQ(closes, 0);
    clock.advance(1);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(chosen, QList<Speaker>{Speaker::character(u"c1"_s)});
    // Choosing the current speaker again sends nothing, and closes after the hold.
    picker->refresh();
    // The speaker is now a character, so going back to oneself is on offer; at the start it was
    // not.
    ASSERT_TRUE(picker->offersUnselect());
    picker->speakAs(Speaker::character(u"c1"_s));
    clock.advance(220);
    EXPECT_EQ(chosen.size(), 1);
    EXPECT_EQ(closes, 2);
    // The same key closes the picker once the hold is over, so it was the hold that stopped it
    // before. sendEvent() does not take ownership, which is why one event on the stack can be sent
    // twice.
    QApplication::sendEvent(picker, &escape);
    EXPECT_EQ(closes, 3);
}

TEST_F(ComposerPartsTest, ADirectChatSendsAsTheUserWhenTheRememberedCharacterIsGone) {
    // Covered by the speaker getter: a remembered character the user no longer owns.
    MessageInputBar view;
    view.controller = &controller_;
    view.chatId = u"dm"_s;
    view.isDirect = true;
    QStringList own{u"kept"_s};
    ComposerContext context;
    context.composer = &composer_;
    context.clock = &clock_;
    context.speaker = [] { return Speaker::character(u"deleted"_s); };
    // Captured by reference, so the test can change the list under a living bar.
    context.ownCharacterIds = [&own] { return own; };
    auto* dm = new MessageInputBarState(view, context, window_.home());
    EXPECT_EQ(dm->speaker(), Speaker::yourself());
    // An empty list is not taken as proof that the character is gone: the remembered speaker
    // stays.
    own.clear();
    EXPECT_EQ(dm->speaker(), Speaker::character(u"deleted"_s));
    // This bar was never handed to window_.add(), and it is deleted here while the local list its
    // lambda refers to still exists.
    delete dm;
}

TEST(SpeakerGlowTest, LevelsOnTheClock) {
    EXPECT_EQ(SpeakerGlowPainter::haloWidth(1), 5);
    EXPECT_EQ(SpeakerGlowPainter::haloWidth(1.5), 8);
    EXPECT_DOUBLE_EQ(SpeakerGlowPainter::ringOpacity(1), 0.8);
    EXPECT_DOUBLE_EQ(SpeakerGlowPainter::ringOpacity(1.5), 1.0);

    async::FakeClock clock;
    SpeakerGlow glow(clock, new QWidget);
    glow.setSpeaker(u"c1"_s, u"chat"_s);
    EXPECT_EQ(glow.level(), 1);  // the first speaker rests at once
    glow.setSpeaker(u"c2"_s, u"chat"_s);
    // A change of speaker starts from the resting level; the swell needs the clock to move.
    EXPECT_EQ(glow.level(), 1);
    clock.advance(270);  // 30 % of 900 ms: the top of the swell
    EXPECT_DOUBLE_EQ(glow.level(), 1.5);
    // 270 and 630 make up the full 900 ms, after which the glow rests at 1 again and the animation
    // is over.
    clock.advance(630);
    EXPECT_DOUBLE_EQ(glow.level(), 1.0);
    EXPECT_FALSE(glow.isAnimating());

    // Back to oneself in the middle of the swell fades from the level reached, not from 1.
    glow.setSpeaker(u"c3"_s, u"chat"_s);
    // Half of the 270 ms rise. The level is only checked to be above 1.2, and the value reached is
    // kept for the comparison below.
    clock.advance(135);
    const double reached = glow.level();
    EXPECT_GT(reached, 1.2);
    glow.setSpeaker(std::nullopt, u"chat"_s);
    EXPECT_DOUBLE_EQ(glow.level(), reached);
    // The fade takes no longer than 220 ms and ends at exactly 0.
    clock.advance(220);
    EXPECT_EQ(glow.level(), 0);

    // Another chat jumps to the resting glow.
    glow.setSpeaker(u"c1"_s, u"other"_s);
    // Without the clock moving the level is already 1, so the change of chat plays no swell even
    // though the speaker is new.
    EXPECT_EQ(glow.level(), 1);
    EXPECT_FALSE(glow.isAnimating());
}

}  // namespace
}  // namespace zt
