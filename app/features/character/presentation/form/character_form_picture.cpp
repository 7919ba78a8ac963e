// The character form's picture and preview: the live profile card at the top of the form, choosing
// the picture (the gallery when creating, the avatar picker or a portrait when editing), the customize
// entry and the full preview. Only the three picture fields change here; the save applies them.

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/app_lock/app_lock.h"
#include "core/cosmetics/cosmetics_catalog.h"
#include "core/errors/app_exception.h"
#include "core/images/instant_image.h"
#include "core/images/picked_images.h"
#include "core/images/picture_picker.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/animated_picture.h"
#include "core/utils/keyboard_reconciler.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/avatar_size.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/floating_label_field.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/label_face.h"
#include "core/widgets/profile_banner.h"
#include "core/widgets/profile_card.h"
#include "core/widgets/theme_follow.h"
#include "features/character/presentation/bloc/character_bloc.h"
#include "features/character/presentation/form/character_form_screen.h"
#include "features/character/presentation/form/portrait_sheet.h"
#include "features/character/presentation/screens/character_avatar_picker_screen.h"
#include "features/character/presentation/widgets/character_avatar.h"
#include "features/character/presentation/widgets/character_profile_dialog.h"
#include "features/character/presentation/widgets/local_picture.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// A widget that runs `tap` when clicked (the card's picture).
class Tappable : public QObject {
public:
    // The filter is made a child of the widget it watches, so it is deleted with it and nobody has
    // to keep a pointer to it.
    Tappable(QWidget* target, std::function<void()> tap) : QObject(target), tap_(std::move(tap)) {
        target->installEventFilter(this);
        target->setCursor(Qt::PointingHandCursor);
    }

protected:
    // Acts on the release of the left button and consumes that event. Everything else returns
    // false and reaches the widget as usual.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            tap_();
            return true;
        }
        return false;
    }

private:
    std::function<void()> tap_;
};

}  // namespace

// The button belongs to `bar`, but its click is connected with the form as context, so the
// connection ends when the form goes.
QToolButton* CharacterFormScreen::makePreviewButton(QWidget* bar) {
    const ZtTokens tokens = zt(from_ ? from_.data() : this);
    preview_ = new QToolButton(bar);
    preview_->setObjectName(u"character-preview"_s);
    preview_->setAutoRaise(true);
    setThemedIcon(preview_, Glyph::visibility, &ThemeColors::ink, 22);
    followToolTip(preview_, &AppLocalizations::characterPreview);
    connect(preview_, &QToolButton::clicked, this,
            [this] { async::detach(_openPreview(), u"CharacterPreview"_s); });
    return preview_;
}

// Places the card and keeps it live. The card receives a function that builds its contents for a
// given width, and each rebuild calls for a new one. The name and description fields must exist
// before this runs, since their change signals are connected here.
void CharacterFormScreen::buildPicture(QVBoxLayout* form, QWidget* page) {
    card_ = new PageProfileCard([this](double width) { return _card(width); }, page);
    card_->setObjectName(u"character-preview-card"_s);
    ProfileCardOnPage::mark(card_);
    form->addWidget(card_);
    auto later = [this] {
        if (card_) {
            card_->rebuild();
        }
    };
    connect(name_->lineEdit(), &QLineEdit::textChanged, this, later);
    connect(description_, &QPlainTextEdit::textChanged, this, later);
    if (sources_.characters) {
        // Customization saved elsewhere shows at once.
        sources_.characters->listen(this, [this, later](const CharacterState&) { later(); });
    }
}

// A picked id wins over the stored one even when it is empty, because an empty pick means the
// picture is to be removed. With "a1" stored and an empty pick, the result is nullopt and not
// "a1".
std::optional<QString> CharacterFormScreen::_pictureId() const {
    std::optional<QString> id =
        pickedImageId_ ? pickedImageId_ : (character_ ? character_->avatarImageId : std::nullopt);
    if (id && id->isEmpty()) {
        return std::nullopt;
    }
    return id;
}

// Looks up the edited character in the bloc's current state, where customization saved since the
// form opened can be found. It gives nullopt when creating, without a bloc, or when the id isn't
// listed; callers then fall back to `character_`.
std::optional<Character> CharacterFormScreen::_dressedNow() const {
    if (!character_ || !sources_.characters) {
        return std::nullopt;
    }
    for (const Character& c : sources_.characters->state().characters) {
        if (c.id == character_->id) {
            return c;
        }
    }
    return std::nullopt;
}

