// The emoji pages and the detail dialog in a window over the real state holder and emoji service on
// the stand-in: the create page (a GIF hides the background section and uploads itself; the switch
// starts a preview at once, the slider only after 180 ms of stillness; the newest of overlapping
// previews wins; the upload recomputes the PNG at the current tolerance as "nobg_<ms>.png"; names
// refused on upload; a picture that cannot be decoded gives the same notice on upload as in the
// preview; an upload whose page closes meanwhile ends with it), the edit page (save follows the tidy
// form, an error keeps the page), the management page (the English empty note, the grid, a reload
// each time it is shown, delete only after the second button) and the detail dialog (own emoji, Cat_2
// then Cat_3, the copy sent without a name when it is unchanged, empty names).
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/navigation/testing/navigator_window.h"
#include "core/services/emoji_service.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/utils/background_remover.h"
#include "core/utils/top_snackbar.h"
#include "core/utils/top_snackbar_view.h"
#include "core/widgets/floating_label_field.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/toggles.h"
#include "features/chat/presentation/widgets/emoji_detail_dialog.h"
#include "features/emojis/data/emoji_repository.h"
#include "features/emojis/presentation/bloc/emoji_bloc.h"
#include "features/emojis/presentation/screens/create_emoji_screen.h"
#include "features/emojis/presentation/screens/edit_emoji_screen.h"
#include "features/emojis/presentation/screens/emoji_grid.h"
#include "features/emojis/presentation/screens/emoji_management_screen.h"
#include "l10n/localizations.h"
#include "libs/async/detach.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/emojis_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/service_bases.h"
#include "testing/fake_service/upload_store.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Serves as both the sign-in token and the default owner in wire(), so an emoji made without
// naming an owner belongs to the signed-in user.
const QString kUser = u"ann"_s;

// The condition never holds, so the wait uses up its whole limit while events keep running. This
// is real time; clock_ has no part in it.
void settle(int ms) {
    testing::spinUntil([] { return false; }, ms);
}

int patches(fake::FakeService& stub) {
    int n = 0;
    for (const fake::Request& r : stub.log().requests())
        n += r.method == u"PATCH"_s ? 1 : 0;
    return n;
}

// An emoji in the JSON form the service sends. The slug is the name in lower case, so "cat" and
// "Cat" share the slug "cat" and differ only in id, name and owner.
QJsonObject wire(const QString& id, const QString& name, const QString& owner = kUser) {
    return QJsonObject{
        {"id"_L1, id},          {"url"_L1, QString(u"https://cdn.example/"_s + id + u".png"_s)},
        {"name"_L1, name},      {"slug"_L1, name.toLower()},
        {"owner_id"_L1, owner}, {"created_at"_L1, qint64(1700000000000)}};
}

