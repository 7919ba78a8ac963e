#pragma once
// The page on which the user makes a new group chat: title, description and background story, the
// user's characters that take part, whether AI characters may join, and whether and how the chat is
// shown in World. It is pushed once the chat-slot gate let the user through; it checks no slots.
// Submitting validates (only then), hands one create request to the chats state holder and acts on
// that holder's answer only while its own request runs: a listing refusal offers to resubmit as
// discoverable and 18+, a character refusal is explained before the new chat opens in its place, any
// other failure keeps the form and says so. Two helpers fill the empty fields: copying from one of
// the user's own chats (with undo) and the AI draft card with its suggested characters.
//
//     NavigatorUtils::pushPage(this, u"create_chat"_s, [=] { return new CreateChatScreen(sources); });
//
// Language, genre, discovery message and the 18+ switch are sent as they stand even while "Show in
// World" is off (their controls are hidden then). Texts are plain text. UI thread only.

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/ai_draft/ai_draft_service.h"
#include "core/ai_draft/draft_fields.h"
#include "core/theme/zt_tokens.h"
#include "features/chat/domain/chat.h"
#include "features/chat/domain/content_refusal.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace zt {

class AppLocalizations;
class ChatsBloc;
class CopyFromButton;
class ZtSwitch;
struct ChatsState;

// A character made from a suggestion: its id and the name it was saved under (the user may have
// changed the suggested one).
struct MadeCharacter {
    QString id;
    QString name;
};

struct CreateChatSources {
    ChatsBloc* chats = nullptr;
    std::function<QString()> userId;
    std::function<bool()> aiFeaturesOn;  // none: on
    // The character picker: the current selection in, the new one out (none: dismissed).
    std::function<QCoro::Task<std::optional<QStringList>>(QWidget* context, QStringList selected)>
        pickCharacters;
    // The character form for a suggested character: the character made, as saved (none: nothing made).
    std::function<QCoro::Task<std::optional<MadeCharacter>>(QWidget* context, CharacterSeed seed)>
        createCharacter;
    AiDraftService* drafts = nullptr;
};

// The fixed tables of the form, in their order.
const QList<QPair<QString, QString>>& createChatLanguages();  // code, label
const QStringList& createChatGenres();

// The suggested characters of a held draft, each with its create button or its check mark.
class ChatDraftExtras : public QWidget {
    Q_OBJECT
public:
    // `context` gives the texts and colours.
    ChatDraftExtras(ChatDraft draft, std::function<void(DraftCharacterIdea)> create, QSet<QString> created,
                    const QWidget* context, QWidget* parent = nullptr);
    static bool hasContent(const ChatDraft& draft) { return !draft.suggestedCharacters.isEmpty(); }
};

class CreateChatScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTitleMax = 200;
    static constexpr int kDescriptionMax = 2000;
    static constexpr int kTaglineMax = 200;
    static constexpr int kContextMax = 1000;

    // `from`: the screen it opens over (texts and colours before it is placed).
    CreateChatScreen(CreateChatSources sources, QWidget* from, QWidget* parent = nullptr);
    ~CreateChatScreen() override;

    // The request's settings, keys in their order of the form.
    QJsonObject settings() const;
    // Validates and sends; false when a field is refused (its error shows under it).
    bool submit();
    bool isSubmitting() const { return submitting_; }
    // The user's own chats that copying may read (not direct, not threads, not channels).
    QList<Chat> ownChats() const;
    // Copies the blank fields from one of the own chats; the undo, or none when nothing was copied.
    std::optional<std::function<void()>> applyCopy(const QString& chatId);
    // Applies an AI draft the way the draft card does; answers its undo.
    std::function<void()> applyDraft(const ChatDraft& draft);
    // What drafts of characters made from the form are drafted for.
    DraftChatContext draftChatContext() const;
    const std::optional<ChatDraft>& heldDraft() const { return heldDraft_; }
    const QStringList& selectedCharacters() const { return selected_; }
    void setSelectedCharacters(QStringList ids);
    QCoro::Task<> createSuggestedCharacter(DraftCharacterIdea idea);

    QLineEdit* titleField() const { return title_; }
    QPlainTextEdit* descriptionField() const { return description_; }
    QPlainTextEdit* backgroundField() const { return background_; }
    QPlainTextEdit* taglineField() const { return tagline_; }
    QLabel* titleError() const { return titleError_; }
    QLabel* descriptionError() const { return descriptionError_; }
    ZtSwitch* allowAiSwitch() const { return allowAi_; }
    ZtSwitch* discoverableSwitch() const { return discoverable_; }
    ZtSwitch* matureSwitch() const { return mature_; }
    QComboBox* languageBox() const { return language_; }
    QComboBox* genreBox() const { return genre_; }
    QPushButton* createButton() const { return create_; }
    std::optional<QString> language() const;
    std::optional<QString> genre() const;
    void setLanguage(const std::optional<QString>& code);
    void setGenre(const std::optional<QString>& key);

private:
    void build();
    void refresh();
    void onState(const ChatsState& state);
    QCoro::Task<> explainRefusal(ContentRefusal refusal);
    QCoro::Task<> openCreated(Chat chat, std::optional<ContentRefusal> refused, int selected);
    bool aiOn() const;

    const AppLocalizations& texts() const;
    ZtTokens tokens() const;

    CreateChatSources sources_;
    QPointer<QWidget> from_;
    QLineEdit* title_ = nullptr;
    QLabel* titleCounter_ = nullptr;
    QLabel* titleError_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    QLabel* descriptionError_ = nullptr;
    QPlainTextEdit* background_ = nullptr;
    QPlainTextEdit* tagline_ = nullptr;
    QPushButton* charactersButton_ = nullptr;
    QWidget* allowAiRow_ = nullptr;
    ZtSwitch* allowAi_ = nullptr;
    ZtSwitch* discoverable_ = nullptr;
    QWidget* worldControls_ = nullptr;
    QComboBox* language_ = nullptr;
    QComboBox* genre_ = nullptr;
    ZtSwitch* mature_ = nullptr;
    QPushButton* create_ = nullptr;
    CopyFromButton* copyFrom_ = nullptr;
    QWidget* copyBox_ = nullptr;
    QWidget* extrasBox_ = nullptr;
    QVBoxLayout* extrasColumn_ = nullptr;
    QStringList selected_;
    std::optional<ChatDraft> heldDraft_;
    QHash<QString, QString> createdIdeas_;
    bool submitting_ = false;
    std::unique_ptr<DraftFields> draftFields_;
    std::unique_ptr<DraftFields> copyFields_;
};

// Pushes the page over the screen of `context`.
void openCreateChatScreen(QWidget* context, CreateChatSources sources);

}  // namespace zt
