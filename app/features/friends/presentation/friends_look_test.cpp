// Renders the friends screens and the direct-message views in the light and the dark theme at 500,
// 900 and 1300 px, for looking at (ZT_LOOK_DIR names a folder to keep the pictures in): the three
// friends tabs with a highlighted family request, the direct-message rows (unread, muted, pinned,
// deleted, written as a character), the profile modal (own and another's), the composer bar and the
// safety notice. The checks only make sure each view painted something of its own.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPainter>
#include <QTabBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"
#include "core/theme/theme_spec.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/painted_list.h"
#include "features/chat/presentation/direct/direct_chat_pieces.h"
#include "features/chat/presentation/direct/direct_messages_view.h"
#include "features/friends/friends_services.h"
#include "features/friends/presentation/friends_screen.h"
#include "features/friends/presentation/friends_views.h"
#include "features/friends/presentation/user_profile_modal.h"
#include "features/friends/testing/friends_stand_in.h"
#include "l10n/localizations.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/chat_places_state.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Writes nothing unless ZT_LOOK_DIR is set, so a plain run leaves no pictures behind. The folder
// is made with its missing parents, and a picture that cannot be saved does not fail the test.
void keep(const QImage& image, const QString& name) {
    const QString dir = qEnvironmentVariable("ZT_LOOK_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        image.save(dir + u"/"_s + name + u".png"_s);
    }
}

// Distinct colours in the picture: a view that painted nothing has one or two.
int colours(const QImage& image) {
    // Reads every third pixel of every third row, which is enough for a lower bound: a 500 by 760
    // picture gives 167 x 254 = 42418 samples instead of 380000. A colour found only between the
    // samples is not counted.
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) {
            seen.insert(image.pixel(x, y));
        }
    }
    return int(seen.size());
}

// `theme` names a file under assets/themes without its ending; `width` is the host's width in
// pixels.
struct Look {
    const char* theme;
    int width;
};