// A black disc of radius 40 in the middle of a white square of 120. The smoothed edge adds greys
// between the two colours, so not every pixel is plainly background or plainly picture. Tests call
// it again to work out the expected result of a removal, so it has to give the same bytes each
// time.
QByteArray discPng() {
    QImage image(120, 120, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::black);
    painter.drawEllipse(QPointF(60, 60), 40, 40);
    // Painting must be finished before the image is read for saving below.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Real objects from the HTTP service up to the state holder, with only the server, the token, the
// clock and the slot gate replaced. Members are destroyed in reverse order: window_ comes after
// the services, so the pages go before the objects that services_ points to, and bloc_ goes before
// the repository and the emoji service it was built on.
class EmojiScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        tokens_.token = kUser;
        http_ = std::make_unique<HttpService>(tokens_);
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(u"prefs.json"_s));
        const QString base = stub_.url(fake::base::sticker).toString();
        emojis_ = std::make_unique<EmojiService>(*http_, *prefs_, base);
        repository_ = std::make_unique<EmojiRepositoryImpl>(
            base, [this] { return tokens_.getIdToken(); }, network_, *emojis_);
        bloc_ = std::make_unique<EmojiBloc>(*repository_, *emojis_);
        services_.bloc = bloc_.get();
        services_.emojis = emojis_.get();
        services_.clock = &clock_;
        // Takes the place of the real slot gate: it counts how often a page asks and gives the
        // answer the test has chosen, so no dialog can get in the way.
        services_.ensureSlot = [this](QWidget*) -> QCoro::Task<bool> {
            ++slotAsks_;
            co_return slotAnswer_;
        };

        window_.resize(900, 700);
        home_ = new QWidget;
        navigator_ = testing::fillWithNavigator(window_, [this] { return home_; });
        window_.show();
        flash::setAnnouncer([this](QWidget*, const QString& said) { notices_.append(said); });
        settle(20);
    }
    // The announcer holds a pointer to this fixture and is installed outside it, so it is taken
    // out before the fixture is destroyed.
    void TearDown() override { flash::setAnnouncer({}); }

    void serve(std::initializer_list<QJsonObject> emojis) {
        for (const QJsonObject& e : emojis)
            stub_.state<fake::EmojisState>().emojis[e.value("id"_L1).toString()] = e;
    }
    // The status can still be loaded from an earlier call, so the wait may end before a second
    // list is in; a test that needs the new list waits for its contents too. A failed ASSERT ends
    // only this helper, not the test that called it.
    void loadOwn() {
        bloc_->add(LoadUserEmojis{});
        ASSERT_TRUE(testing::spinUntil([&] { return bloc_->state().status == EmojiStatus::loaded; }));
    }
    // Looks through the window until a T is visible and gives the last such one in child order, or
    // null when the time runs out. The default null name matches any object name.
    template <typename T>
    T* waitFor(const QString& name = {}) {
        T* found = nullptr;
        testing::spinUntil([&] {
            found = nullptr;
            for (T* w : window_.findChildren<T*>(name))
                if (w->isVisible())
                    found = w;
            return found != nullptr;
        });
        // Null after a timeout, so callers that go on to use the widget check it first.
        return found;
    }
    CreateEmojiScreen* openCreate() {
        CreateEmojiScreen::open(home_, services_);
        return waitFor<CreateEmojiScreen>();
    }
    // Matches part of a notice and searches everything announced since the set-up, so an old
    // notice satisfies it as well. Where the number of times matters, a test counts exact texts in
    // notices_ instead.
    bool noticeHas(const QString& text) const {
        for (const QString& n : notices_)
            if (n.contains(text))
                return true;
        return false;
    }

    QTemporaryDir dir_;
    fake::FakeService stub_;
    testing::FakeIdTokenSource tokens_;
    QNetworkAccessManager network_;
    // Stands still until a test calls advance(), which makes the slider's waiting time exact to
    // the millisecond.
    async::FakeClock clock_;
    std::unique_ptr<HttpService> http_;
    std::unique_ptr<prefs::Preferences> prefs_;
    std::unique_ptr<EmojiService> emojis_;
    std::unique_ptr<EmojiRepositoryImpl> repository_;
    std::unique_ptr<EmojiBloc> bloc_;
    EmojiScreenServices services_;
    int slotAsks_ = 0;
    bool slotAnswer_ = true;
    QWidget window_;
    Navigator* navigator_ = nullptr;
    QWidget* home_ = nullptr;
    QStringList notices_;
};

