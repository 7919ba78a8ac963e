#pragma once
// A character's profile card over the current screen, in the profile dialog frame (the scrim, the
// 400 ms entrance, the tilt under a drag, a tap beside the card closes it), with the preview's label
// above the card in the editor's preview: banner, avatar in the character's cosmetics,
// name, who wrote as it, description, the profile sections (with the prose blocks at their places)
// and what the viewer may do: Style and Edit for the owner; the character's chat settings and its
// removal when the opener offers them; Report and Block (on the owner's user id) for everyone else.
//
//     CharacterProfileDialog::Options options;
//     options.onChatSettings = [this] { openSheet(); };       // shown only when given
//     co_await showCharacterProfileDialog(this, character, options);
//     co_await CharacterProfileDialog::showById(this, linkedId, viewerId);   // false: nothing to show
//     co_await CharacterProfileDialog::showPreview(this, draft, pickedPicture);
//
// The viewer: in the preview the character's owner (so neither owner actions nor Report and Block
// show), else the given viewerId, else the signed-in user. The services (repository, catalogue,
// friends, moderation, the form and customize pages) come from `defaults()`, which the root fills;
// an opener may pass its own. After Edit the character is read again from the service, after Style
// from the cache; a failed read keeps the shown character. Texts are plain text. UI thread only.

#include <qcoro/qcorotask.h>

#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/widgets/profile_card.h"
#include "features/character/domain/character.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace zt {

class CharacterRepository;
class CosmeticsCatalog;
class FamilyLinksService;
class FriendsService;
class MediaService;
class ModerationService;
class ProfileSectionsView;

// What the card reaches outside itself.
struct CharacterProfileServices {
    CharacterRepository* repository = nullptr;
    MediaService* media = nullptr;
    CosmeticsCatalog* catalog = nullptr;
    FamilyLinksService* family = nullptr;
    FriendsService* friends = nullptr;
    ModerationService* moderation = nullptr;
    std::function<std::optional<QString>()> currentUserId;
    // None: on.
    std::function<bool()> aiFeaturesOn;
    // The character form and the customize screen for the character; each completes when it closes.
    std::function<QCoro::Task<void>(QWidget* context, Character character)> edit;
    std::function<QCoro::Task<void>(QWidget* context, Character character)> style;
    std::function<void(QWidget* context, QString name, std::optional<QString> picture, QString userId)>
        showUserProfile;
};

class CharacterProfileDialog : public ProfileDialogShell {
    Q_OBJECT

public:
    struct Player {
        QString name;
        std::optional<QString> pictureUrl;
        QString userId;
    };
    struct Options {
        QString heroTag;
        std::optional<QString> viewerId;
        std::optional<Player> player;
        bool isAi = false;
        bool preview = false;
        std::optional<QImage> previewImage;
        std::function<void()> onChatSettings;
        std::function<void()> onRemoveFromChat;
        MediaService* media = nullptr;
        // None: `defaults()`.
        std::optional<CharacterProfileServices> services;
    };

    static constexpr double kCardWidth = 340;

    // The services every card uses unless its opener gives its own.
    static CharacterProfileServices& defaults();

    CharacterProfileDialog(Character character, Options options, QWidget* parent = nullptr);

    const Character& character() const { return character_; }
    // The viewer's id; none when nobody is signed in.
    std::optional<QString> viewer() const;
    bool ownerView() const;
    bool ownerActions() const { return ownerView() && !options_.preview; }
    // The list handed to the sections view: the sections with the two prose blocks at their places.
    static QList<ProfileSection> sectionsOf(const Character& character, const QString& personalityTitle,
                                            const QString& backgroundTitle);
    // The owner line of a linked character (people rows).
    std::optional<QString> ownerNameOf(const Character& linked);

    ProfileCard* card() const { return card_; }
    ProfileSectionsView* sectionsView() const { return sections_; }
    // Null when not shown.
    QPushButton* chatSettingsButton() const { return chatSettings_; }
    QPushButton* removeButton() const { return remove_; }
    QPushButton* reportButton() const { return report_; }
    QPushButton* blockButton() const { return block_; }
    QWidget* playedByRow() const { return playedBy_; }
    QWidget* personalityPrompt() const { return prompt_; }
    QWidget* previewPill() const { return pill_; }
    double pillGap() const;

    // The actions (their buttons call these).
    QCoro::Task<> edit();
    QCoro::Task<> style();
    void report();
    QCoro::Task<> block();
    QCoro::Task<> openLinked(QString characterId);

    static QCoro::Task<bool> showById(QWidget* context, QString characterId,
                                      std::optional<QString> viewerId = std::nullopt);
    static QCoro::Task<void> showPreview(QWidget* context, Character character, std::optional<QImage> image);

private:
    void rebuild();
    void closeThen(const std::function<void()>& action);
    const CharacterProfileServices& services() const;
    QWidget* buildContent(QWidget* parent);

    Character character_;
    Options options_;
    ProfileCard* card_ = nullptr;
    ProfileSectionsView* sections_ = nullptr;
    QWidget* pill_ = nullptr;
    QWidget* playedBy_ = nullptr;
    QWidget* prompt_ = nullptr;
    QPushButton* chatSettings_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* report_ = nullptr;
    QPushButton* block_ = nullptr;
    bool rostersAsked_ = false;
};

// Opens the card in the profile dialog frame and ends when it closes.
QCoro::Task<void> showCharacterProfileDialog(QWidget* context, Character character,
                                             CharacterProfileDialog::Options options);
// The same with the tag "character_card_" + id and no chat actions.
QCoro::Task<void> showCharacterCard(QWidget* context, Character character);

}  // namespace zt
