/*
 * Shows a character as a card in a dialog and runs what can be done from it: editing, styling,
 * opening linked characters, reporting and blocking. The show functions hand the constructor to
 * the dialog shell; the constructor calls rebuild, which makes the whole card from character_ and
 * options_, with buildContent supplying its texts and buttons. Editing and styling read the
 * character again and call rebuild, so widgets are replaced, not updated. Waiting work runs in
 * coroutines that check a QPointer before using the dialog again. Services come from the options
 * or from one shared default set.
 */
#include "features/character/presentation/widgets/character_profile_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/cosmetics/cosmetic_settings.h"
#include "core/cosmetics/cosmetics_catalog.h"
#include "core/images/instant_image.h"
#include "core/navigation/overlays.h"
#include "core/theme/color_utils.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/avatar_size.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/label_face.h"
#include "core/widgets/profile_banner.h"
#include "core/widgets/profile_card.h"
#include "core/widgets/theme_follow.h"
#include "core/widgets/user_profile_avatar.h"
#include "features/character/data/services/character_repository.h"
#include "features/character/domain/profile_layout.h"
#include "features/character/presentation/form/character_form_screen.h"
#include "features/character/presentation/profile/profile_sections_view.h"
#include "features/character/presentation/widgets/character_avatar.h"
#include "features/character/presentation/widgets/local_picture.h"
#include "features/chat/presentation/widgets/report_dialog.h"
#include "features/friends/data/family_links.h"
#include "features/friends/data/friends_service.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

QLabel* plainText(const QString& text, int pixels, QFont::Weight weight, const QColor& colour,
                  QWidget* parent) {
    auto* label = new QLabel(parent);
    // Character names and descriptions are typed by users; without a fixed format QLabel could
    // take them for rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    setLabelFace(label, pixels, weight, colour);
    return label;
}

QPushButton* outlined(const QIcon& icon, const QString& text, const QString& key, QWidget* parent,
                      std::optional<QColor> ink = std::nullopt) {
    auto* button = new QPushButton(icon, text, parent);
    button->setObjectName(key);
    button->setProperty(ZtStyle::kButtonKind, u"outlined"_s);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(40);
    // Only a button given its own ink gets a style sheet; the others keep the look of the outlined
    // kind.
    if (ink) {
        followRole(button, QPalette::ButtonText, *ink);
        FollowedColour colour;
        colour.set(button, ink);
        setThemedStyleSheet(button, [button, colour](const ZtTokens&) {
            // arg fills both %1 markers with the same colour, so text and border stay alike; pure
            // red puts #ff0000 in both places.
            return u"QPushButton { color: %1; border-color: %1; }"_s.arg(colour.at(button)->name());
        });
    }
    return button;
}

// The played-by row: a small avatar, "Written by …" and a chevron; a tap opens the writer's profile.
class PlayedByRow : public QWidget {
public:
    PlayedByRow(const CharacterProfileDialog::Player& player, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), onTap_(std::move(onTap)) {
        setObjectName(u"character-played-by"_s);
        setCursor(Qt::PointingHandCursor);
        const ZtTokens tokens = zt(parent);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 4, 10, 4);
        row->setSpacing(8);
        row->addStretch(1);
        auto* avatar = new UserProfileAvatar(AvatarSize::small, this);
        avatar->setUser(player.name, player.pictureUrl);
        row->addWidget(avatar);
        QLabel* text = plainText(AppLocalizations::of(parent).characterPlayedBy(player.name), 13,
                                 QFont::Medium, tokens.colors.inkMuted, this);
        // Undoes the wrapping that plainText turns on, so the line stays whole between avatar and
        // chevron; the stretches at both ends keep the group centred.
        text->setWordWrap(false);
        row->addWidget(text);
        row->addWidget(new GlyphIcon(Glyph::chevronRight, 16, tokens.colors.inkMuted, this));
        row->addStretch(1);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Other mouse buttons do nothing, and neither does a row made with an empty callback.
        if (event->button() == Qt::LeftButton && onTap_) {
            onTap_();
        }
    }

private:
    std::function<void()> onTap_;
};

}  // namespace

CharacterProfileServices& CharacterProfileDialog::defaults() {
    // Made on the first call and shared by every dialog that has no services in its options. The
    // reference is not const, so a change made through it is seen by open dialogs the next time
    // they call services().
    static CharacterProfileServices services;
    return services;
}