// Picks a PNG first, so that the background section is known to be shown and the switch is on
// before the GIF has to undo both.
TEST_F(EmojiScreensTest, AGifHidesTheBackgroundSectionAndUploadsItself) {
    // The page is deleted after it closes, so the guarded pointer lets the last wait accept either
    // a hidden page or one that is gone.
    QPointer<CreateEmojiScreen> screen = openCreate();
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->backgroundSection()->isVisible());
    testing::await(screen->takePicked(PickedFile::fromBytes(discPng(), u"disc.png"_s)));
    EXPECT_TRUE(screen->backgroundSection()->isVisible());
    screen->setRemoveBackground(true);
    // Six bytes of header hold no picture to decode, so the upload below can only succeed if the
    // file is passed on as it is. The extension is in upper case on purpose of the check: it must
    // still count as a GIF.
    testing::await(screen->takePicked(PickedFile::fromBytes("GIF89a", u"Party.GIF"_s)));
    EXPECT_TRUE(screen->isGif());
    EXPECT_FALSE(screen->backgroundSection()->isVisible());
    EXPECT_FALSE(screen->removeBackground()) << "a new pick starts with the switch off";
    screen->nameField()->setText(u"party time"_s);
    testing::await(screen->upload());
    const auto asked = stub_.log().requests(u"POST"_s, fake::base::sticker + "/emojis/upload-url"_L1);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked.back().jsonObject()->value("file_type"_L1).toString(), u"image/gif"_s);
    ASSERT_EQ(bloc_->state().userEmojis.size(), 1);
    // "party time" was typed; the space becomes an underscore in the stored name.
    EXPECT_EQ(bloc_->state().userEmojis.back().name, u"party_time"_s);
    EXPECT_TRUE(bloc_->state().userEmojis.back().animated());
    EXPECT_TRUE(testing::spinUntil([&] { return !screen || !screen->isVisible(); }))
        << "closes after a success";
}

// Follows previewRuns() from 1 to 4: the switch, the slider resting at 0.3, the slider resting at
// its maximum, and the switch again.
TEST_F(EmojiScreensTest, TheSwitchStartsAPreviewAtOnceAndTheSliderAfterStillness) {
    CreateEmojiScreen* screen = openCreate();
    testing::await(screen->takePicked(PickedFile::fromBytes(discPng(), u"disc.png"_s)));
    screen->setRemoveBackground(true);
    EXPECT_EQ(screen->previewRuns(), 1) << "at once (a small picture may even be done already)";
    screen->setTolerance(0.2);
    clock_.advance(100);
    screen->setTolerance(0.3);
    // The move to 0.3 came at 100 ms and restarted the wait, so the wait for 0.2 no longer counts.
    // Now it is 279 ms, 179 after the last move; one more millisecond completes the 180.
    clock_.advance(179);
    EXPECT_EQ(screen->previewRuns(), 1) << "still moving";
    clock_.advance(1);
    EXPECT_EQ(screen->previewRuns(), 2);
    // 0.9 lies above the slider's range and is cut to the maximum. It still counts as a move, so
    // it starts a third run once the waiting time has passed.
    screen->setTolerance(0.9);
    EXPECT_DOUBLE_EQ(screen->tolerance(), CreateEmojiScreen::kMaxTolerance);
    clock_.advance(CreateEmojiScreen::kDebounceMs);
    // Whichever run ends first, the first result shown is the newest run's.
    ASSERT_TRUE(testing::spinUntil([&] { return !screen->processing(); }));
    // The expected bytes are worked out directly at the maximum tolerance. Results of the earlier
    // runs, at the starting value and at 0.3, must not be what remains on show.
    EXPECT_EQ(screen->processedBytes(),
              removeWhiteBackgroundToPng({discPng(), CreateEmojiScreen::kMaxTolerance}));

    screen->setRemoveBackground(false);
    EXPECT_FALSE(screen->processedBytes()) << "switching off drops the preview";
    screen->setRemoveBackground(true);
    // The fourth run starts without moving the clock: the switch does not wait for stillness, even
    // when it is turned on a second time.
    EXPECT_EQ(screen->previewRuns(), 4);
}

