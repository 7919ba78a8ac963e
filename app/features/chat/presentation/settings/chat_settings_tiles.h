#pragma once
// The tiles of the chat settings page: the picture tile of the appearance section, the empty state
// and the tiles of the characters section (the block that holds them is chat_characters_section.h).
//
//     auto* cover = new ImageTile(texts.chatThumbnail(), chat.thumbnail, [this] { pickCover(); });
//     auto* tile = new CharacterGridItem(character, chatCharacter, media, [this] { open(id); });
//
// Names and labels are plain text. UI thread only.

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "features/character/domain/character.h"
#include "features/chat/domain/chat_character.h"

class QGridLayout;
class QLabel;
class QPushButton;

namespace zt {

class CharacterInfoBloc;
class InstantImage;
class MediaAvatar;
class MediaService;

// The label above a box 120 high across the width: "None" under an image icon without a picture,
// else the picture (cover) with a pencil badge when the tile can be tapped.
class ImageTile : public QWidget {
    Q_OBJECT

public:
    static constexpr int kBoxHeight = 120;

    ImageTile(const QString& label, std::optional<QString> imageUrl, std::function<void()> onTap,
              QWidget* parent = nullptr);

    bool tappable() const { return static_cast<bool>(onTap_); }
    bool showsBadge() const;
    QWidget* box() const { return box_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<QString> url_;
    std::function<void()> onTap_;
    QWidget* box_ = nullptr;
    QWidget* badge_ = nullptr;
};

// A people icon, "No characters yet", the hint, "Add character" and, when given, "Add AI character".
class EmptyCharactersState : public QWidget {
    Q_OBJECT

public:
    EmptyCharactersState(std::function<void()> onAdd, std::function<void()> onAddAi,
                         QWidget* parent = nullptr);
    QPushButton* addButton() const { return add_; }
    // Null without an add-AI action.
    QPushButton* addAiButton() const { return addAi_; }

private:
    QPushButton* add_ = nullptr;
    QPushButton* addAi_ = nullptr;
};

// One tile of the characters grid: the portrait (a person icon while the character is not loaded or
// has no picture) in a primary frame, a globe or lock badge top right, a robot badge top left for an
// AI-controlled character, and the name ("Unknown" while not loaded) under it.
class CharacterGridItem : public QWidget {
    Q_OBJECT

public:
    CharacterGridItem(std::optional<Character> character, ChatCharacter chatCharacter, MediaService* media,
                      std::function<void()> onTap, QWidget* parent = nullptr);

    void setCharacter(const std::optional<Character>& character);
    QString shownName() const;
    bool showsPortrait() const;
    bool showsAiBadge() const { return aiBadge_ != nullptr; }
    bool shownPublic() const { return chatCharacter_.isPublic; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect frameBox() const;
    QRect portraitBox() const;
    void place();

    std::optional<Character> character_;
    ChatCharacter chatCharacter_;
    std::function<void()> onTap_;
    MediaAvatar* portrait_ = nullptr;
    QWidget* visibility_ = nullptr;
    QWidget* aiBadge_ = nullptr;
    QLabel* name_ = nullptr;
};

}  // namespace zt
