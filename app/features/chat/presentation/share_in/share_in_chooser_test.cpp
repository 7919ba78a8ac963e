// The share-in chooser: which chats are offered (archived ones only while searching, hidden and
// unmessageable direct chats never, a blank query counts as none, newest first), the shown titles,
// the empty and loading states, the pictures following a second share (a missing copy as the
// placeholder box), the rows' pictures, the close icon following the theme, and tapping or closing
// the page.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>

#include "core/content/content_assets.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/share_in/share_in_coordinator.h"
#include "core/theme/theme_catalog.h"
#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/progress_spinner.h"
#include "features/chat/presentation/share_in/share_in_chooser_screen.h"
#include "l10n/localizations.h"
#include "libs/async/detach.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// The minutes are added to a fixed base time, so a larger number means a newer chat and the
// expected order can be read off the arguments: 5 gives 1'700'000'300 and sorts ahead of 1, which
// gives 1'700'000'060.
Chat group(const QString& id, const QString& title, qint64 minutes) {
    Chat chat;
    chat.id = id;
    chat.title = title;
    chat.lastMessageAt = QDateTime::fromSecsSinceEpoch(1'700'000'000 + minutes * 60);
    return chat;
}

// The chat's own title stays empty, so a shown name can only come from the members. "me" comes
// first and the other person second; the title callback (last member) and the picture test (index
// 1) rely on that order.
Chat direct(const QString& id, const QString& name, qint64 minutes, bool canMessage = true,
            bool hidden = false) {
    Chat chat = group(id, QString(), minutes);
    chat.kind = ChatKind::direct;
    DirectInfo info;
    info.members = {ChatMember{u"me"_s, u"Me"_s, {}}, ChatMember{u"u2"_s, name, {}}};
    info.canMessage = canMessage;
    info.hidden = hidden;
    chat.direct = info;
    return chat;
}

QStringList ids(const QList<Chat>& chats) {
    QStringList out;
    for (const Chat& chat : chats) {
        out.append(chat.id);
    }
    return out;
}

// The blocked chat (minute 8) and the hidden one (minute 7) are newer than the rest, so a broken
// filter would put them at the front. What remains is b at 5, d1 at 3 and a at 1.
TEST(ShareInDestinationsTest, WhichChatsAreOffered) {
    const QList<Chat> chats{group(u"a"_s, u"Lantern Inn"_s, 1), group(u"b"_s, u"Hollow Keep"_s, 5),
                            group(u"arch"_s, u"Old Inn"_s, 9)};
    const QList<Chat> directs{direct(u"d1"_s, u"Mira"_s, 3), direct(u"d2"_s, u"Blocked"_s, 8, false),
                              direct(u"d3"_s, u"Hidden"_s, 7, true, true)};
    const QSet<QString> archived{u"arch"_s};
    // Searching matches against what this callback returns, so a direct chat is found by the other
    // person's name although its own title is empty.
    const auto title = [](const Chat& chat) {
        return chat.direct ? chat.direct->members.last().name : chat.title;
    };
    struct Case {
        QString query;
        QStringList expected;
    };
    // The queries are lower case and the titles are not, so matching has to ignore case. "inn"
    // hits "Old Inn" (9) and "Lantern Inn" (1) in that order; "blocked" matches a name, yet the
    // chat stays out because it cannot be messaged.
    const Case cases[] = {
        {QString(), {u"b"_s, u"d1"_s, u"a"_s}},
        {u"   "_s, {u"b"_s, u"d1"_s, u"a"_s}},  // spaces only: archived chats stay hidden
        {u"inn"_s, {u"arch"_s, u"a"_s}},        // a search also finds archived chats
        {u"mira"_s, {u"d1"_s}},
        {u"blocked"_s, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ids(shareInDestinations(archived, chats, directs, c.query, title)), c.expected)
            << c.query.toStdString();
    }
}

// The page reads its data through closures over the fixture's members. A test therefore edits
// chats_, directs_ or loading_ directly and then renames changes_ to announce the edit.
class ShareInChooserTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        new LocalizationScope(u"en", &navigator_);
        navigator_.resize(480, 800);
        // A home page lies under the chooser, so a closed chooser leaves a depth of 1 rather than
        // an empty navigator.
        navigator_.push(
            std::make_unique<ShownAtOncePageRoute>(RouteSettings{u"home"_s, {}}, [] { return new QWidget; }));
        navigator_.show();
        sources_.userId = [] { return u"me"_s; };
        sources_.chats = [this] { return chats_; };
        sources_.loading = [this] { return loading_; };
        sources_.directChats = [this] { return directs_; };
        sources_.archived = [this] { return archived_; };
        // objectNameChanged serves as a ready-made signal. Qt emits it only when the name really
        // differs, so each announcement within a test needs a new name, such as "loaded" and then
        // "direct".
        sources_.changes = [this](std::function<void()> onChange) {
            return QList<QMetaObject::Connection>{
                QObject::connect(&changes_, &QObject::objectNameChanged, [onChange] { onChange(); })};
        };
    }

    // Clears the last result, starts the chooser and returns its page while the coroutine is still
    // waiting for a choice. The cast gives null when some other page is on top, which is why
    // callers assert on it.
    ShareInChooserScreen* open() {
        picked_.reset();
        done_ = false;
        // The fixture is passed as an argument, not captured: arguments are copied into the
        // coroutine's frame, while a capture would die with this temporary lambda before the
        // chooser answers.
        async::detach(
            [](ShareInChooserTest* self) -> QCoro::Task<void> {
                self->picked_ =
                    co_await showShareInChooser(&self->navigator_, &self->pending_, self->sources_);
                self->done_ = true;
            }(this),
            u"chooser"_s);
        return qobject_cast<ShareInChooserScreen*>(navigator_.top()->content());
    }
    QString picture(const QString& name) {
        const QString path = dir_.filePath(name);
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::red);
        image.save(path, "PNG");
        return path;
    }

    // Declared first and so destroyed last: the picture files are still on disk while the
    // navigator and its pages are torn down.
    QTemporaryDir dir_;
    Navigator navigator_;
    ShareInPending pending_;
    ShareInChooserSources sources_;
    QObject changes_;
    QList<Chat> chats_;
    QList<Chat> directs_;
    QSet<QString> archived_;
    bool loading_ = false;
    std::optional<Chat> picked_;
    bool done_ = false;
};