// Uploads while the preview for the new tolerance is still waiting on the clock, so an upload that
// reused the preview would carry the wrong picture.
TEST_F(EmojiScreensTest, TheUploadRecomputesAtTheCurrentTolerance) {
    clock_.advance(5000);
    CreateEmojiScreen* screen = openCreate();
    testing::await(screen->takePicked(PickedFile::fromBytes(discPng(), u"disc.png"_s)));
    screen->setRemoveBackground(true);
    screen->setTolerance(0.05);  // the preview of 0.05 waits for stillness; the upload does not
    // Spaces around the name are dropped and the run of three inside becomes a single underscore,
    // which gives "dark_disc".
    screen->nameField()->setText(u"  dark   disc "_s);
    testing::await(screen->upload());
    ASSERT_EQ(bloc_->state().userEmojis.size(), 1)
        << (bloc_->state().errorMessage ? bloc_->state().errorMessage->toStdString() : "");
    EXPECT_EQ(bloc_->state().userEmojis.back().name, u"dark_disc"_s);
    const auto asked = stub_.log().requests(u"POST"_s, fake::base::sticker + "/emojis/upload-url"_L1);
    EXPECT_EQ(asked.back().jsonObject()->value("file_type"_L1).toString(), u"image/png"_s);
    const auto& objects = stub_.state<fake::UploadStore>().objects;
    ASSERT_EQ(objects.size(), 1);
    // Equal to a removal at 0.05, although the only preview started so far used the tolerance from
    // before the slider moved.
    EXPECT_EQ(objects.first().body, removeWhiteBackgroundToPng({discPng(), 0.05}));
    EXPECT_EQ(objects.first().contentType, u"image/png"_s);
}

// Goes through the checks in the order the page makes them: picture, then name, then the service's
// own refusal.
TEST_F(EmojiScreensTest, NamesAreCheckedOnUploadAndFailuresKeepThePage) {
    CreateEmojiScreen* screen = openCreate();
    testing::await(screen->upload());
    EXPECT_TRUE(noticeHas(u"Please select an image first"_s));
    testing::await(screen->takePicked(PickedFile::fromBytes(discPng(), u"disc.png"_s)));
    // Three spaces count as an empty name, and a colon is refused. Both messages belong to the
    // name field, unlike the missing picture, which is a notice.
    for (const auto& [typed, shown] :
         {std::pair{u"   "_s, u"Please enter a name"_s},
          std::pair{u"a:b"_s, u"A name can't contain : or invisible characters"_s}}) {
        screen->nameField()->setText(typed);
        testing::await(screen->upload());
        EXPECT_EQ(screen->nameField()->errorText(), shown);
    }
    // Covers all three attempts above: none of them got as far as asking for an upload address.
    EXPECT_EQ(stub_.log().count(u"POST"_s, fake::base::sticker + "/emojis/upload-url"_L1), 0);

    // A refusal that carries its own text. The page has to show that text, stay open and become
    // usable again.
    stub_.script(u"POST"_s, fake::base::sticker + "/emojis/upload-url"_L1,
                 {fake::Step::respond(fake::Reply::json(QJsonObject{{"error"_L1, u"No slot left"_s}}, 409))});
    screen->nameField()->setText(u"disc"_s);
    testing::await(screen->upload());
    EXPECT_TRUE(screen->isVisible());
    EXPECT_FALSE(screen->busy());
    EXPECT_TRUE(noticeHas(u"No slot left"_s));
}

// The request for the upload address is held open so that the page can be closed in the middle of
// the upload.
TEST_F(EmojiScreensTest, AnUploadWhosePageClosesMeanwhileEndsWithThePage) {
    stub_.script(u"POST"_s, fake::base::sticker + "/emojis/upload-url"_L1, {fake::Step::hang()});
    QPointer<CreateEmojiScreen> screen = openCreate();
    ASSERT_TRUE(screen);
    testing::await(screen->takePicked(PickedFile::fromBytes(discPng(), u"disc.png"_s)));
    screen->nameField()->setText(u"disc"_s);
    bool ended = false;
    QCoro::Task<void> uploading = testing::setWhenDone(screen->upload(), ended);
    ASSERT_TRUE(testing::spinUntil([&] { return stub_.heldCount() == 1; }));
    navigator_->pop();
    // The pointer turns null only when the page is destroyed, which is the moment the waiting
    // upload has to end.
    ASSERT_TRUE(testing::spinUntil([&] { return !screen; }));
    EXPECT_TRUE(ended) << "the page's upload ends with the page, not waiting for states it no longer hears";
    // The upload itself goes on in the state holder.
    stub_.release();
    // bloc_ belongs to the fixture and outlives the page, so it can finish the upload and clear
    // its flag once the request is answered.
    EXPECT_TRUE(testing::spinUntil([&] { return !bloc_->state().isUploading; }));
}

