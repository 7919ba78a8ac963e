#pragma once
// The two-step page on which the user picks one of their own characters for the AI to write as in a
// chat, then may give it instructions for that chat. It answers the choice and sends nothing itself;
// the chat's characters section turns the answer into its request.
//
//     const std::optional<AddAiCharacterResult> r = co_await AddAiCharacterScreen::open(this, inChat);
//
// Step 1 lists the own characters not yet in the chat by the sort key of their names, each on its
// nameplate; step 2 shows the chosen one, the instructions field (up to 2000 characters) and Add to
// Chat. The back arrow of step 2 returns to step 1 with the instructions emptied. UI thread only.

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace zt {

class CharacterBloc;
class CosmeticClockScope;
class MediaService;
struct Character;
struct CharacterState;

struct AddAiCharacterResult {
    QString characterId;
    std::optional<QString> prompt;  // the instructions, trimmed; none when empty
    bool operator==(const AddAiCharacterResult&) const = default;
};

class AddAiCharacterScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPromptMaxCharacters = 2000;

    // `media` none: avatars show the initials.
    AddAiCharacterScreen(CharacterBloc& characters, MediaService* media, QStringList existingCharacterIds,
                         QWidget* parent = nullptr);
    ~AddAiCharacterScreen() override;

    // Pushes the page with the registered characters state; none when it was left without confirming.
    // Opened from inside a chat, the page wears that chat's theme.
    static QCoro::Task<std::optional<AddAiCharacterResult>> open(QWidget* context,
                                                                 QStringList existingCharacterIds);
    static QCoro::Task<std::optional<AddAiCharacterResult>> open(QWidget* context,
                                                                 QStringList existingCharacterIds,
                                                                 CharacterBloc& characters,
                                                                 MediaService* media);

    const std::optional<QString>& selectedCharacterId() const { return selected_; }
    // The candidates shown in step 1, in their order.
    QStringList candidateIds() const;
    // The message of an empty step 1 ("noCharactersYet", "allInChat") or "" when the list shows.
    QString emptyKind() const { return emptyKind_; }

    void select(const QString& characterId);
    void back();
    void confirm();

    QLabel* titleLabel() const { return title_; }
    QPlainTextEdit* instructionsField() const { return prompt_; }
    QPushButton* addButton() const { return add_; }
    QToolButton* backButton() const { return backButton_; }

Q_SIGNALS:
    void confirmed(const zt::AddAiCharacterResult& result);

private:
    void buildSelection();
    void showState(const CharacterState& state);
    void showStep();
    QWidget* row(const Character& character);
    QWidget* selectedCard();

    CharacterBloc& characters_;
    MediaService* media_;
    QStringList existing_;
    std::optional<QString> selected_;
    QString emptyKind_;
    QStringList candidates_;

    QLabel* title_ = nullptr;
    QToolButton* backButton_ = nullptr;
    QStackedWidget* steps_ = nullptr;
    QWidget* selection_ = nullptr;
    QVBoxLayout* selectionColumn_ = nullptr;
    QWidget* setup_ = nullptr;
    QVBoxLayout* cardHolder_ = nullptr;
    QPlainTextEdit* prompt_ = nullptr;
    QLabel* counter_ = nullptr;
    QPushButton* add_ = nullptr;
    CosmeticClockScope* clock_ = nullptr;
};

}  // namespace zt