TEST_F(ShareInChooserTest, TitlesEmptyAndLoadingStates) {
    loading_ = true;
    ShareInChooserScreen* page = open();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->spinner()->isVisibleTo(page));
    EXPECT_FALSE(page->emptyText()->isVisibleTo(page));
    loading_ = false;
    // Changing loading_ alone sends no signal; the rename runs the callback connected in SetUp.
    changes_.setObjectName(u"loaded"_s);
    EXPECT_TRUE(page->emptyText()->isVisibleTo(page));
    EXPECT_EQ(page->emptyText()->text(), u"No chats yet"_s);
    page->setQuery(u"zz"_s);
    EXPECT_EQ(page->emptyText()->text(), u"No chats found"_s);
    page->setQuery(u"  "_s);
    EXPECT_EQ(page->emptyText()->text(), u"No chats yet"_s);

    // A name that is just a UUID and a blank one both end up as "Unknown User", and " Mira " loses
    // its spaces. Newest first puts d3 at index 0, d2 at 1 and d1 at 2.
    directs_ = {direct(u"d1"_s, u"550e8400-e29b-41d4-a716-446655440000"_s, 1), direct(u"d2"_s, u"  "_s, 2),
                direct(u"d3"_s, u" Mira "_s, 3)};
    changes_.setObjectName(u"direct"_s);
    ASSERT_EQ(page->offered().size(), 3);
    EXPECT_EQ(page->titleOf(page->offered().at(0)), u"Mira"_s);
    EXPECT_EQ(page->titleOf(page->offered().at(1)), u"Unknown User"_s);
    EXPECT_EQ(page->titleOf(page->offered().at(2)), u"Unknown User"_s);
    EXPECT_TRUE(page->list()->isVisibleTo(page));
}

