// Renders the emoji picker panel in the light and the dark theme at 360 px (compact window) and
// 900 px, for looking at (ZT_LOOK_DIR names a folder to keep the pictures in): each tab, the emoji
// search results, the custom section, a compact panel 100 px high, and the search overlay above a
// composer-like bar. The checks only make sure each view painted something of its own.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QSet>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "core/services/emoji_service.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"
#include "core/theme/theme_spec.h"
#include "core/theme/zt_tokens.h"
#include "features/chat/presentation/widgets/emoji_picker_panel.h"
#include "features/chat/presentation/widgets/emoji_search_overlay.h"
#include "features/chat/presentation/widgets/picker/picker_layout.h"
#include "features/chat/presentation/widgets/picker/picker_parts.h"
#include "features/emojis/data/emoji_repository.h"
#include "features/emojis/data/gif_repository.h"
#include "l10n/localizations.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/emojis_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/gifs_state.h"
#include "testing/fake_service/service_bases.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Does nothing unless the variable names a folder, so a plain run leaves no pictures behind.
// Missing parent folders are made first, because saving an image does not create them.
void keep(const QImage& image, const QString& name) {
    const QString dir = qEnvironmentVariable("ZT_LOOK_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        image.save(dir + u"/"_s + name + u".png"_s);
    }
}

// Samples one pixel in nine and counts the distinct values: a picture of 360 by 320 pixels gives
// 120 × 107 = 12840 samples. A view that painted nothing but its background gives 1, which is what
// the checks for more than 8 are there to catch.
int colours(const QImage& image) {
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            seen.insert(image.pixel(x, y));
    return int(seen.size());
}

// One run of the suite: the theme is the base name of a file under assets/themes, and the width is
// that of the host window in pixels.
struct Look {
    const char* theme;
    int width;
};

class EmojiPickerLookTest : public ::testing::TestWithParam<Look> {
protected:
    void SetUp() override {
        // Reads the theme file from the source assets, so the pictures show the colours in that
        // file. A fatal failure here ends SetUp, and the test body is then skipped.
        QFile file(testing::testDataDir() + u"/../../assets/themes/"_s + QLatin1String(GetParam().theme) +
                   u".json"_s);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        theme_ = ThemeEngine::build(ThemeSpec::fromJson(QJsonDocument::fromJson(file.readAll()).object()));
        ASSERT_TRUE(stub_.start());
        // The same id is the owner of the emojis seeded below, so they are loaded as this user's
        // own.
        tokens_.token = u"ann"_s;
        http_ = std::make_unique<HttpService>(tokens_);
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(u"prefs.json"_s));
        const QString base = stub_.url(fake::base::sticker).toString();
        emojis_ = std::make_unique<EmojiService>(*http_, *prefs_, base);
        repository_ = std::make_unique<EmojiRepositoryImpl>(
            base, [this] { return tokens_.getIdToken(); }, network_, *emojis_);
        const QStringList names{u"mira"_s,    u"tobin"_s, u"sela"_s, u"oren"_s,
                                u"kestrel"_s, u"lyra"_s,  u"bram"_s};
        // Creation times rise by one millisecond per emoji, from mira at 1700000000000 to bram at
        // 1700000000006, so no two of them tie.
        qint64 at = 1700000000000;
        for (const QString& name : names)
            stub_.state<fake::EmojisState>().emojis[name] =
                QJsonObject{{"id"_L1, name},
                            {"url"_L1, stub_.url(u"/files/seed/avatar_"_s + name + u".png"_s).toString()},
                            {"name"_L1, name},
                            {"slug"_L1, name},
                            {"owner_id"_L1, u"ann"_s},
                            {"created_at"_L1, at++}};
        bloc_ = std::make_unique<EmojiBloc>(*repository_, *emojis_);
        bloc_->add(LoadUserEmojis{});
        // Loading goes through the local service and finishes later. The two marks below name
        // emojis by id, so they wait until the list is there.
        ASSERT_TRUE(testing::spinUntil([&] { return bloc_->state().status == EmojiStatus::loaded; }));
        // One recent and one favourite, so the pictures show those sections filled as well as the
        // full list.
        bloc_->add(MarkRecentlyUsed{u"sela"_s});
        bloc_->add(ToggleFavorite{u"mira"_s});
        gifs_ = std::make_unique<GifService>(
            [] { return true; }, *prefs_,
            GifService::Config{stub_.url(fake::base::klipy).toString(), fake::GifsState::kTestKey}, &network_,
            clock_);
        gifRepository_ = std::make_unique<GifRepositoryImpl>(*gifs_);
        // Written to the same preferences the panel is given later, so the emoji tab opens with
        // recents in its first row.
        EmojiRecents(prefs_.get()).add(u"🔥"_s);
        EmojiRecents(prefs_.get()).add(u"😂"_s);