// Expects one notice from the preview and a second, with the same text, from the upload.
TEST_F(EmojiScreensTest, AnUndecodablePictureGivesTheSameNoticeOnUpload) {
    CreateEmojiScreen* screen = openCreate();
    // The name claims a PNG, but the bytes cannot be decoded, so the failure comes from the
    // removal and not from the pick.
    testing::await(screen->takePicked(PickedFile::fromBytes("not a picture", u"broken.png"_s)));
    screen->setRemoveBackground(true);
    // The switch has already started a preview; its failure must be over before the notices are
    // counted.
    ASSERT_TRUE(testing::spinUntil([&] { return !screen->processing(); }));
    const QString notice =
        u"Remove white background: Exception: Failed to decode image for background removal"_s;
    EXPECT_EQ(notices_.count(notice), 1);
    showTopInfoSnackBar(home_, u"between"_s);  // the same text again would only extend the pill shown
    settle(20);
    screen->nameField()->setText(u"broken"_s);
    testing::await(screen->upload());
    EXPECT_EQ(notices_.count(notice), 2);
    EXPECT_FALSE(screen->busy());
    // The removal fails before the page asks for an upload address, so nothing reaches the
    // service.
    EXPECT_EQ(stub_.log().count(u"POST"_s, fake::base::sticker + "/emojis/upload-url"_L1), 0);
}

// The save button compares the tidy form of the typed name with the current one: "cat " becomes
// "cat" and stays disabled, while "big cat" becomes "big_cat" and enables it.
TEST_F(EmojiScreensTest, EditSavesTheTidyFormAndStaysOnAnError) {
    serve({wire(u"a"_s, u"cat"_s)});
    loadOwn();
    EditEmojiScreen::open(home_, bloc_->state().userEmojis.front(), services_);
    QPointer<EditEmojiScreen> screen = waitFor<EditEmojiScreen>();
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->saveButton()->isEnabled());
    screen->nameField()->setText(u"cat "_s);
    EXPECT_FALSE(screen->saveButton()->isEnabled()) << "a trailing space is no change";
    screen->nameField()->setText(u"big cat"_s);
    EXPECT_TRUE(screen->saveButton()->isEnabled());

    stub_.script(u"PATCH"_s, fake::base::sticker + "/emojis/a"_L1, {fake::Step::status(500)});
    // Not awaited: the page has to be marked as saving as soon as the call returns.
    screen->save();
    EXPECT_TRUE(screen->saving());
    ASSERT_TRUE(testing::spinUntil([&] { return !screen->saving(); }));
    EXPECT_TRUE(screen->isVisible());
    EXPECT_TRUE(screen->saveButton()->isEnabled());
    // After the failure the field keeps the text as typed, not the tidy form, so the user can try
    // again at once.
    EXPECT_EQ(screen->nameField()->text(), u"big cat"_s);
    EXPECT_TRUE(noticeHas(u"Server error"_s));

    screen->save();
    ASSERT_TRUE(testing::spinUntil([&] { return !screen || !screen->isVisible(); }));
    EXPECT_EQ(bloc_->state().userEmojis.front().name, u"big_cat"_s);
}