TEST_F(ShareInChooserTest, PicturesFollowASecondShare) {
    pending_.setFiles({PastedFile{picture(u"a.png"_s), u"a.png"_s, u"image/png"_s, 10}});
    ShareInChooserScreen* page = open();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->preview()->isVisibleTo(page));
    EXPECT_EQ(page->preview()->findChildren<QWidget*>().size(), 1);
    // The second share arrives while the page is open. gone.png is never written, so its path
    // points at nothing.
    pending_.setFiles({PastedFile{picture(u"b.png"_s), u"b.png"_s, u"image/png"_s, 10},
                       PastedFile{dir_.filePath(u"gone.png"_s), u"gone.png"_s, u"image/png"_s, 10}});
    QApplication::processEvents();
    // Two pictures, not three: the second share replaces the first one's picture instead of adding
    // to it.
    const QList<QWidget*> thumbs = page->preview()->findChildren<QWidget*>();
    ASSERT_EQ(thumbs.size(), 2);
    QImage shot(page->size(), QImage::Format_ARGB32_Premultiplied);
    page->render(&shot);  // the missing copy paints its placeholder instead of failing
    // An empty share hides the strip at once, without events being run in between.
    pending_.setFiles({});
    EXPECT_FALSE(page->preview()->isVisibleTo(page));
}

TEST_F(ShareInChooserTest, RowPicturesAndTheCloseIconFollowingTheTheme) {
    ShareInChooserScreen* page = open();
    ASSERT_TRUE(page);
    Chat withThumbnail = group(u"a"_s, u"Lantern Inn"_s, 1);
    withThumbnail.thumbnail = u"https://cdn.example/inn.png"_s;
    Chat person = direct(u"d1"_s, u"Mira"_s, 2);
    person.direct->members[1].picture = u"https://cdn.example/mira.png"_s;
    EXPECT_EQ(page->pictureOf(withThumbnail), u"https://cdn.example/inn.png"_s);
    EXPECT_EQ(page->pictureOf(person), u"https://cdn.example/mira.png"_s);
    EXPECT_EQ(page->pictureOf(group(u"b"_s, u"Hollow Keep"_s, 3)), QString());
    EXPECT_EQ(page->pictureOf(direct(u"d2"_s, u"Ash"_s, 4)), QString());

    // The darkest or lightest ink of the close icon: light on a dark theme, dark on a light one.
    const auto inkLightness = [page] {
        const QImage icon =
            page->findChild<QToolButton*>(u"share-in-close"_s)->icon().pixmap(24, 24).toImage();
        // Both start at the opposite end of the scale, so the first counted pixel sets them both.
        int darkest = 255;
        int lightest = 0;
        for (int y = 0; y < icon.height(); ++y) {
            for (int x = 0; x < icon.width(); ++x) {
                const QColor c = icon.pixelColor(x, y);
                // Nearly opaque pixels alone count; the clear ground and the blended edges of the
                // strokes would distort the result.
                if (c.alpha() > 200) {
                    darkest = std::min(darkest, c.lightness());
                    lightest = std::max(lightest, c.lightness());
                }
            }
        }
        return std::pair(darkest, lightest);
    };
    const ThemeCatalog catalog =
        testing::await(ThemeCatalog::load(ContentAssets::builtIn(), ContentAssets::builtIn()));
    ThemeScope::setAppTheme(ThemeEngine::build(catalog.dark()));
    QApplication::processEvents();
    // Checking the darkest pixel here, and the lightest one below, puts the whole of the counted
    // ink on one side of the limit.
    EXPECT_GT(inkLightness().first, 160);
    ThemeScope::setAppTheme(ThemeEngine::build(catalog.light()));
    QApplication::processEvents();
    EXPECT_LT(inkLightness().second, 100);
}

TEST_F(ShareInChooserTest, TappingAChatOrClosing) {
    chats_ = {group(u"a"_s, u"Lantern Inn"_s, 1)};
    ShareInChooserScreen* page = open();
    ASSERT_TRUE(page);
    // The page is still there after the first tap, so the second call reaches it too; the result
    // must still be the one chat.
    page->choose(page->offered().at(0));
    page->choose(page->offered().at(0));  // a second tap while it leaves
    ASSERT_TRUE(testing::spinUntil([this] { return done_; }));
    ASSERT_TRUE(picked_);
    EXPECT_EQ(picked_->id, u"a"_s);

    // open() has emptied picked_, so the check below judges this second run and not the chat
    // picked before.
    page = open();
    ASSERT_TRUE(page);
    page->findChild<QToolButton*>(u"share-in-close"_s)->click();
    ASSERT_TRUE(testing::spinUntil([this] { return done_; }));
    EXPECT_FALSE(picked_);
    EXPECT_EQ(navigator_.depth(), 1);
}

}  // namespace
}  // namespace zt
