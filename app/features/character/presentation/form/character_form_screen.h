#pragma once
// The one screen on which the user creates a character or edits one of theirs: name (with its name
// font and frame), description, the personality and background prose and the profile sections (the
// embedded sections editor), with an AI draft of the whole character, AI suggestions per prose field,
// copying from another own character (create only) and, in the own character's menu, duplication.
//
//     openCharacterForm(this, sources, character);             // edit
//     openCharacterForm(this, sources, std::nullopt, seed);    // create, from a chat draft's idea
//
// Saving validates the name (2 to 100 user-perceived characters, at most 800 code points), checks the
// name style, sends one create or update event to the characters state holder and closes when that
// holder reports this save's success: a create takes only a created character other than the one seen
// at submit, an update only a success after the repository announced the update itself, so another
// screen's save never closes the form or redirects the links. After the save it adds reciprocal family
// links to own characters the new sections link to, and asks friends whose characters were linked,
// one at a time, each failure reported on its own. Leaving with unsaved changes asks first. In edit
// mode the sections are read fresh; a failed read leaves them unchanged on save. Every fill (draft,
// suggestion, copy) touches empty fields only and undoes as one step. UI thread only.

#include <qcoro/qcorotask.h>

#include <QImage>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/ai_draft/ai_draft_service.h"
#include "core/ai_draft/draft_fields.h"
#include "core/cosmetics/name_frames.h"
#include "core/utils/name_problem.h"
#include "core/utils/picked_file.h"
#include "features/character/domain/character.h"
#include "features/character/domain/profile_section.h"
#include "features/chat/domain/content_refusal.h"
#include "features/friends/data/friends_models.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace zt {

class AppLocalizations;
class CharacterBloc;
class CosmeticsCatalog;
class PageProfileCard;
class ProfileCard;
struct AvatarChoice;
struct PortraitChoiceImage;
class CharacterRepository;
class CopyFromButton;
class FloatingLabelField;
class MediaService;
class ProfileSectionsEditor;
class ProgressSpinner;
struct CharacterState;

// What the form reaches outside itself; the root fills it from the service locator.
struct CharacterFormSources {
    CharacterBloc* characters = nullptr;
    CharacterRepository* repository = nullptr;
    MediaService* media = nullptr;
    // The signed-in user's id ("" when none).
    std::function<QString()> userId;
    // None: on.
    std::function<bool()> aiFeaturesOn;
    // None: neither the draft card nor the suggestion buttons.
    AiDraftService* drafts = nullptr;
    // The friends' rosters and family requests; none when the friends service is not registered.
    std::function<QCoro::Task<QList<FriendRoster>>()> loadRosters;
    std::function<QCoro::Task<void>(FriendCharacter friendCharacter, QString myCharacterId)> askToAdd;
    // None: `ensureNameStyleOwned`.
    std::function<QCoro::Task<bool>(QWidget* context, QString name, const NameStyling& styling)>
        nameStyleOwned;
    // The not-enough-credits dialog for an animated picture; none: the error notice.
    std::function<QCoro::Task<void>(QWidget* context)> animatedPictureCredits;
    // The worn cosmetics the preview card may draw; none: none.
    CosmeticsCatalog* catalog = nullptr;
    // The picture controls. Each none: the platform's picker inside the app lock's pause, the avatar
    // picker page on the repository, the portrait sheet on the locator's services, nothing.
    std::function<QCoro::Task<std::optional<PickedFile>>(QWidget* context)> pickImage;
    std::function<QCoro::Task<std::optional<AvatarChoice>>(QWidget* context, QString characterId,
                                                           QString currentImageId, QString name)>
        avatarPicker;
    std::function<QCoro::Task<std::optional<PortraitChoiceImage>>(
        QWidget* context, QString characterId, QString name, QString description, QString personality)>
        portraitSheet;
    std::function<QCoro::Task<void>(QWidget* context, Character character)> customize;
};

class CharacterFormScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNameMax = 100;
    static constexpr int kDescriptionMax = 500;
    static constexpr int kPersonalityMax = 1000;
    static constexpr int kBackgroundMax = 2000;
    static constexpr qint64 kLinkNoticeMinMs = 4000;

    // `from`: the screen it opens over (texts and colours before it is placed).
    CharacterFormScreen(CharacterFormSources sources, std::optional<Character> character,
                        std::optional<CharacterSeed> seed, QWidget* from, QWidget* parent = nullptr);
    ~CharacterFormScreen() override;

    // The name field's message for the text as typed; none when valid.
    static std::optional<QString> nameError(const QString& text, const AppLocalizations& l10n);
    static std::optional<NameProblem> _nameProblem(const QString& name);
    static QString _slugify(const QString& name);
    // The update's value: the trimmed text, "" when a saved value was cleared, none when unchanged.
    static std::optional<QString> _edited(const QString& text, const std::optional<QString>& saved);

    bool isEditing() const { return character_.has_value(); }
    bool _ownCharacter() const;
    const std::optional<Character>& character() const { return character_; }
    QList<Character> ownCharacters() const;

    // The save button.
    QCoro::Task<> submit();
    // What the form does with each state of the characters holder (it listens to it from the start).
    void onState(const CharacterState& state);
    bool isSaving() const { return saving_; }
    bool isCheckingNameStyle() const { return checkingNameStyle_; }
    QCoro::Task<> _hydrateProfileSections();
    bool _hasPendingChanges() const;
    // Back: asks before unsaved changes go; completes once decided.
    QCoro::Task<> leave();

    // The fills (the draft card, the suggestion buttons and the copy button call these).
    QCoro::Task<AiDraftResult<CharacterDraft>> _requestDraft(QString idea, QStringList avoidNames);
    std::function<void()> _applyDraft(const CharacterDraft& draft);
    bool _draftHasRoom() const;
    QCoro::Task<QString> _suggest(CharacterDraftField field);
    QCoro::Task<std::optional<std::function<void()>>> _applyCopy(QString characterId);
    std::optional<QString> _appearanceText(bool includeDraft = false) const;
    bool _isAppearanceTitle(const QString& title) const;
    bool _hasSection(ProfileSectionKind kind, const QString& title) const;
    bool _hasAppearanceSection() const;
    QList<ProfileSection> _sectionsFor(const CharacterDraft& draft) const;

    // The picture and the preview (character_form_picture.cpp). The card shows the picked file first,
    // else the picker's copy, else the picture id; creating, the picture opens the gallery, editing
    // the avatar picker; nothing here talks to the service.
    void _handleAvatarTap();
    QCoro::Task<> _pickImage();
    QCoro::Task<> _navigateToAvatarPicker();
    QCoro::Task<> _createPortrait();
    QCoro::Task<> _openPreview();
    Character _draftCharacter() const;
    std::optional<QString> _pictureId() const;
    std::optional<Character> _dressedNow() const;
    std::optional<QImage> _previewPicture() const;
    PageProfileCard* previewCard() const { return card_; }
    QToolButton* previewButton() const { return preview_; }
    const std::optional<PickedFile>& pickerFile() const { return pickerFile_; }

    // The picture the save sets (the picture controls set them).
    void setPickedFile(std::optional<PickedFile> file);
    void setPickedImageId(std::optional<QString> id);
    const std::optional<PickedFile>& pickedFile() const { return pickedFile_; }
    const std::optional<QString>& pickedImageId() const { return pickedImageId_; }

    // The sections editor's callbacks, as the editor calls them.
    void takeSections(QList<ProfileSection> sections);
    void takeLayout(QList<ProfileSection> sections, ProsePositions positions);
    void linkOwn(const Character& character);
    void askFriend(const FriendCharacter& character);

    const QList<ProfileSection>& sections() const { return profileSections_; }
    const ProsePositions& prosePositions() const { return prosePositions_; }
    bool sectionsLoaded() const { return sectionsLoaded_; }
    bool sectionsLoadFailed() const { return sectionsLoadFailed_; }
    bool sectionsTouched() const { return sectionsTouched_; }
    const QList<ProfileSection>& draftSections() const { return draftSections_; }
    const std::optional<QList<FriendRoster>>& friendRosters() const { return friendRosters_; }
    bool rostersFailed() const { return rostersFailed_; }

    QLineEdit* nameField() const;
    QLabel* nameErrorLabel() const { return nameError_; }
    QPlainTextEdit* descriptionField() const { return description_; }
    QPlainTextEdit* personalityField() const { return personality_; }
    QPlainTextEdit* backgroundField() const { return background_; }
    ProfileSectionsEditor* editor() const { return editor_; }
    QPushButton* saveButton() const { return save_; }
    QToolButton* menuButton() const { return menu_; }
    CopyFromButton* copyButton() const { return copyFrom_; }
    QWidget* draftCard() const { return draftCard_; }
    QList<QWidget*> suggestButtons() const;
    DraftFields& draftFields() { return *draftFields_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void buildPicture(QVBoxLayout* form, QWidget* page);
    QToolButton* makePreviewButton(QWidget* bar);
    ProfileCard* _card(double width);
    void refresh();
    void refreshEditor();
    QWidget* suggestFor(CharacterDraftField field, QWidget* edit, int max);
    QCoro::Task<> finishSave(std::optional<QString> id);
    QCoro::Task<> _applyReciprocalLinks(QString myId);
    QCoro::Task<> _sendFamilyRequests(QString myId);
    QCoro::Task<> _loadFriendRosters();
    QCoro::Task<> explainFailure(std::optional<QString> error);
    QCoro::Task<bool> _confirmDiscard();
    QCoro::Task<> duplicate();
    void linkFailed(const QString& text);
    bool aiDraftsShown() const;
    std::optional<CharacterSeed> seed() const;
    const AppLocalizations& texts() const;

    CharacterFormSources sources_;
    std::optional<Character> character_;
    std::optional<CharacterSeed> seed_;
    QPointer<QWidget> from_;

    PageProfileCard* card_ = nullptr;
    QToolButton* preview_ = nullptr;
    FloatingLabelField* name_ = nullptr;
    QHBoxLayout* nameRow_ = nullptr;
    bool nameFontsChecked_ = false;
    QLabel* nameError_ = nullptr;
    FloatingLabelField* descriptionBox_ = nullptr;
    QPlainTextEdit* description_ = nullptr;  // descriptionBox_'s editor
    QPlainTextEdit* personality_ = nullptr;
    QPlainTextEdit* background_ = nullptr;
    ProfileSectionsEditor* editor_ = nullptr;
    QPushButton* save_ = nullptr;
    ProgressSpinner* saving_spinner_ = nullptr;
    QToolButton* menu_ = nullptr;
    CopyFromButton* copyFrom_ = nullptr;
    QWidget* copyBox_ = nullptr;
    QWidget* draftCard_ = nullptr;
    QWidget* draftGap_ = nullptr;
    QWidget* descriptionSuggest_ = nullptr;
    QWidget* personalitySuggest_ = nullptr;
    QWidget* backgroundSuggest_ = nullptr;

    QList<ProfileSection> profileSections_;
    ProsePositions prosePositions_;
    QList<ProfileSection> baselineSections_;
    ProsePositions baselinePositions_;
    bool sectionsLoaded_ = false;
    bool sectionsLoadFailed_ = false;
    bool sectionsTouched_ = false;
    QMap<QString, Character> linkedOwnCharacters_;
    QList<QString> linkedOwnOrder_;
    QMap<QString, FriendCharacter> linkedFriendCharacters_;
    QList<QString> linkedFriendOrder_;
    std::optional<QList<FriendRoster>> friendRosters_;
    bool rostersFailed_ = false;
    bool saving_ = false;
    NameStyling nameStyling_;
    bool checkingNameStyle_ = false;
    std::optional<QString> pickedImageId_;
    std::optional<PickedFile> pickedFile_;
    std::optional<PickedFile> pickerFile_;
    std::unique_ptr<DraftFields> draftFields_;
    std::unique_ptr<DraftFields> copyFields_;
    QList<ProfileSection> draftSections_;
    quint64 hydration_ = 0;

    // The save in flight: what it may take as its own outcome.
    std::optional<QString> createdAtSubmit_;
    bool awaitingOwnUpdate_ = false;
    bool leaving_ = false;
};

// A card the character profile shows for a character without a personality, with a button that runs
// `write` (the profile opens the form).
class PersonalityPrompt : public QWidget {
    Q_OBJECT
public:
    PersonalityPrompt(QString name, std::function<void()> write, QWidget* context, QWidget* parent = nullptr);
    QPushButton* writeButton() const { return write_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPushButton* write_;
};

// Pushes the form over the screen of `context`; completes with the form's route result (the id of a
// created or saved character, none when the user left without saving).
QCoro::Task<std::optional<QString>> openCharacterForm(QWidget* context, CharacterFormSources sources,
                                                      std::optional<Character> character,
                                                      std::optional<CharacterSeed> seed = std::nullopt);

}  // namespace zt