TEST_F(EmojiScreensTest, TheManagementPageReloadsWhenShownAndDeletesOnTheSecondButton) {
    EmojiManagementScreen::open(home_, services_);
    EmojiManagementScreen* page = waitFor<EmojiManagementScreen>();
    ASSERT_TRUE(page);
    ASSERT_TRUE(testing::spinUntil([&] { return page->shown() == EmojiManagementScreen::Shown::empty; }));
    EXPECT_TRUE(waitFor<QWidget>(u"emoji-management-empty"_s));
    EXPECT_TRUE(page->createButton()->isVisible());

    serve({wire(u"a"_s, u"one"_s), wire(u"b"_s, u"two"_s), wire(u"c"_s, u"three"_s), wire(u"d"_s, u"four"_s),
           wire(u"e"_s, u"five"_s)});
    // The count is taken before hiding and showing, so exactly one more request proves that one
    // showing causes one load.
    const int before = stub_.log().count(u"GET"_s, fake::base::sticker + "/emojis/me"_L1);
    page->hide();
    page->show();
    ASSERT_TRUE(testing::spinUntil([&] { return page->shown() == EmojiManagementScreen::Shown::grid; }));
    EXPECT_EQ(stub_.log().count(u"GET"_s, fake::base::sticker + "/emojis/me"_L1), before + 1);
    // The grid's model holds rows, so the size is five emojis divided by the columns and rounded
    // up: with 3 columns (5 + 2) / 3 gives 2 rows.
    EXPECT_EQ(page->grid().model().size(), (5 + page->grid().columns() - 1) / page->grid().columns());

    page->confirmDelete(bloc_->state().userEmojis.front());
    QPushButton* cancel = waitFor<QPushButton>(u"emoji-delete-cancel"_s);
    ASSERT_TRUE(cancel);
    cancel->click();
    // Gives a request sent by mistake time to arrive; checked at once, the count of 0 would prove
    // little.
    settle(600);
    EXPECT_EQ(stub_.log().count(u"DELETE"_s, fake::base::sticker + "/emojis/a"_L1), 0);
    page->confirmDelete(bloc_->state().userEmojis.front());
    QPushButton* confirm = waitFor<QPushButton>(u"emoji-delete-confirm"_s);
    ASSERT_TRUE(confirm);
    confirm->click();
    ASSERT_TRUE(testing::spinUntil([&] { return bloc_->state().userEmojis.size() == 4; }));
    // "one" was first in the list and is the emoji that was deleted, so "two" has moved to the
    // front.
    EXPECT_EQ(bloc_->state().userEmojis.front().name, u"two"_s);

    slotAnswer_ = false;
    testing::await(page->openCreate());
    // The first question to the gate in this test: showing the page and deleting do not ask for a
    // slot.
    EXPECT_EQ(slotAsks_, 1);
    settle(100);
    EXPECT_TRUE(window_.findChildren<CreateEmojiScreen*>().isEmpty()) << "no slot: nothing opens";
}