CharacterProfileDialog::CharacterProfileDialog(Character character, Options options, QWidget* parent)
    : ProfileDialogShell(nullptr, parent), character_(std::move(character)), options_(std::move(options)) {
    setObjectName(u"character-profile-dialog"_s);
    rebuild();
}

const CharacterProfileServices& CharacterProfileDialog::services() const {
    return options_.services ? *options_.services : defaults();
}

// Decides for whom the card is drawn. A preview takes the creator, so it looks as the creator
// would see it; then comes an id from the options, then the currentUserId service. An empty id in
// the options still counts as given: the service is not asked, and ownerView answers false.
std::optional<QString> CharacterProfileDialog::viewer() const {
    if (options_.preview) {
        return character_.createdBy;
    }
    if (options_.viewerId) {
        return options_.viewerId;
    }
    return services().currentUserId ? services().currentUserId() : std::nullopt;
}

bool CharacterProfileDialog::ownerView() const {
    const std::optional<QString> who = viewer();
    // Without the test for empty, a viewer with an empty id would count as the owner of a
    // character whose createdBy is empty too.
    return who && !who->isEmpty() && *who == character_.createdBy;
}

// Merges the character's own sections and its two prose fields into one list, in the order
// profileSlots gives. Prose is wrapped as an ordinary text section, so the view needs no separate
// case for it.
QList<ProfileSection> CharacterProfileDialog::sectionsOf(const Character& character,
                                                         const QString& personalityTitle,
                                                         const QString& backgroundTitle) {
    QList<ProfileSection> out;
    for (const ProfileSlot& slot :
         profileSlots(int(character.profileSections.size()), character.prosePositions)) {
        if (const auto* section = std::get_if<SectionSlot>(&slot)) {
            // QList::value returns a default-made section for an index out of range, where
            // operator[] would have undefined behaviour.
            out.append(character.profileSections.value(section->index));
            continue;
        }
        const bool personality = std::get<ProseSlot>(slot).field == ProseField::personality;
        const QString text =
            (personality ? character.personality : character.background).value_or(QString()).trimmed();
        // Blank prose adds no section. A personality of three spaces is skipped, while a
        // background of "  Born at sea " becomes one section under backgroundTitle with the single
        // entry "Born at sea".
        if (text.isEmpty()) {
            continue;
        }
        ProfileSection prose;
        prose.title = personality ? personalityTitle : backgroundTitle;
        prose.kind = ProfileSectionKind::text;
        ProfileEntry entry;
        entry.value = text;
        prose.entries = {entry};
        out.append(prose);
    }
    return out;
}

// Answers at once from what the family service already knows and never waits. Null means there is
// no name to show: the linked character has the same creator as this one, it belongs to the
// viewer, there is no family service, or the name is not known yet. In the last case the first
// miss also starts a roster load, which calls refreshOwners on the view when it succeeds.
std::optional<QString> CharacterProfileDialog::ownerNameOf(const Character& linked) {
    if (linked.createdBy == character_.createdBy || linked.createdBy == viewer()) {
        return std::nullopt;
    }
    FamilyLinksService* family = services().family;
    if (!family) {
        return std::nullopt;
    }
    const std::optional<QString> name = family->friendName(linked.createdBy);
    if (!name && !rostersAsked_) {
        // Set before the load starts and not cleared here, so ten linked characters with unknown
        // owners cause one load, and a failed load is not repeated by later calls.
        rostersAsked_ = true;
        const QPointer<CharacterProfileDialog> self(this);
        async::detach(
            [](QPointer<CharacterProfileDialog> self, QPointer<FamilyLinksService> family) -> QCoro::Task<> {
                try {
                    QCoro::Task<QList<FriendRoster>> loading = family->loadRosters();
                    co_await std::move(loading);
                } catch (...) {
                    co_return;
                }
                // The dialog may have closed during the load, or a rebuild may have replaced the
                // view; reading sections_ only now finds the current one.
                if (self && self->sections_) {
                    self->sections_->refreshOwners();
                }
            }(self, family),
            u"CharacterCardRosters"_s);
    }
    return name;
}

