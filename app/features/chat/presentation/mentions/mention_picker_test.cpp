// The mention picker's keys and tabs: the highlight crossing from the last person to the first
// character and back, Enter and Tab picking, Enter on an empty tab going on to the composer, the tab
// with matches shown until the user chooses one, and the rows on the painted list with their faces
// (a person's picture, a character's avatar by its image id, the initial while neither is at hand).

#include "features/chat/presentation/mentions/mention_picker.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTemporaryDir>
#include <QWidget>

#include "core/images/images_test_support.h"
#include "core/services/http_service.h"
#include "core/services/media_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/widgets/avatar_size.h"
#include "core/widgets/painted_list.h"
#include "features/chat/presentation/widgets/composer_keys.h"
#include "l10n/localizations.h"
#include "libs/async/fake_clock.h"
#include "libs/dotenv/dotenv.h"
#include "libs/prefs/preferences.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {
namespace {

MentionCandidate candidate(MentionKind kind, const QString& id, const QString& name) {
    MentionCandidate c;
    c.mention = {kind, id, name, std::nullopt};
    return c;
}

MentionCandidates both() {
    MentionCandidates c;
    c.people = {candidate(MentionKind::user, u"u1"_s, u"Ann"_s),
                candidate(MentionKind::user, u"u2"_s, u"Bo"_s)};
    c.characters = {candidate(MentionKind::character, u"c1"_s, u"Cyd"_s)};
    return c;
}

class MentionPickerTest : public ::testing::Test {
protected:
    MentionPicker* make(const QString& query, MentionCandidates candidates, MediaService* media = nullptr) {
        picker_ = new MentionPicker(
            query, std::move(candidates), [this](const Mention& m) { picked_.append(m.name); }, 320, clock_,
            &host_, media);
        host_.resize(420, 320);
        picker_->resize(420, 320);
        host_.show();
        return picker_;
    }
    bool press(int key, KeyPhase phase = KeyPhase::down) {
        return picker_->handleKey({key, phase}, [this] { ++closed_; });
    }