TEST_F(EmojiScreensTest, TheDetailDialogProposesAFreeNameAndCopies) {
    // Two emojis with the same slug but different owners. Only Ann's is in her own list, yet it
    // takes the name "Cat" too, because names are compared without regard to case.
    serve({wire(u"mine"_s, u"cat"_s), wire(u"theirs"_s, u"Cat"_s, u"bob"_s)});
    loadOwn();
    const CustomEmoji theirs = CustomEmoji::fromJson(wire(u"theirs"_s, u"Cat"_s, u"bob"_s));
    EmojiDetailDialog own(bloc_->state().userEmojis.front(), kUser, services_, home_);
    EXPECT_TRUE(own.isOwnEmoji());
    EXPECT_FALSE(own.actionButton()->isEnabled());
    // Without a user id nothing counts as the user's own, even an emoji from the loaded list.
    EXPECT_FALSE(
        EmojiDetailDialog(bloc_->state().userEmojis.front(), std::nullopt, services_, home_).isOwnEmoji());

    EmojiDetailDialog dialog(theirs, kUser, services_, home_);
    EXPECT_EQ(dialog.proposedName(), u"Cat_2"_s);
    serve({wire(u"x2"_s, u"cat_2"_s)});
    loadOwn();
    // loadOwn() may return on the status left from the first load, so the test waits for the
    // second emoji itself.
    ASSERT_TRUE(testing::spinUntil([&] { return bloc_->state().userEmojis.size() == 2; }));
    // The same dialog now answers differently: the proposal follows the current list, where "cat"
    // and "cat_2" are both taken.
    EXPECT_EQ(dialog.proposedName(), u"Cat_3"_s);
    dialog.showRenameAndAdd();
    EXPECT_TRUE(dialog.renaming());
    EXPECT_EQ(dialog.nameField()->text(), u"Cat_3"_s);

    dialog.nameField()->setText(u""_s);
    testing::await(dialog.addToCollection());
    EXPECT_EQ(dialog.errorText(), u"Name cannot be empty"_s);
    // A real key press, since the message has to go away when the user types.
    QTest::keyClick(dialog.nameField()->lineEdit(), Qt::Key_A);
    EXPECT_TRUE(dialog.errorText().isEmpty()) << "typing clears the message";
    // Clashes with the user's own "cat" although the case differs.
    dialog.nameField()->setText(u"CAT"_s);
    testing::await(dialog.addToCollection());
    EXPECT_EQ(dialog.errorText(), u"You already have an emoji with this name"_s);
    // Both refused names were caught before the slot gate, so the user is not asked about a slot
    // for a name that cannot be used.
    EXPECT_EQ(slotAsks_, 0);

    // The spaces are dropped, and "Cat_3" differs from the original "Cat", so the request has to
    // carry the name.
    dialog.nameField()->setText(u" Cat_3 "_s);
    testing::await(dialog.addToCollection());
    EXPECT_EQ(slotAsks_, 1);
    auto copies = stub_.log().requests(u"POST"_s, fake::base::sticker + "/emojis/theirs/copy"_L1);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies.back().jsonObject()->value("name"_L1).toString(), u"Cat_3"_s);
    EXPECT_TRUE(noticeHas(u"Emoji added to your collection!"_s));

    // Unchanged, the copy goes without a name; a service that renames it is corrected.
    stub_.state<fake::EmojisState>().renameCopies = true;
    const CustomEmoji fresh = CustomEmoji::fromJson(wire(u"theirs"_s, u"Dog"_s, u"bob"_s));
    EmojiDetailDialog unchanged(fresh, kUser, services_, home_);
    unchanged.showRenameAndAdd();
    const int patchesBefore = patches(stub_);
    testing::await(unchanged.addToCollection());
    copies = stub_.log().requests(u"POST"_s, fake::base::sticker + "/emojis/theirs/copy"_L1);
    EXPECT_EQ(copies.back().body, QByteArray("{}"));
    EXPECT_EQ(patches(stub_), patchesBefore) << "no new name was asked for, so no rename";

    EmojiDetailDialog renamed(fresh, kUser, services_, home_);
    renamed.showRenameAndAdd();
    renamed.nameField()->setText(u"pup"_s);
    testing::await(renamed.addToCollection());
    // This local list hides the patches() helper for the rest of the test. It is searched from the
    // end, so the PATCH found is the latest one.
    const auto patches = stub_.log().requests();
    const auto patch = std::find_if(patches.rbegin(), patches.rend(),
                                    [](const fake::Request& r) { return r.method == u"PATCH"_s; });
    ASSERT_NE(patch, patches.rend());
    EXPECT_EQ(patch->jsonObject()->value("name"_L1).toString(), u"pup"_s);

    stub_.state<fake::EmojisState>().conflictWithoutError = true;
    stub_.state<fake::EmojisState>().emojis.clear();
    serve({wire(u"theirs"_s, u"Dog"_s, u"bob"_s)});
    for (int i = 0; i < 12; ++i)
        serve({wire(u"own%1"_s.arg(i), u"o%1"_s.arg(i))});
    // The gate still says yes, so the refusal comes from the service during the copy. The dialog
    // shows its notice, stops adding and stays in its rename form.
    EmojiDetailDialog full(fresh, kUser, services_, home_);
    full.showRenameAndAdd();
    testing::await(full.addToCollection());
    EXPECT_TRUE(noticeHas(u"You have no free emoji slot."_s));
    EXPECT_FALSE(full.adding());
    EXPECT_TRUE(full.renaming());
}