        host_ = std::make_unique<QWidget>();
        // The scope goes on the host before anything is built under it: the background colour
        // below and the icon colours in the panel's constructor are looked up from the widget at
        // that moment.
        ThemeScope::install(host_.get(), theme_);
        new LocalizationScope(u"en", host_.get());
        auto* column = new QVBoxLayout(host_.get());
        column->setContentsMargins(0, 0, 0, 0);
        // The stretch takes the spare height and pushes whatever is added later to the bottom
        // edge, where the panel sits in the app.
        column->addStretch(1);
        host_->resize(GetParam().width, 700);
        host_->setAutoFillBackground(true);
        QPalette p = host_->palette();
        p.setColor(QPalette::Window, zt(host_.get()).colors.bg);
        host_->setPalette(p);
        host_->show();
    }
    void TearDown() override {
        // The panel holds plain pointers to the state holder, the repository and the preferences,
        // so it goes while they still exist. It is null in the overlay test, where deleting it
        // does nothing.
        delete panel_;
        ThemeScope::install(host_.get(), nullptr);
        host_.reset();
    }
    // Puts view, theme and width in the name so that the four runs do not overwrite each other,
    // for example picker_emoji_zantux_360.
    QString name(const QString& what) const {
        return u"picker_"_s + what + u'_' + QLatin1String(GetParam().theme) + u'_' +
               QString::number(GetParam().width);
    }
    // Replaces the panel of an earlier call, so pointers taken from that one are dead afterwards.
    // The GIF callback does nothing but has to be set, since its presence is what gives the panel
    // its third tab.
    EmojiPickerPanel* open(double height, bool compact) {
        delete panel_;
        PickerServices services;
        services.emojis = bloc_.get();
        services.gifs = gifRepository_.get();
        services.preferences = prefs_.get();
        services.clock = &clock_;
        services.language = u"en"_s;
        EmojiPickerPanel::Callbacks picks;
        picks.onEmojiSelected = [](const QString&) {};
        picks.onGifSelected = [](const GifResult&) {};
        panel_ = new EmojiPickerPanel(picks, {height, compact, false}, services, host_.get());
        host_->layout()->addWidget(panel_);
        settle(80);
        return panel_;
    }
    // The condition is never true, so this waits the full time, giving layouts, image loads and
    // repaints a chance to run.
    static void settle(int ms) {
        testing::spinUntil([] { return false; }, ms);
    }
    void shoot(const QString& what) {
        settle(150);
        const QImage image = panel_->grab().toImage();
        // Saved before the check, so the picture of a failing view can be looked at too.
        keep(image, name(what));
        EXPECT_GT(colours(image), 8) << what.toStdString();
    }

    // Members are destroyed from the last to the first, so each object is declared after the ones
    // it borrows: the state holder goes before its repository, and that before the services and
    // the network manager.
    QTemporaryDir dir_;
    fake::FakeService stub_;
    testing::FakeIdTokenSource tokens_;
    QNetworkAccessManager network_;
    async::FakeClock clock_;
    std::shared_ptr<const ToolkitTheme> theme_;
    std::unique_ptr<HttpService> http_;
    std::unique_ptr<prefs::Preferences> prefs_;
    std::unique_ptr<EmojiService> emojis_;
    std::unique_ptr<EmojiRepositoryImpl> repository_;
    std::unique_ptr<EmojiBloc> bloc_;
    std::unique_ptr<GifService> gifs_;
    std::unique_ptr<GifRepositoryImpl> gifRepository_;
    std::unique_ptr<QWidget> host_;
    EmojiPickerPanel* panel_ = nullptr;
};

TEST_P(EmojiPickerLookTest, EveryTab) {
    // The 360 px run gets a panel 320 high and the 900 px run one of 420.
    const double height = GetParam().width < 600 ? 320 : 420;
    EmojiPickerPanel* panel = open(height, false);
    shoot(u"emoji"_s);
    panel->emojiTab()->searchField()->edit()->setText(u"cat"_s);
    shoot(u"emoji_search"_s);
    // Emptied first, or the search for "cat" would still be on while the custom section is
    // pictured.
    panel->emojiTab()->searchField()->edit()->clear();
    panel->emojiTab()->setShowNative(false);
    shoot(u"custom"_s);
    panel->setCurrentTab(1);
    shoot(u"stickers"_s);
    panel->setCurrentTab(2);
    // The GIFs arrive over the network, so the grid view has to appear first; the wait after it
    // leaves time for the pictures in its cells.
    ASSERT_TRUE(testing::spinUntil([&] { return panel->gifsTab()->shownView() == u"grid"_s; }));
    settle(400);
    shoot(u"gifs"_s);
    panel->gifsTab()->searchField()->edit()->setText(u"cat"_s);
    // The grid is already showing from the trending list, so the view's name cannot tell when the
    // search is done. The four results for "cat" can.
    ASSERT_TRUE(testing::spinUntil([&] { return panel->gifsTab()->grid().cells().size() == 4; }));
    settle(400);
    shoot(u"gifs_search"_s);
    // This deletes the panel that the local pointer refers to; from here on it is reached through
    // the fixture, as shoot does.
    open(100, true);
    shoot(u"compact"_s);
}

TEST_P(EmojiPickerLookTest, OverlayAboveTheComposer) {
    auto* bar = new QLineEdit(host_.get());
    bar->setText(u"Hello :o"_s);
    host_->layout()->addWidget(bar);
    auto* overlay = new EmojiSearchOverlay(u"o"_s, {}, host_.get(), bloc_.get(), emojis_.get(), &clock_);
    // The overlay is placed by hand from the bar's position, which is right only after the layout
    // has run.
    settle(50);
    overlay->move(8, bar->y() - overlay->height() - 8);
    overlay->raise();
    overlay->show();
    settle(300);
    // Takes the strip from 300 px above the bar down to the bar's lower edge, so the picture shows
    // how the overlay sits against it.
    const QImage image = host_->grab(QRect(0, bar->y() - 300, host_->width(), 300 + bar->height())).toImage();
    keep(image, name(u"overlay"_s));
    EXPECT_GT(colours(image), 8);
}

// Both themes at both widths make four runs, with one width on each side of the 600 px limit that
// EveryTab uses for its panel height.
INSTANTIATE_TEST_SUITE_P(Looks, EmojiPickerLookTest,
                         ::testing::Values(Look{"zantux", 360}, Look{"zantux", 900}, Look{"zantux_dark", 360},
                                           Look{"zantux_dark", 900}));

}  // namespace
}  // namespace zt
