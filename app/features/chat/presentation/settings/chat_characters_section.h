#pragma once
// The characters of a chat in its settings: the "Characters" heading, the characters grouped by the
// person who owns them (the viewer's group first, then by size, ties in order of first appearance;
// inside a group by name, characters whose name is not known yet first), a grid of tiles per group
// (at most 150 wide on a wide window, else three columns), the add buttons; and the per-chat sheet of
// one character (public or not, played by the AI or not with its instructions, removal).
//
//     auto* block = new CharactersBlock(info, media, actions);
//     block->setInputs({characters, me, ownerNames, ownerPictures, aiHere});
//     co_await showCharacterVisibilitySheet(this, bloc, chatId, character, flags, onRemove, aiGate);
//
// The sheet's flags follow the characters holder while it is open (a change made elsewhere, or one
// rolled back, shows at once); its instructions are saved however it closes, when their trimmed text
// differs from what the character had (an emptied field clears them). Names are plain text. UI
// thread only.

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "features/character/domain/character.h"
#include "features/chat/domain/chat_character.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace zt {

class CharacterGridItem;
class CharacterInfoBloc;
class ChatCharactersBloc;
class MediaService;
class ProgressSpinner;
class ZtSwitch;
struct ChatCharactersState;

struct CharacterOwnerGroup {
    QString ownerId;
    QList<ChatCharacter> characters;
    bool operator==(const CharacterOwnerGroup&) const = default;
};

// The groups in the order the section shows them; `nameOf` answers "" for a character not known yet.
QList<CharacterOwnerGroup> groupCharactersByOwner(const QList<ChatCharacter>& characters,
                                                  const QString& userId,
                                                  const std::function<QString(const QString&)>& nameOf);

// What the selection answered, as the section sends it: the added ids (in answer order) and the
// removed ids (in current order).
struct CharacterSelectionChange {
    QStringList added;
    QStringList removed;
};
CharacterSelectionChange selectionChange(const QStringList& current, const QStringList& answered);

struct CharactersBlockInputs {
    QList<ChatCharacter> characters;
    QString userId;
    QHash<QString, QString> ownerNames;
    QHash<QString, std::optional<QString>> ownerPictures;
    bool aiHere = false;
    bool operator==(const CharactersBlockInputs&) const = default;
};

struct CharactersBlockActions {
    std::function<void()> onAdd;
    std::function<void()> onAddAi;  // offered only while `aiHere`
    std::function<void(const ChatCharacter&, const std::optional<Character>&)> onOpen;
    std::function<void(const QString& ownerId)> onOwner;
};

class CharactersBlock : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWideTile = 150;
    static constexpr int kSpacing = 12;
    static constexpr double kAspect = 0.85;  // width over height

    CharactersBlock(CharacterInfoBloc* info, MediaService* media, CharactersBlockActions actions,
                    QWidget* parent = nullptr);
    void setInputs(const CharactersBlockInputs& inputs);
    QList<CharacterGridItem*> tiles() const;
    // The owner headers' titles in order.
    QStringList groupTitles() const;
    // The columns a grid of `width` has.
    int columnsFor(int width) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void placeGrids();

    QPointer<CharacterInfoBloc> info_;
    MediaService* media_;
    CharactersBlockActions actions_;
    CharactersBlockInputs inputs_;
    bool built_ = false;
    QWidget* body_ = nullptr;
    QList<QPointer<QWidget>> grids_;
    QStringList titles_;
};

// The sheet's view of who may do what.
struct CharacterSheetFlags {
    bool isMine = false;
    bool mayManage = false;
    bool aiAllowed = false;
};

class CharacterVisibilitySheet : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxPrompt = 2000;

    CharacterVisibilitySheet(QString chatId, ChatCharacter character, CharacterSheetFlags flags,
                             std::function<void()> onRemove, ChatCharactersBloc& bloc,
                             std::function<QCoro::Task<bool>(QWidget*)> aiGate, QWidget* parent = nullptr);
    // Saves changed instructions.
    ~CharacterVisibilitySheet() override;

    ZtSwitch* visibilitySwitch() const { return public_; }
    ZtSwitch* aiSwitch() const { return ai_; }
    QPlainTextEdit* promptField() const { return prompt_; }
    QPushButton* removeButton() const { return remove_; }
    QPushButton* doneButton() const { return done_; }
    QPushButton* closeButton() const { return close_; }
    bool showsAiRow() const;

    void toggle(bool value);
    QCoro::Task<> toggleAi(bool value);
    // Sends changed instructions once (the sheet's end does it; later calls do nothing).
    void saveAiPrompt();

private:
    ChatCharacter current() const;
    void refresh(const ChatCharactersState& state);

    QString chatId_;
    ChatCharacter opened_;
    CharacterSheetFlags flags_;
    std::function<void()> onRemove_;
    QPointer<ChatCharactersBloc> bloc_;
    std::function<QCoro::Task<bool>(QWidget*)> aiGate_;
    bool saved_ = false;

    QWidget* visibilityIcon_ = nullptr;
    QLabel* visibilityText_ = nullptr;
    ProgressSpinner* spinner_ = nullptr;
    ZtSwitch* public_ = nullptr;
    QWidget* aiBlock_ = nullptr;
    QLabel* aiText_ = nullptr;
    ZtSwitch* ai_ = nullptr;
    QWidget* promptBox_ = nullptr;
    QPlainTextEdit* prompt_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* done_ = nullptr;
    QPushButton* close_ = nullptr;
};

// Shows the sheet as a bottom sheet and ends when it closes.
QCoro::Task<> showCharacterVisibilitySheet(QWidget* context, ChatCharactersBloc& bloc, QString chatId,
                                           ChatCharacter character, CharacterSheetFlags flags,
                                           std::function<void()> onRemove,
                                           std::function<QCoro::Task<bool>(QWidget*)> aiGate = {});

}  // namespace zt