// Pictures of the pages for the eye: the create page empty, with a picture and under the dim layer,
// the grid at 400 and 1100 px, the edit page and the detail dialog for an own and another's emoji.
// Skipped unless ZT_LOOK_DIR names a folder.
TEST_F(EmojiScreensTest, LooksForTheEye) {
    const QString folder = qEnvironmentVariable("ZT_LOOK_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "set ZT_LOOK_DIR to a folder to picture the emoji pages";
    QDir().mkpath(folder);
    // Lets 400 ms of events pass before the picture is taken. A state that lasts only a moment has
    // to be grabbed without it, as the dim layer below is.
    const auto save = [&](const QString& name) {
        settle(400);
        window_.grab().save(QDir(folder).filePath(u"emoji_"_s + name + u".png"_s));
    };
    auto& state = stub_.state<fake::EmojisState>();
    const QString data = QString::fromLatin1(discPng().toBase64());
    // The picture behind the path /sticker/cdn/disc, which all the emojis below use, so real
    // images appear instead of the broken-picture mark.
    state.pictures[u"disc"_s] = QJsonObject{{"content_type"_L1, u"image/png"_s}, {"data"_L1, data}};
    const char* names[] = {"happy_cat", "thumbs", "a_rather_long_emoji_name",
                           "wave",      "party",  "ok",
                           "spark",     "moon",   "sun",
                           "leaf",      "star",   "drop",
                           "fire",      "heart"};
    int i = 0;
    for (const char* name : names) {
        QJsonObject e = wire(u"e%1"_s.arg(i++), QString::fromLatin1(name));
        e.insert("url"_L1, u"/sticker/cdn/disc"_s);
        serve({e});
    }
    CreateEmojiScreen* create = openCreate();
    save(u"create_empty"_s);
    testing::await(create->takePicked(PickedFile::fromBytes(discPng(), u"disc.png"_s)));
    save(u"create_picked"_s);
    create->setRemoveBackground(true);
    // Taken straight after the switch, while the preview may still be running; a wait here would
    // miss the dim layer.
    window_.grab().save(QDir(folder).filePath(u"emoji_create_dimmed.png"_s));
    testing::spinUntil([&] { return !create->processing(); });
    save(u"create_removed"_s);
    navigator_->pop();
    settle(400);

    for (const int width : {400, 1100}) {
        window_.resize(width, 760);
        EmojiManagementScreen::open(home_, services_);
        waitFor<EmojiManagementScreen>();
        save(u"grid_%1"_s.arg(width));
        navigator_->pop();
        settle(400);
    }
    // Back to the size from the set-up after the narrow and the wide grid.
    window_.resize(900, 700);
    loadOwn();
    EditEmojiScreen::open(home_, bloc_->state().userEmojis.front(), services_);
    save(u"edit"_s);
    navigator_->pop();
    settle(400);
    showEmojiDetailDialog(home_, bloc_->state().userEmojis.front(), kUser, services_);
    save(u"detail_own"_s);
    navigator_->pop();
    settle(400);
    QJsonObject theirs = wire(u"t1"_s, u"happy_cat"_s, u"bob"_s);
    // This emoji goes to the dialog directly and not through a list from the service, so its
    // picture gets a full address where the served ones carry only a path.
    theirs.insert("url"_L1, QString(stub_.url(u"/sticker/cdn/disc"_s).toString()));
    showEmojiDetailDialog(home_, CustomEmoji::fromJson(theirs), kUser, services_);
    save(u"detail_other"_s);
    if (EmojiDetailDialog* dialog = waitFor<EmojiDetailDialog>())
        dialog->showRenameAndAdd();
    save(u"detail_renaming"_s);
}

}  // namespace
}  // namespace zt