// Distance between the preview pill and the card. It is 12, or 12 + 46.5 = 58.5 when the banner is
// hidden and the avatar wears a border or effect the catalog knows. The effect counts only while
// effects are shown for this dialog, the border regardless. Without a catalog the gap stays 12.
double CharacterProfileDialog::pillGap() const {
    bool dressed = false;
    if (CosmeticsCatalog* catalog = services().catalog) {
        dressed = catalog->known(character_.border, CosmeticKind::border).has_value() ||
                  (catalog->known(character_.avatarEffect, CosmeticKind::avatarEffect).has_value() &&
                   CosmeticEffectsScope::shownOf(this));
    }
    return 12 + (character_.bannerHidden && dressed ? 46.5 : 0);
}

void CharacterProfileDialog::rebuild() {
    // The frame deletes the card and the label it replaces on a later turn (a press on one of them
    // may be what asked for the new card).
    card_ = nullptr;
    // These are cleared before anything is built because buildContent sets only the ones that
    // apply. A button left out this time must read as null, not point at a widget of the former
    // card.
    sections_ = nullptr;
    pill_ = nullptr;
    playedBy_ = nullptr;
    prompt_ = nullptr;
    chatSettings_ = remove_ = report_ = block_ = nullptr;
    const ZtTokens tokens = zt(parentWidget() ? parentWidget() : this);
    const AppLocalizations& texts =
        AppLocalizations::of(parentWidget() ? static_cast<QObject*>(parentWidget()) : this);
    const CharacterProfileServices& s = services();
    // A media service in the options wins over the one in the services. buildContent chooses the
    // same way for the sections, so keep the two in step.
    MediaService* media = options_.media ? options_.media : s.media;

    QWidget* pill = nullptr;
    if (options_.preview) {
        pill = new QWidget(this);
        pill->setObjectName(u"character-preview-label"_s);
        pill->setMaximumWidth(340);
        pill->setAutoFillBackground(true);
        followRole(pill, QPalette::Window,
                   tokens.colors.primaryContainer.isValid() ? tokens.colors.primaryContainer
                                                            : withAlpha(tokens.colors.primary, 0.2));
        auto* row = new QHBoxLayout(pill);
        row->setContentsMargins(14, 8, 14, 8);
        row->addWidget(new GlyphIcon(Glyph::visibility, 16, tokens.colors.primary, pill));
        QLabel* label =
            plainText(texts.characterPreviewLabel(), 13, QFont::DemiBold, tokens.colors.ink, pill);
        row->addWidget(label, 1);
        pill_ = pill;
    }

    // Banner, with the character's picture as its placeholder.
    auto* banner = new ProfileBanner(this);
    banner->setObjectName(u"character-card-banner"_s);
    banner->setRequestWidth(kCardWidth);
    banner->setFraming(character_.bannerFraming);
    banner->setUrl(character_.bannerUrl);
    // A picture handed in for the preview comes first, then the stored avatar; with neither, the
    // banner gets no placeholder. A null image counts as no picture.
    if (options_.previewImage && !options_.previewImage->isNull()) {
        banner->setPlaceholder(new LocalPicture(*options_.previewImage, false));
    } else if (character_.avatarImageId && !character_.avatarImageId->isEmpty()) {
        auto* square = new MediaAvatar(media);
        MediaAvatar::Inputs face;
        face.name = character_.name;
        face.avatarImageId = character_.avatarImageId;
        face.size = AvatarSize::medium;
        face.cornerRadius = 0.0;
        face.radius = 170;
        square->setAvatar(face);
        banner->setPlaceholder(square);
    }
    QWidget* avatar = nullptr;
    // Same preference as for the banner, but the last branch runs even without an avatar id, so
    // there is always a widget to name and give to the card.
    if (options_.previewImage && !options_.previewImage->isNull()) {
        avatar = new LocalPicture(*options_.previewImage, true);
        avatar->setFixedSize(100, 100);
    } else {
        auto* face = new MediaAvatar(media);
        MediaAvatar::Inputs inputs;
        inputs.name = character_.name;
        inputs.avatarImageId = character_.avatarImageId;
        inputs.size = AvatarSize::extraLarge;
        inputs.radius = ProfileCard::kFaceRadius;  // the card's ring holds it
        face->setAvatar(inputs);
        avatar = face;
    }
    // The hero tag doubles as the avatar's object name, so the tags set by the show functions
    // further down are also what a lookup by name has to use.
    avatar->setObjectName(options_.heroTag.isEmpty() ? u"character-card-avatar"_s : options_.heroTag);

    ProfileCard::Parts parts;
    parts.banner = banner;
    parts.avatar = avatar;
    // Without a catalog the card gets no cosmetics at all. With one, each stored id passes through
    // known for its kind, and only the result reaches the card.
    if (CosmeticsCatalog* catalog = s.catalog) {
        parts.borderId = catalog->known(character_.border, CosmeticKind::border);
        parts.avatarEffectId = catalog->known(character_.avatarEffect, CosmeticKind::avatarEffect);
        parts.profileEffectId = catalog->known(character_.profileEffect, CosmeticKind::profileEffect);
        parts.cardFrameId = catalog->known(character_.cardFrame, CosmeticKind::cardFrame);
    }
    parts.width = kCardWidth;
    parts.bannerHidden = character_.bannerHidden;
    if (ownerActions()) {
        // The actions hold a guarded pointer, so a press that arrives after the dialog is gone
        // does nothing.
        const QPointer<CharacterProfileDialog> self(this);
        auto* styleAction = followMadeText(
            new ProfileCardAction(Glyph::palette, texts.customizeCharacter(character_.name),
                                  [self] {
                                      if (self) {
                                          async::detach(self->style(), u"CharacterCardStyle"_s);
                                      }
                                  }),
            [a = character_.name](const AppLocalizations& t) { return t.customizeCharacter(a); });
        styleAction->setObjectName(u"character-card-style"_s);
        auto* editAction =
            followMadeText(new ProfileCardAction(Glyph::editNote, texts.edit(),
                                                 [self] {
                                                     if (self) {
                                                         async::detach(self->edit(), u"CharacterCardEdit"_s);
                                                     }
                                                 }),
                           &AppLocalizations::edit);
        editAction->setObjectName(u"character-card-edit"_s);
        parts.actions = {styleAction, editAction};
    }
    // Has to happen before the card is made, since parts is moved into it and must not be used
    // afterwards.
    parts.content = buildContent(this);
    card_ = new ProfileCard(std::move(parts), this);
    card_->setObjectName(u"character-card"_s);
    setCard(card_);
    // Also runs outside a preview, then with a null pill and no gap.
    setAbove(pill, pill ? pillGap() : 0);
}