std::optional<QImage> CharacterFormScreen::_previewPicture() const {
    // A file from the gallery comes before one from the avatar picker. The two pick methods rely
    // on this order when they set or clear these fields.
    const std::optional<PickedFile>& file = pickedFile_ ? pickedFile_ : pickerFile_;
    if (!file) {
        return std::nullopt;
    }
    QImage image;
    try {
        image = QImage::fromData(file->readAsBytes());
    } catch (...) {
        return std::nullopt;
    }
    // Bytes that can't be decoded give a null image, which is treated like a failed read: the card
    // falls back to the picture id.
    return image.isNull() ? std::nullopt : std::optional<QImage>(image);
}

// Builds the whole card from the current state and keeps none of its parts. The look comes from
// the bloc's character when there is one, while name and description come from the fields, so
// unsaved typing is visible. The widgets made here are handed over through `parts` at the end.
ProfileCard* CharacterFormScreen::_card(double width) {
    const AppLocalizations& l10n = texts();
    const ZtTokens tokens = zt(from_ ? from_.data() : this);
    const std::optional<Character> dressed = _dressedNow();
    const std::optional<Character> shown = dressed ? dressed : character_;
    const QString name = name_->text().trimmed();
    const std::optional<QImage> picture = _previewPicture();
    const std::optional<QString> pictureId = _pictureId();

    auto* banner = new ProfileBanner;
    banner->setObjectName(u"character-card-banner"_s);
    banner->setRequestWidth(width);
    if (shown) {
        banner->setFraming(shown->bannerFraming);
        banner->setUrl(shown->bannerUrl);
    }
    // The chosen picture also serves as the banner's placeholder. A local file goes first, then a
    // linked id; with neither, no placeholder is set.
    if (picture) {
        banner->setPlaceholder(new LocalPicture(*picture, false));
    } else if (pictureId) {
        auto* square = new MediaAvatar(sources_.media);
        MediaAvatar::Inputs face;
        face.name = name.isEmpty() ? u"?"_s : name;
        face.avatarImageId = pictureId;
        face.size = AvatarSize::medium;
        face.cornerRadius = 0.0;
        face.radius = 170;
        square->setAvatar(face);
        banner->setPlaceholder(square);
    }
    QWidget* avatar = nullptr;
    // A local file hides the linked picture, the same order as for the banner. Without a file a
    // MediaAvatar is made even when there is no id, and it then has the name to go by.
    if (picture) {
        avatar = new LocalPicture(*picture, true);
        avatar->setFixedSize(100, 100);
    } else {
        auto* face = new MediaAvatar(sources_.media);
        MediaAvatar::Inputs inputs;
        inputs.name = name.isEmpty() ? u"?"_s : name;
        inputs.avatarImageId = pictureId;
        inputs.size = AvatarSize::extraLarge;
        inputs.radius = ProfileCard::kFaceRadius;  // the card's ring holds it
        face->setAvatar(inputs);
        avatar = face;
    }
    avatar->setObjectName(u"character-card-picture"_s);
    const QPointer<CharacterFormScreen> self(this);
    // No pointer is kept because the filter belongs to `avatar` and goes with it at the next
    // rebuild. The badge below leads to the same method.
    new Tappable(avatar, [self] {
        if (self) {
            self->_handleAvatarTap();
        }
    });
    auto* badge = new QToolButton;
    badge->setObjectName(u"character-card-camera"_s);
    badge->setFixedSize(40, 40);
    setThemedIcon(badge, Glyph::addPhoto, &ThemeColors::onPrimary, 20);
    followToolTip(badge, &AppLocalizations::selectAvatar);
    badge->setCursor(Qt::PointingHandCursor);
    setThemedStyleSheet(badge, [](const ZtTokens& t) {
        return u"QToolButton { background: %1; border: none; border-radius: 20px; }"_s.arg(
            t.colors.primary.name());
    });
    connect(badge, &QToolButton::clicked, this, [self] {
        if (self) {
            self->_handleAvatarTap();
        }
    });

    auto* content = new QWidget;
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 0, 16, 16);
    column->setSpacing(12);
    auto* nameLabel = new QLabel(name.isEmpty() ? l10n.newCharacter() : name, content);
    if (name.isEmpty()) {
        followText(nameLabel, &AppLocalizations::newCharacter);
    }
    nameLabel->setObjectName(u"character-card-name"_s);
    // Without this QLabel guesses the format, and a name containing markup would be rendered
    // instead of shown as typed.
    nameLabel->setTextFormat(Qt::PlainText);
    nameLabel->setAlignment(Qt::AlignCenter);
    nameLabel->setWordWrap(true);
    setLabelFace(nameLabel, 24, QFont::Bold, name.isEmpty() ? tokens.colors.inkMuted : tokens.colors.ink);
    column->addWidget(nameLabel);
    const QString about = description_->toPlainText().trimmed();
    if (!about.isEmpty()) {
        // At most three lines, the last cut with an ellipsis, each one and a half times the size.
        auto* description = new ClampedText(about, 3, 14, QFont::Normal, std::nullopt, content);
        description->setObjectName(u"character-card-description"_s);
        description->setAlignment(Qt::AlignHCenter);
        description->setLineHeight(1.5);
        column->addWidget(description);
    }
    // Both buttons work on an existing character, so neither is built while a new one is being
    // created.
    if (character_) {
        auto* customize = new QPushButton(glyphIcon(Glyph::palette, tokens.colors.primary, 18),
                                          l10n.customizeProfile(), content);
        setThemedIcon(customize, Glyph::palette, &ThemeColors::primary, 18);
        customize->setObjectName(u"character-customize-profile"_s);
        customize->setProperty(ZtStyle::kButtonKind, u"tonal"_s);
        connect(customize, &QPushButton::clicked, this, [self] {
            if (!self) {
                return;
            }
            KeyboardReconciler::dropFocus();
            // Looked up at the click and not when the card was built, so customizing starts from
            // the latest saved look. `character_` can be dereferenced as a fallback because the
            // button exists only when it is set.
            const std::optional<Character> now = self->_dressedNow();
            const Character target = now ? *now : *self->character_;
            if (self->sources_.customize) {
                async::detach(self->sources_.customize(self, target), u"CharacterCustomize"_s);
            }
        });
        column->addWidget(customize);
        // AI features count as on when no check was supplied.
        const bool aiOn = !sources_.aiFeaturesOn || sources_.aiFeaturesOn();
        if (aiOn) {
            auto* portrait = new QPushButton(glyphIcon(Glyph::brushOutline, tokens.colors.primary, 18),
                                             l10n.portraitButton(), content);
            setThemedIcon(portrait, Glyph::brushOutline, &ThemeColors::primary, 18);
            portrait->setObjectName(u"create-portrait"_s);
            portrait->setProperty(ZtStyle::kButtonKind, u"text"_s);
            connect(portrait, &QPushButton::clicked, this, [self] {
                if (self) {
                    async::detach(self->_createPortrait(), u"CharacterPortrait"_s);
                }
            });
            column->addWidget(portrait);
        }
    }

    ProfileCard::Parts parts;
    parts.banner = banner;
    parts.avatar = avatar;
    parts.badge = badge;
    parts.content = content;
    parts.width = width;
    // A new character has no look yet, so its cosmetic parts keep their defaults. The stored ids
    // pass through the catalog together with their kind, and without a catalog they are left out.
    if (shown) {
        parts.bannerHidden = shown->bannerHidden;
        if (CosmeticsCatalog* catalog = sources_.catalog) {
            parts.borderId = catalog->known(shown->border, CosmeticKind::border);
            parts.avatarEffectId = catalog->known(shown->avatarEffect, CosmeticKind::avatarEffect);
            parts.profileEffectId = catalog->known(shown->profileEffect, CosmeticKind::profileEffect);
            parts.cardFrameId = catalog->known(shown->cardFrame, CosmeticKind::cardFrame);
        }
    }
    return new ProfileCard(std::move(parts));
}