class FriendsLookTest : public ::testing::TestWithParam<Look> {
protected:
    void SetUp() override {
        QFile file(testing::testDataDir() + u"/../../assets/themes/"_s + QLatin1String(GetParam().theme) +
                   u".json"_s);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        theme_ = ThemeEngine::build(ThemeSpec::fromJson(QJsonDocument::fromJson(file.readAll()).object()));
        ASSERT_TRUE(stand.start());
        ASSERT_TRUE(dir.isValid());
        preferences = std::make_unique<prefs::Preferences>(dir.filePath(u"prefs.json"_s));
        const QStringList people{u"mira"_s,    u"tobin"_s, u"sela"_s, u"oren"_s,
                                 u"kestrel"_s, u"lyra"_s,  u"bram"_s};
        for (const QString& id : people) {
            stand.person(id, id);
        }
        // The first four people are friends; of the rest, kestrel has asked "me", "me" has asked
        // lyra, and bram is blocked, so each tab has something to draw.
        for (const QString& id : people.mid(0, 4)) {
            stand.befriend(u"me"_s, id, 1'700'000'000);
        }
        stand.request(u"kestrel"_s, u"me"_s);
        stand.request(u"me"_s, u"lyra"_s, 0);
        stand.service.state<fake::FriendsState>().blocks.append(
            QJsonObject{{"by", "me"}, {"user", "bram"}, {"at", 1'690'000'000}});
        // The one family request sent to "me": it makes `incomingCount` reach 1, and `fr1` is the
        // id that the tabs test highlights.
        stand.service.state<fake::FriendsState>().familyRequests.append(
            QJsonObject{{"request_id", "fr1"},
                        {"from_user_id", "mira"},
                        {"from_username", "mira"},
                        {"from_character_id", "c1"},
                        {"from_character_name", "Elowen"},
                        {"to_user_id", "me"},
                        {"to_character_id", "c2"},
                        {"to_character_name", "Wren"},
                        {"label", "Sibling"},
                        {"created_at", 1'700'000'000}});
        // Each chat is a minute older than the one before (now, then 60, 120 and 180 seconds ago).
        // The last message comes from the other person for mira and sela, and from "me" for tobin
        // and oren.
        const qint64 now = stand.clock.nowMs() / 1000;
        int i = 0;
        for (const QString& id : people.mid(0, 4)) {
            stand.directChat(u"dm-"_s + id, id, now - 60 * i);
            stand.message(u"dm-"_s + id, u"m-"_s + id, i % 2 ? u"me"_s : id, now - 60 * i,
                          u"The caravan leaves at dawn; bring the map."_s);
            ++i;
        }
        stand.service.state<fake::ChatsState>().chats[u"dm-mira"_s][u"direct"_s] =
            QJsonObject{{"unread", true}};

        friends = std::make_unique<FriendsService>(FriendsService::UsernameLookup{}, *stand.http,
                                                   stand.base(fake::base::friends),
                                                   stand.base(fake::base::profile));
        direct = std::make_unique<DirectMessagesService>(
            std::make_unique<HttpDirectMessagesApi>(*stand.http, stand.base(fake::base::chat)), *preferences,
            &stand.clock);
        family = std::make_unique<FamilyLinksService>(
            std::make_unique<HttpFamilyLinksApi>(*stand.http, stand.base(fake::base::character)),
            &stand.clock);
        services.friends = friends.get();
        services.direct = direct.get();
        services.family = family.get();
        services.clock = &stand.clock;
        services.userId = [] { return u"me"_s; };

        host_ = std::make_unique<QWidget>();
        // Theme and texts go on the host before a view does, because views look them up from their
        // parents; the friends screen does not even build itself until it finds a localization
        // scope.
        ThemeScope::install(host_.get(), theme_);
        new LocalizationScope(u"en", host_.get());
        auto* column = new QVBoxLayout(host_.get());
        column->setContentsMargins(0, 0, 0, 0);
        host_->resize(GetParam().width, 760);
        host_->setAutoFillBackground(true);
        QPalette p = host_->palette();
        p.setColor(QPalette::Window, zt(host_.get()).colors.bg);
        host_->setPalette(p);
        host_->show();
    }
    // Deleting the host deletes the views placed under it, while the services, clock and
    // preferences they use are still alive.
    void TearDown() override {
        ThemeScope::install(host_.get(), nullptr);
        host_.reset();
    }

    // For example `direct_rows_zantux_dark_900`; theme and width keep the runs from overwriting
    // each other's pictures.
    QString name(const QString& what) const {
        return what + u"_"_s + QLatin1String(GetParam().theme) + u"_"_s + QString::number(GetParam().width);
    }
    // Handles pending events first, so that layouts and repaints due from the last change are in
    // the picture.
    QImage shot() {
        QApplication::processEvents();
        return host_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    void place(QWidget* w) {
        host_->layout()->addWidget(w);
        w->show();
    }

    std::shared_ptr<const ToolkitTheme> theme_;
    testing::FriendsStandIn stand;
    QTemporaryDir dir;
    std::unique_ptr<prefs::Preferences> preferences;
    std::unique_ptr<FriendsService> friends;
    std::unique_ptr<DirectMessagesService> direct;
    std::unique_ptr<FamilyLinksService> family;
    PeopleServices services;
    std::unique_ptr<QWidget> host_;
};

TEST_P(FriendsLookTest, FriendsTabs) {
    // Made without a parent, so the screen has no state holder yet; `place` puts it under the
    // host, and only then may `bloc()` be used.
    auto* screen = new FriendsScreen(services, 0);
    place(screen);
    ASSERT_TRUE(testing::spinUntil([&] { return screen->bloc().state().status == FriendsStatus::loaded; }));
    // Waited for on its own: the screen fetches family requests in a separate task that the
    // holder's `loaded` says nothing about.
    ASSERT_TRUE(testing::spinUntil([&] { return family->incomingCount() == 1; }));
    family->highlight(u"fr1"_s);
    stand.clock.advance(500);
    for (int tab = 0; tab < 3; ++tab) {
        screen->setCurrentTab(tab);
        testing::spinUntil([] { return false; }, 60);
        const QImage image = shot();
        keep(image, name(u"friends_tab%1"_s.arg(tab)));
        EXPECT_GT(colours(image), 20) << tab;
    }
}

TEST_P(FriendsLookTest, DirectMessageRows) {
    testing::await(direct->load(u"me"_s));
    stand.service.state<fake::ChatPlacesState>().pinnedAtMs.clear();
    auto* view = new DirectMessagesView(services, nullptr, nullptr);
    place(view);
    ASSERT_TRUE(testing::spinUntil([&] { return view->shown() == 2; }));
    const QImage image = shot();
    keep(image, name(u"direct_rows"_s));
    EXPECT_GT(colours(image), 20);
}

TEST_P(FriendsLookTest, ComposerBarAndSafetyNotice) {
    testing::await(direct->load(u"me"_s));
    // The mark is what shuts the composer: the wait below ends once the gate no longer shows it.
    direct->markCannotMessage(u"dm-mira"_s);
    // A copy, so the changed creation time stays within this test. The load above has to come
    // first, since the result is dereferenced.
    Chat chat = *direct->byId(u"dm-mira"_s);
    chat.createdAt = stand.clock.now().addDays(-2);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    place(page);
    column->addWidget(
        new DmSafetyNotice(chat, u"me"_s, u"mira"_s, {}, {}, services, preferences.get(), page));
    column->addStretch(1);
    auto* gate = new DirectComposerGate(u"dm-mira"_s, u"mira"_s, u"mira"_s, new QWidget, services, page);
    column->addWidget(gate);
    ASSERT_TRUE(testing::spinUntil([&] { return !gate->composerShown(); }));
    const QImage image = shot();
    keep(image, name(u"composer_bar_notice"_s));
    EXPECT_GT(colours(image), 10);
}

TEST_P(FriendsLookTest, ProfileModals) {
    // `services.userId` gives "me", so the first round shows another person's profile and the
    // second the user's own.
    for (const QString& who : {u"mira"_s, u"me"_s}) {
        auto* modal = new UserProfileModal(who, who, std::nullopt, services, host_.get());
        modal->setGeometry(host_->rect());
        modal->show();
        // The dialog frame pops the card in; the picture is of the card at rest.
        ASSERT_TRUE(testing::spinUntil([&] { return !modal->drawnAsImage(); }, 3000));
        testing::spinUntil([] { return false; }, 80);
        // The modal covers the whole host, but only the card is grabbed, so what lies around it
        // adds no colours to the count.
        const QImage image = modal->grab(modal->cardBox()).toImage();
        keep(image, name(u"profile_"_s + who));
        EXPECT_GT(colours(image), 5);
        // Removed before the next round; otherwise this modal would stay under the host until the
        // test ends.
        delete modal;
    }
}

// Two themes at three widths give six runs of each test. The names, such as `zantux_dark_900`, may
// hold only letters, digits and underscores and must differ from each other.
INSTANTIATE_TEST_SUITE_P(Looks, FriendsLookTest,
                         ::testing::Values(Look{"zantux", 500}, Look{"zantux", 900}, Look{"zantux", 1300},
                                           Look{"zantux_dark", 500}, Look{"zantux_dark", 900},
                                           Look{"zantux_dark", 1300}),
                         [](const ::testing::TestParamInfo<Look>& info) {
                             return std::string(info.param.theme) + "_" + std::to_string(info.param.width);
                         });

}  // namespace
}  // namespace zt