// Builds the column from the name down to the report and block buttons. A row that does not apply
// is not created, rather than hidden, and its member stays null as rebuild left it, so this must
// run after that clearing.
QWidget* CharacterProfileDialog::buildContent(QWidget* parent) {
    const ZtTokens tokens = zt(parentWidget() ? parentWidget() : this);
    const AppLocalizations& texts =
        AppLocalizations::of(parentWidget() ? static_cast<QObject*>(parentWidget()) : this);
    const CharacterProfileServices& s = services();
    auto* content = new QWidget(parent);
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 0, 20, 16);
    column->setSpacing(8);
    QLabel* name = plainText(character_.name, 24, QFont::Bold, tokens.colors.ink, content);
    name->setObjectName(u"character-card-name"_s);
    column->addWidget(name);
    const std::optional<QString> who = viewer();
    // The row is left out when the viewer is the player. With no viewer the comparison is against
    // an empty id, so a player with an id still gets the row.
    if (options_.player && options_.player->userId != who.value_or(QString())) {
        const Player player = *options_.player;
        const QPointer<CharacterProfileDialog> self(this);
        auto* row = new PlayedByRow(
            player,
            [self, player] {
                // services() is asked at the tap, not when the row is built, so a showUserProfile
                // hook that was set or replaced in the meantime is the one used.
                if (self && self->services().showUserProfile) {
                    self->services().showUserProfile(self, player.name, player.pictureUrl, player.userId);
                }
            },
            content);
        column->addWidget(row);
        playedBy_ = row;
    }
    const QString description = character_.description.value_or(QString()).trimmed();
    if (!description.isEmpty()) {
        QLabel* about = plainText(description, 14, QFont::Normal, tokens.colors.inkMuted, content);
        about->setObjectName(u"character-card-description"_s);
        column->addWidget(about);
    }
    // A missing hook counts as on; only a hook that returns false turns the personality prompt
    // off.
    const bool aiOn = !s.aiFeaturesOn || s.aiFeaturesOn();
    // Blank is judged after trimming, as in sectionsOf, so the prompt and a personality section
    // never show together.
    if (ownerActions() && options_.isAi && aiOn &&
        character_.personality.value_or(QString()).trimmed().isEmpty()) {
        const QPointer<CharacterProfileDialog> self(this);
        prompt_ = new PersonalityPrompt(
            character_.name,
            [self] {
                if (self) {
                    async::detach(self->edit(), u"CharacterCardEdit"_s);
                }
            },
            parentWidget() ? parentWidget() : this, content);
        column->addWidget(prompt_);
    }
    ProfileSectionsView::Inputs in;
    in.sections = sectionsOf(character_, texts.personality(), texts.background());
    in.preview = options_.preview;
    in.media = options_.media ? options_.media : s.media;
    // The icons are keyed by the same two texts that sectionsOf received as titles. A title
    // changed in one place only would no longer match its icon's key.
    in.icons.insert(texts.personality(), Glyph::psychology);
    in.icons.insert(texts.background(), Glyph::menuBook);
    if (CharacterRepository* repository = s.repository) {
        // Captures the repository itself and not the dialog, so the repository has to outlive any
        // call the view makes through this hook.
        in.loadCharacter = [repository](QString id) { return repository->getCharacterCached(std::move(id)); };
    }
    const QPointer<CharacterProfileDialog> self(this);
    // In a preview the hook stays empty, so linked characters cannot be opened from it.
    if (!options_.preview) {
        in.onOpenCharacter = [self](const QString& id) {
            if (self) {
                async::detach(self->openLinked(id), u"CharacterCardLinked"_s);
            }
        };
    }
    // Asked by the view for a linked character's owner; once the dialog is gone the answer is no
    // name.
    in.ownerNameOf = [self](const Character& linked) -> std::optional<QString> {
        return self ? self->ownerNameOf(linked) : std::nullopt;
    };
    sections_ = new ProfileSectionsView(std::move(in), content);
    if (!sections_->isEmpty()) {
        column->addSpacing(8);
    }
    column->addWidget(sections_);
    if (options_.onChatSettings) {
        chatSettings_ = outlined(glyphIcon(Glyph::tune, tokens.colors.primary), texts.characterSettings(),
                                 u"character-chat-settings"_s, content);
        setThemedIcon(chatSettings_, Glyph::tune, &ThemeColors::primary);
        connect(chatSettings_, &QPushButton::clicked, this, [this] { closeThen(options_.onChatSettings); });
        column->addWidget(chatSettings_);
    }
    if (options_.onRemoveFromChat) {
        remove_ = outlined(glyphIcon(Glyph::personRemove, tokens.colors.danger), texts.removeFromChat(),
                           u"character-remove-from-chat"_s, content, tokens.colors.danger);
        setThemedIcon(remove_, Glyph::personRemove, &ThemeColors::danger);
        connect(remove_, &QPushButton::clicked, this, [this] { closeThen(options_.onRemoveFromChat); });
        column->addWidget(remove_);
    }
    // Both actions aim at the creator's account, so they need a viewer with an id who is not that
    // creator. Someone with no id sees neither button.
    if (who && !who->isEmpty() && !ownerView() && !options_.preview) {
        auto* line = new QFrame(content);
        line->setFrameShape(QFrame::HLine);
        paintRole(line, QPalette::WindowText, &ThemeColors::line);
        column->addWidget(line);
        report_ = outlined(glyphIcon(Glyph::flagOutline, tokens.colors.primary), texts.worldReport(),
                           u"character-report"_s, content);
        setThemedIcon(report_, Glyph::flagOutline, &ThemeColors::primary);
        connect(report_, &QPushButton::clicked, this, [this] { report(); });
        column->addWidget(report_);
        block_ = outlined(glyphIcon(Glyph::block, tokens.colors.warning), texts.blockUser(),
                          u"character-block"_s, content, tokens.colors.warning);
        setThemedIcon(block_, Glyph::block, &ThemeColors::warning);
        connect(block_, &QPushButton::clicked, this,
                [this] { async::detach(block(), u"CharacterCardBlock"_s); });
        column->addWidget(block_);
    }
    return content;
}

