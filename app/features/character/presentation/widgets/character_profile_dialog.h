#pragma once
// A character's profile card over the current screen, in its least form: the avatar, the name, the
// description and the actions the opener offers (the character's settings in the current chat, its
// removal from the chat). The characters pages complete this class in place (banner, cosmetics,
// profile sections, played-by line, owner, report and block actions).
//
//     CharacterProfileDialog::Options options;
//     options.onChatSettings = [this] { openSheet(); };       // shown only when given
//     co_await showCharacterProfileDialog(this, character, options);
//
// Either action closes the card first, then runs. Texts are plain text. UI thread only.

#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "features/character/domain/character.h"

class QPushButton;

namespace zt {

class MediaService;

class CharacterProfileDialog : public QWidget {
    Q_OBJECT

public:
    struct Options {
        QString heroTag;
        std::optional<QString> viewerId;
        bool isAi = false;
        bool preview = false;
        std::function<void()> onChatSettings;
        std::function<void()> onRemoveFromChat;
        MediaService* media = nullptr;
    };

    CharacterProfileDialog(Character character, Options options, QWidget* parent = nullptr);

    const Character& character() const { return character_; }
    // Null when the opener did not offer the action.
    QPushButton* chatSettingsButton() const { return chatSettings_; }
    QPushButton* removeButton() const { return remove_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void closeThen(const std::function<void()>& action);

    Character character_;
    Options options_;
    QPushButton* chatSettings_ = nullptr;
    QPushButton* remove_ = nullptr;
};

// Opens the card as a dialog and ends when it closes.
QCoro::Task<void> showCharacterProfileDialog(QWidget* context, Character character,
                                             CharacterProfileDialog::Options options);
// The same with the tag "character_card_" + id and no chat actions.
QCoro::Task<void> showCharacterCard(QWidget* context, Character character);

}  // namespace zt
