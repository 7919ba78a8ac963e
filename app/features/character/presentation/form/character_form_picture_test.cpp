// The character form's picture and preview on the stand-in: creating, the picture opens the gallery
// and a still picture becomes the file to upload; editing, it opens the avatar picker with the picture
// the form holds and an empty answer means removal; a portrait replaces a file chosen in the picker;
// the card's name falls back to "New Character" in the muted colour; the preview of a new character
// carries no id, tag or owner; the customize and portrait buttons only while editing, the portrait
// one only with AI features on.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cmath>

#include "core/navigation/route.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/controls_test_support.h"
#include "core/widgets/profile_card.h"
#include "features/character/data/models/character_model.h"
#include "features/character/presentation/bloc/character_bloc.h"
#include "features/character/presentation/form/character_form_screen.h"
#include "features/character/presentation/form/portrait_sheet.h"
#include "features/character/presentation/screens/character_avatar_picker_screen.h"
#include "features/character/testing/character_stand_in.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

// The stand-in's answers on a busy machine: a limit only for a wait that would never end.
constexpr int kSectionsWaitMs = 30000;

using namespace Qt::Literals::StringLiterals;

PickedFile pngFile() {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    image.save(&buffer, "PNG");
    return PickedFile::fromBytes(png, u"face.png"_s);
}

class CharacterFormPictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        bloc_ = std::make_unique<CharacterBloc>(*world_.cache, *world_.repository);
        sources_.characters = bloc_.get();
        sources_.repository = world_.repository.get();
        sources_.userId = [] { return u"token-1"_s; };
        sources_.aiFeaturesOn = [this] { return aiOn_; };
        sources_.pickImage = [this](QWidget*) -> QCoro::Task<std::optional<PickedFile>> {
            ++galleryOpened_;
            const std::optional<PickedFile> file = pngFile();
            co_return file;
        };
        sources_.avatarPicker = [this](QWidget*, QString id, QString current,
                                       QString) -> QCoro::Task<std::optional<AvatarChoice>> {
            pickerAsked_.append(id + u":"_s + current);
            const std::optional<AvatarChoice> choice = pickerAnswer_;
            co_return choice;
        };
        sources_.portraitSheet = [](QWidget*, QString, QString, QString,
                                    QString) -> QCoro::Task<std::optional<PortraitChoiceImage>> {
            co_return PortraitChoiceImage{u"portrait_1"_s};
        };
    }
    void TearDown() override {
        while (window_.navigator()->depth() > 1) {
            window_.navigator()->pop();
        }
        testing::spinUntil([] { return false; }, 200);
    }

    CharacterFormScreen* open(std::optional<Character> character) {
        CharacterFormScreen* made = nullptr;
        window_.navigator()->push(std::make_unique<PageRoute>(RouteSettings{u"character_form"_s, {}}, [&] {
            made = new CharacterFormScreen(sources_, character, std::nullopt, window_.home());
            return made;
        }));
        // Waited for as long as a loaded machine may take to answer: the callers go on to the sections.
        EXPECT_TRUE(testing::spinUntil([&] { return made->sectionsLoaded() || made->sectionsLoadFailed(); },
                                       kSectionsWaitMs));
        return made;
    }

    QWidget* cardChild(CharacterFormScreen* form, const QString& name) {
        return form->previewCard()->card() ? form->previewCard()->card()->findChild<QWidget*>(name) : nullptr;
    }

    testing::ControlsWindow window_;
    testing::CharacterStandIn world_;
    std::unique_ptr<CharacterBloc> bloc_;
    CharacterFormSources sources_;
    bool aiOn_ = true;
    int galleryOpened_ = 0;
    QStringList pickerAsked_;
    std::optional<AvatarChoice> pickerAnswer_;
};

TEST_F(CharacterFormPictureTest, CreatingThePictureOpensTheGallery) {
    CharacterFormScreen* form = open(std::nullopt);
    ASSERT_NE(form->previewCard(), nullptr);
    auto* name = qobject_cast<QLabel*>(cardChild(form, u"character-card-name"_s));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), u"New Character"_s);
    EXPECT_EQ(name->palette().color(QPalette::WindowText), zt(form).colors.inkMuted);
    EXPECT_EQ(cardChild(form, u"character-customize-profile"_s), nullptr);
    EXPECT_EQ(cardChild(form, u"create-portrait"_s), nullptr);
    testing::await(form->_pickImage());
    EXPECT_EQ(galleryOpened_, 1);
    ASSERT_TRUE(form->pickedFile().has_value());
    EXPECT_FALSE(form->pickedImageId().has_value());
    EXPECT_TRUE(pickerAsked_.isEmpty());

    form->nameField()->setText(u"  Zora "_s);
    name = qobject_cast<QLabel*>(cardChild(form, u"character-card-name"_s));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), u"Zora"_s) << "the card follows the name as typed";
    const Character draft = form->_draftCharacter();
    EXPECT_TRUE(draft.id.isEmpty());
    EXPECT_TRUE(draft.tag.isEmpty());
    EXPECT_TRUE(draft.createdBy.isEmpty());
    EXPECT_EQ(draft.name, u"Zora"_s);
    EXPECT_FALSE(draft.avatarImageId.has_value()) << "a picked file, not an id";
}