// The avatar picker needs the id of a stored character. Without a character, or with an empty id,
// the picture is chosen as a local file.
void CharacterFormScreen::_handleAvatarTap() {
    KeyboardReconciler::dropFocus();
    if (!character_ || character_->id.isEmpty()) {
        async::detach(_pickImage(), u"CharacterPicture"_s);
    } else {
        async::detach(_navigateToAvatarPicker(), u"CharacterAvatarPicker"_s);
    }
}

QCoro::Task<> CharacterFormScreen::_pickImage() {
    const QPointer<CharacterFormScreen> self(this);
    try {
        QCoro::Task<std::optional<ReadyPicture>> picking = pickReadyPicture(this, sources_.pickImage);
        const std::optional<ReadyPicture> ready = co_await std::move(picking);
        // Cancelling changes nothing. The form is tested in the same step because it may have
        // closed while the picker was open.
        if (!ready || !self) {
            co_return;
        }
        // _previewPicture looks at `pickedFile_` first, so the new picture shows at the rebuild
        // whatever the other fields hold.
        pickedFile_ = ready->file;
        card_->rebuild();
    } catch (...) {
        const std::exception& e = caughtException();
        // The error is shown only while the form lives, since both the notice and its text need
        // it.
        if (self) {
            showTopErrorSnackBar(self, texts().failedToPickImageWithError(QString::fromUtf8(e.what())));
        }
    }
}