void CharacterProfileDialog::closeThen(const std::function<void()>& action) {
    // The copy is needed because action refers to a member of options_, which goes away with the
    // dialog if closing deletes it. Running after the close also means the action does not start
    // under an open card.
    const auto run = action;
    closeRoute(this);
    if (run) {
        run();
    }
}

// Runs the edit hook, then reads the character again and rebuilds the card from it. Without a hook
// the read still happens. If the read fails or finds nothing, the card stays as it was.
QCoro::Task<> CharacterProfileDialog::edit() {
    const QPointer<CharacterProfileDialog> self(this);
    // A copy, kept in the coroutine's frame: the hook and the repository pointer can still be read
    // after the wait, when the dialog and its options may be gone.
    const CharacterProfileServices s = services();
    if (s.edit) {
        QCoro::Task<void> editing = s.edit(this, character_);
        co_await std::move(editing);
    }
    // self is tested before anything else because the read below uses character_, which is a
    // member of the dialog.
    if (!self || !s.repository) {
        co_return;
    }
    std::optional<Character> fresh;
    try {
        QCoro::Task<std::optional<Character>> reading = s.repository->getCharacterCached(character_.id, true);
        fresh = co_await std::move(reading);
    } catch (...) {
        // The shown character stays.
    }
    // A second test, since the dialog may also have closed during the read.
    if (self && fresh) {
        character_ = *fresh;
        rebuild();
    }
}