// The card's description: centred lines one and a half times the 14-pixel size, at most three, the
// third cut with an ellipsis, the card as tall as the lines it shows.
TEST_F(CharacterFormPictureTest, TheCardsDescriptionStopsAtThreeLinesWithAnEllipsis) {
    CharacterFormScreen* form = open(std::nullopt);
    struct Case {
        const char* name;
        QString text;
        int lines;
        bool cut;
    };
    const QString longText = QStringList(40, u"wanderer"_s).join(u' ');
    for (const Case& c : {Case{"short", u"A quiet scribe."_s, 1, false}, Case{"long", longText, 3, true}}) {
        form->descriptionField()->setPlainText(c.text);
        ClampedText* shown = nullptr;
        ASSERT_TRUE(testing::spinUntil([&] {
            shown = qobject_cast<ClampedText*>(cardChild(form, u"character-card-description"_s));
            return shown && shown->text() == c.text.trimmed() && shown->width() > 0;
        })) << c.name;
        const QStringList lines = shown->linesAt(shown->width());
        EXPECT_EQ(lines.size(), c.lines) << c.name;
        EXPECT_EQ(lines.last().endsWith(QChar(0x2026)), c.cut) << c.name;
        EXPECT_EQ(shown->heightForWidth(shown->width()), int(std::ceil(c.lines * 14 * 1.5))) << c.name;
        EXPECT_EQ(shown->haloParagraph().alignment & Qt::AlignHorizontal_Mask, Qt::AlignHCenter) << c.name;
    }
}

TEST_F(CharacterFormPictureTest, EditingOpensTheAvatarPickerAndAPortraitReplacesItsFile) {
    world_.seed(u"c1"_s, u"Wren"_s).insert("avatar_image_id", u"img_old"_s);
    bloc_->add(CharacterLoadRequested{});
    ASSERT_TRUE(testing::spinUntil([&] { return bloc_->state().status == CharacterStatus::success; }));
    CharacterFormScreen* form = open(characterFromJson(world_.characters().byId[u"c1"_s]));
    EXPECT_NE(cardChild(form, u"character-customize-profile"_s), nullptr);
    EXPECT_NE(cardChild(form, u"create-portrait"_s), nullptr);

    pickerAnswer_ = AvatarChoice{pngFile(), u"img_new"_s};
    testing::await(form->_navigateToAvatarPicker());
    EXPECT_EQ(pickerAsked_, QStringList({u"c1:img_old"_s}));
    EXPECT_EQ(form->pickedImageId(), u"img_new"_s);
    EXPECT_TRUE(form->pickerFile().has_value());
    EXPECT_FALSE(form->pickedFile().has_value());
    EXPECT_EQ(galleryOpened_, 0);

    testing::await(form->_navigateToAvatarPicker());
    EXPECT_EQ(pickerAsked_.last(), u"c1:img_new"_s) << "the picture the form holds now";

    testing::await(form->_createPortrait());
    EXPECT_EQ(form->pickedImageId(), u"portrait_1"_s);
    EXPECT_FALSE(form->pickerFile().has_value()) << "the portrait replaces the picker's file";

    pickerAnswer_ = AvatarChoice{std::nullopt, QString()};
    testing::await(form->_navigateToAvatarPicker());
    EXPECT_EQ(form->pickedImageId(), QString()) << "removal";
    EXPECT_TRUE(window_.said().contains(u"Avatar will be removed when you save."_s))
        << window_.said().join(u"|"_s).toStdString();
    EXPECT_FALSE(form->_pictureId().has_value());
}

TEST_F(CharacterFormPictureTest, NoPortraitButtonWithoutAiFeatures) {
    aiOn_ = false;
    world_.seed(u"c1"_s, u"Wren"_s);
    CharacterFormScreen* form = open(characterFromJson(world_.characters().byId[u"c1"_s]));
    EXPECT_NE(cardChild(form, u"character-customize-profile"_s), nullptr);
    EXPECT_EQ(cardChild(form, u"create-portrait"_s), nullptr);
}

}  // namespace
}  // namespace zt