// Needs `character_` to be set; _handleAvatarTap makes sure of that before coming here.
QCoro::Task<> CharacterFormScreen::_navigateToAvatarPicker() {
    const QPointer<CharacterFormScreen> self(this);
    // An unsaved choice is passed as the current picture before the stored one, so reopening the
    // picker starts from what the card shows.
    const QString current = pickedImageId_ ? *pickedImageId_ : character_->avatarImageId.value_or(QString());
    std::optional<AvatarChoice> choice;
    // A supplied picker takes the place of the built-in screen, which needs the repository. With
    // neither, `choice` stays empty and the method ends without a change.
    if (sources_.avatarPicker) {
        QCoro::Task<std::optional<AvatarChoice>> picking =
            sources_.avatarPicker(this, character_->id, current, name_->text());
        choice = co_await std::move(picking);
    } else if (sources_.repository) {
        AvatarPickerServices services;
        services.repository = sources_.repository;
        services.pickImage = sources_.pickImage;
        QCoro::Task<std::optional<AvatarChoice>> picking =
            openCharacterAvatarPicker(this, services, character_->id, current, name_->text());
        choice = co_await std::move(picking);
    }
    if (!choice || !self) {
        co_return;
    }
    pickedImageId_ = choice->imageId;
    pickerFile_ = choice->file;
    // The gallery file must go, or it would cover the new choice in _previewPicture. An empty
    // image id is a choice too: it means removal and gets its own notice.
    pickedFile_.reset();
    showTopInfoSnackBar(
        this, choice->imageId.isEmpty() ? texts().avatarWillBeRemoved() : texts().avatarWillBeLinked());
    card_->rebuild();
}

QCoro::Task<> CharacterFormScreen::_createPortrait() {
    const QPointer<CharacterFormScreen> self(this);
    KeyboardReconciler::dropFocus();
    if (!character_) {
        co_return;
    }
    // The sheet works from what the fields hold now, including unsaved edits. A blank name falls
    // back to the saved one, while description and personality are passed on even when empty.
    const QString typed = name_->text().trimmed();
    const QString name = typed.isEmpty() ? character_->name : typed;
    const QString description = description_->toPlainText().trimmed();
    const QString personality = personality_->toPlainText().trimmed();
    std::optional<PortraitChoiceImage> choice;
    if (sources_.portraitSheet) {
        QCoro::Task<std::optional<PortraitChoiceImage>> asking =
            sources_.portraitSheet(this, character_->id, name, description, personality);
        choice = co_await std::move(asking);
    } else {
        QCoro::Task<std::optional<PortraitChoiceImage>> asking =
            showPortraitSheet(this, character_->id, name, description, personality);
        choice = co_await std::move(asking);
    }
    if (!choice || !self) {
        co_return;
    }
    pickedImageId_ = choice->imageId;
    // Both files are cleared because either of them would outrank the new image id on the card.
    pickedFile_.reset();
    pickerFile_.reset();
    showTopInfoSnackBar(this, texts().avatarWillBeLinked());
    card_->rebuild();
}

// Puts together the character as the form stands now, for the preview, without saving anything.
// Texts and sections come from the form, identity from the stored character, and the look from the
// bloc's version when there is one.
Character CharacterFormScreen::_draftCharacter() const {
    const std::optional<Character> dressed = _dressedNow();
    const std::optional<Character>& look = dressed ? dressed : character_;
    auto trimmedOrNone = [](const QString& text) -> std::optional<QString> {
        const QString t = text.trimmed();
        return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
    };
    Character c;
    c.id = character_ ? character_->id : QString();
    const QString name = name_->text().trimmed();
    c.name = name.isEmpty() ? texts().newCharacter() : name;
    c.description = trimmedOrNone(description_->toPlainText());
    c.personality = trimmedOrNone(personality_->toPlainText());
    c.background = trimmedOrNone(background_->toPlainText());
    // With a local file chosen the id is left out, as it would name a picture that the file
    // replaces. The preview receives the file's image separately.
    if (!pickedFile_ && !pickerFile_) {
        c.avatarImageId = _pictureId();
    }
    c.profileSections = profileSections_;
    c.prosePositions = prosePositions_;
    c.tag = character_ ? character_->tag : QString();
    c.createdBy = character_ ? character_->createdBy : QString();
    // Read once, so a new character gets exactly the same creation and update time.
    const QDateTime now = async::defaultClock().now();
    c.createdAt = character_ ? character_->createdAt : now;
    c.updatedAt = now;
    if (look) {
        c.bannerUrl = look->bannerUrl;
        c.bannerFraming = look->bannerFraming;
        c.bannerHidden = look->bannerHidden;
        c.border = look->border;
        c.avatarEffect = look->avatarEffect;
        c.profileEffect = look->profileEffect;
        c.cardFrame = look->cardFrame;
        c.bubble = look->bubble;
        c.nameplate = look->nameplate;
    }
    return c;
}

QCoro::Task<> CharacterFormScreen::_openPreview() {
    KeyboardReconciler::dropFocus();
    // The draft and the decoded picture are taken at the click, so the preview shows the form as
    // it was at that moment.
    QCoro::Task<void> shown = CharacterProfileDialog::showPreview(this, _draftCharacter(), _previewPicture());
    co_await std::move(shown);
}

}  // namespace zt