// Follows the same steps as edit, with the style hook in place of the edit hook and false as the
// second argument of the read. A failed or empty read again leaves the card unchanged.
QCoro::Task<> CharacterProfileDialog::style() {
    const QPointer<CharacterProfileDialog> self(this);
    const CharacterProfileServices s = services();
    if (s.style) {
        QCoro::Task<void> styling = s.style(this, character_);
        co_await std::move(styling);
    }
    if (!self || !s.repository) {
        co_return;
    }
    std::optional<Character> fresh;
    try {
        QCoro::Task<std::optional<Character>> reading =
            s.repository->getCharacterCached(character_.id, false);
        fresh = co_await std::move(reading);
    } catch (...) {
    }
    if (self && fresh) {
        character_ = *fresh;
        rebuild();
    }
}

// The report is filed against the creator's account but carries the character's name, so the note
// records which character it was about. For a character named Mira with id c7 it reads "Character:
// Mira (c7)".
void CharacterProfileDialog::report() {
    ReportDialog::Fields fields;
    fields.contentType = u"user"_s;
    fields.contentId = character_.createdBy;
    fields.reportedUserId = character_.createdBy;
    fields.reportedUsername = character_.name;
    fields.contextNote = u"Character: "_s + character_.name + u" ("_s + character_.id + u")"_s;
    showReportDialog(this, fields, services().moderation);
}