    async::FakeClock clock_;
    QWidget host_;
    LocalizationScope* scope_ = new LocalizationScope(u"en", &host_);
    MentionPicker* picker_ = nullptr;
    QStringList picked_;
    int closed_ = 0;
};

TEST_F(MentionPickerTest, TheHighlightCrossesBetweenTheTabs) {
    make(QString(), both());
    EXPECT_EQ(picker_->tab(), MentionPicker::people);
    EXPECT_TRUE(press(Qt::Key_Up));  // the first person stays
    EXPECT_EQ(picker_->highlighted(), 0);
    press(Qt::Key_Down);
    press(Qt::Key_Down, KeyPhase::repeat);  // a held arrow moves on
    EXPECT_EQ(picker_->tab(), MentionPicker::characters);
    EXPECT_EQ(picker_->highlighted(), 0);
    EXPECT_TRUE(picker_->tabChosen());
    press(Qt::Key_Down);  // no wrapping past the last character
    EXPECT_EQ(picker_->highlighted(), 0);
    press(Qt::Key_Up);
    EXPECT_EQ(picker_->tab(), MentionPicker::people);
    EXPECT_EQ(picker_->highlighted(), 1);
    EXPECT_TRUE(press(Qt::Key_Tab));
    EXPECT_FALSE(press(Qt::Key_Return, KeyPhase::repeat));
    EXPECT_TRUE(press(Qt::Key_Escape));
    EXPECT_EQ(picked_, QStringList{u"Bo"_s});
    EXPECT_EQ(closed_, 1);
    EXPECT_EQ(picker_->rowsView()->model()->size(), 2);
    EXPECT_EQ(picker_->rowsView()->keyAt(1), u"mention_user_u2"_s);
}

TEST_F(MentionPickerTest, TheTabWithMatchesShowsUntilTheUserChooses) {
    MentionCandidates onlyCharacters;
    onlyCharacters.characters = both().characters;
    make(u"c"_s, onlyCharacters);
    EXPECT_EQ(picker_->tab(), MentionPicker::characters);
    picker_->chooseTab(MentionPicker::people);
    // Nobody under People: Enter goes on to the composer, and the line says why.
    EXPECT_FALSE(press(Qt::Key_Return));
    EXPECT_TRUE(picker_->emptyLine()->isVisibleTo(picker_));
    EXPECT_EQ(picker_->emptyLine()->text(), u"No one here by that name"_s);
    picker_->setInputs(u"cy"_s, onlyCharacters);
    EXPECT_EQ(picker_->tab(), MentionPicker::people);  // chosen: no switching by itself

    make(QString(), {});
    EXPECT_EQ(picker_->emptyLine()->text(), u"No one else is in this chat yet"_s);
    picker_->chooseTab(MentionPicker::characters);
    EXPECT_EQ(picker_->emptyLine()->text(), u"No characters in this chat yet"_s);
}

TEST_F(MentionPickerTest, ANewQueryPutsTheHighlightBackOnTheFirstRow) {
    make(QString(), both());
    press(Qt::Key_Down);
    EXPECT_EQ(picker_->highlighted(), 1);
    picker_->setInputs(QString(), both());
    EXPECT_EQ(picker_->highlighted(), 1);
    picker_->setInputs(u"a"_s, both());
    EXPECT_EQ(picker_->highlighted(), 0);
}

TEST_F(MentionPickerTest, RowsShowPeoplesPicturesAndCharactersAvatarsOverTheirInitials) {
    ScopedPixelRatio ratio(1.0);
    image_cache::ImageMemoryCache& memory = image_cache::ImageMemoryCache::instance();
    memory.clear();
    const QString ann = u"https://cdn.example/ann.png"_s;
    const QString cyd = u"https://cdn.example/cyd.png"_s;
    const QString player = u"https://cdn.example/player.png"_s;
    const double face = diameterOf(AvatarSize::medium);
    memory.put(*AppImages::avatar(ann, face, 1.0)->immediateKey(), tinyPicture(Qt::red));
    memory.put(*AppImages::avatar(cyd, face, 1.0)->immediateKey(), tinyPicture(Qt::green));
    memory.put(*AppImages::avatar(player, 16, 1.0)->immediateKey(), tinyPicture(Qt::blue));

    QTemporaryDir dir;
    testing::FakeIdTokenSource tokens;
    HttpService http(tokens, HttpService::UpgradeRequired{}, &clock_);
    prefs::Preferences preferences(dir.filePath(u"prefs.json"_s));
    dotenv::DotEnv env;
    env.loadFromString(u"MEDIA_API_URL=http://127.0.0.1:9/media"_s);
    MediaService media(http, preferences, &clock_, &env);
    media.remember(MediaObject{u"img-cyd"_s, cyd, MediaStatus::active, std::nullopt});

    MentionCandidates c = both();
    c.people[0].picture = ann;                     // Ann: her picture
    c.characters[0].avatarImageId = u"img-cyd"_s;  // Cyd: the avatar behind the image id
    c.characters[0].ownerName = u"Pat"_s;
    c.characters[0].ownerPicture = player;
    make(QString(), c, &media);
    // The middle of row `row`'s face, and of the player's tiny face under a character's name.
    auto colourAt = [&](int row, QPointF at) {
        picker_->rowsView()->layoutNow();
        const QImage shot = picker_->rowsView()->viewport()->grab().toImage();
        return shot.pixelColor((at + QPointF(0, row * MentionPicker::kRowHeight)).toPoint());
    };
    const QPointF faceMiddle(4 + 12 + face / 2, MentionPicker::kRowHeight / 2.0);
    const QPointF ownerMiddle(4 + 12 + face + 16 + 8, 2 + 32 + 8);
    EXPECT_EQ(colourAt(0, faceMiddle), QColor(Qt::red)) << "Ann's picture";
    const QColor boInitial = colourAt(1, faceMiddle);
    EXPECT_NE(boInitial, QColor(Qt::red)) << "Bo has no picture: his initial";
    EXPECT_TRUE(picker_->faceUrl(c.people[1]) == std::nullopt);

    picker_->chooseTab(MentionPicker::characters);
    EXPECT_EQ(picker_->faceUrl(c.characters[0]), std::optional<QString>(cyd));
    EXPECT_EQ(colourAt(0, faceMiddle), QColor(Qt::green)) << "Cyd's avatar";
    EXPECT_EQ(colourAt(0, ownerMiddle), QColor(Qt::blue)) << "the player's face beside their name";

    // Without a media service a character keeps its initial.
    make(QString(), c);
    picker_->chooseTab(MentionPicker::characters);
    EXPECT_FALSE(picker_->faceUrl(c.characters[0]).has_value());
    EXPECT_NE(colourAt(0, faceMiddle), QColor(Qt::green));
    memory.clear();
}

}  // namespace
}  // namespace zt