// Asks for confirmation, blocks the creator and closes the card. The card closes only after a
// block that went through; on a refusal or a failure it stays open.
QCoro::Task<> CharacterProfileDialog::block() {
    const QPointer<CharacterProfileDialog> self(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    // Name and owner are copied before the wait, so the account that gets blocked is the one the
    // question was about, even if a rebuild changes character_ meanwhile.
    const QString name = character_.name;
    const QString owner = character_.createdBy;
    const async::SharedResult<QVariant> asked = showAppDialog(
        this,
        [this, name] {
            const AppLocalizations& l10n = AppLocalizations::of(this);
            const ZtTokens tokens = zt(this);
            auto* dialog = new AppAlertDialog;
            dialog->setObjectName(u"character-block-confirm"_s);
            followTitle(dialog, &AppLocalizations::blockUser);
            dialog->setContent(
                followMadeText(dialogText(l10n.blockUserConfirmation(name), dialog),
                               [a = name](const AppLocalizations& t) { return t.blockUserConfirmation(a); }));
            followMadeText(dialog->addAction(l10n.cancel(), AppAlertDialog::Action::text,
                                             [dialog] { closeRoute(dialog, false); }),
                           &AppLocalizations::cancel);
            QPushButton* yes = followMadeText(dialog->addAction(l10n.block(), AppAlertDialog::Action::filled,
                                                                [dialog] { closeRoute(dialog, true); }),
                                              &AppLocalizations::block);
            yes->setObjectName(u"character-block-yes"_s);
            setThemedStyleSheet(yes, [](const ZtTokens& t) {
                return u"QPushButton { background: %1; color: white; }"_s.arg(t.colors.warning.name());
            });
            return dialog;
        },
        true, u"character_block"_s);
    const QVariant answer = co_await asked;
    // Cancel closes the question with false and the other button with true. An invalid answer, one
    // with no value, is treated like cancel.
    if (!self || !answer.isValid() || !answer.toBool()) {
        co_return;
    }
    FriendsService* friends = services().friends;
    // Becomes true only after blockUser has finished without throwing. A missing friends service
    // and an exception therefore end in the same error message.
    bool blocked = false;
    try {
        if (friends) {
            QCoro::Task<void> blocking = friends->blockUser(owner);
            co_await std::move(blocking);
            blocked = true;
        }
    } catch (...) {
    }
    // The block may have succeeded even if the dialog closed during the call; then there is
    // nowhere to show the outcome, and the coroutine just ends.
    if (!self) {
        co_return;
    }
    if (!blocked) {
        showTopErrorSnackBar(self, texts.blockFailed());
        co_return;
    }
    showTopSnackBar(self, texts.userBlocked(name));
    closeRoute(self);
}

// Opens the linked character over this card and passes on the viewer id from the options, so both
// cards are judged for the same viewer. The bool from showById is dropped: a character that cannot
// be read opens nothing and shows no message.
QCoro::Task<> CharacterProfileDialog::openLinked(QString characterId) {
    QCoro::Task<bool> opening = showById(this, std::move(characterId), options_.viewerId);
    co_await std::move(opening);
}

// Reads the character by id and opens its card. The result is false when there is no repository,
// the read fails or finds nothing, or the context is gone by then. Being static, it uses the
// shared defaults, not the services of a particular dialog.
QCoro::Task<bool> CharacterProfileDialog::showById(QWidget* context, QString characterId,
                                                   std::optional<QString> viewerId) {
    const QPointer<QWidget> guard(context);
    CharacterRepository* repository = defaults().repository;
    std::optional<Character> found;
    if (repository) {
        try {
            // The id is passed as a copy, not moved, because the hero tag below still needs it.
            QCoro::Task<std::optional<Character>> reading = repository->getCharacterCached(characterId);
            found = co_await std::move(reading);
        } catch (...) {
            // A failure counts as nothing.
        }
    }
    if (!found || !guard) {
        co_return false;
    }
    Options options;
    options.heroTag = u"linked_character_"_s + characterId;
    options.viewerId = std::move(viewerId);
    // The dialog is started and not awaited, so true means that a card is being opened, not that
    // it has been closed.
    async::detach(showCharacterProfileDialog(guard, *found, std::move(options)), u"CharacterCard"_s);
    co_return true;
}

// Shows a character as its creator would see it, with the picture taken from image when one is
// given. The task finishes when the dialog shell's task does.
QCoro::Task<void> CharacterProfileDialog::showPreview(QWidget* context, Character character,
                                                      std::optional<QImage> image) {
    Options options;
    options.heroTag = u"character_preview"_s;
    options.preview = true;
    options.previewImage = std::move(image);
    QCoro::Task<void> shown = showCharacterProfileDialog(context, std::move(character), std::move(options));
    co_await std::move(shown);
}

QCoro::Task<void> showCharacterProfileDialog(QWidget* context, Character character,
                                             CharacterProfileDialog::Options options) {
    QPointer<QWidget> parent(context);
    QCoro::Task<void> shown = showProfileDialogShell(
        context,
        [character = std::move(character), options = std::move(options), parent]() {
            return new CharacterProfileDialog(character, options, parent);
        },
        u"character-profile"_s);
    co_await std::move(shown);
}

QCoro::Task<void> showCharacterCard(QWidget* context, Character character) {
    CharacterProfileDialog::Options options;
    // The tag is made before the character is moved in the next statement; after that its id could
    // no longer be relied on. An id of c7 gives "character_card_c7".
    options.heroTag = u"character_card_"_s + character.id;
    QCoro::Task<void> shown = showCharacterProfileDialog(context, std::move(character), std::move(options));
    co_await std::move(shown);
}

}  // namespace zt
