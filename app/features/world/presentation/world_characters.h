#pragma once
// Who plays in a World chat: one character as the detail sheet read it (`WorldCharacter`), the strip
// of avatars that fit in one row with a "+N" button for the rest, the searchable sheet of all of
// them, and opening a character's profile card from either place.
//
//     auto* strip = new WorldCharacterStrip(characters, media);
//     WorldCharacterStrip::shownFor(6, 400);   // 4: four avatars and the "+2" button
//
// UI thread only.

#include <qcoro/qcorotask.h>

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "features/character/domain/character.h"
#include "features/chat/domain/chat_participant.h"

class QLabel;
class QVBoxLayout;

namespace zt {

class MediaService;
class SearchField;

class WorldCharacter {
public:
    WorldCharacter(QJsonObject data, bool isAi, std::optional<ChatParticipant> participant);

    const QJsonObject& data() const { return data_; }
    bool isAi() const { return isAi_; }
    const std::optional<ChatParticipant>& participant() const { return participant_; }
    // The character read from `data` on first use, then kept; none when the data does not read.
    const std::optional<Character>& character() const;

    QString id() const;
    QString name() const;
    std::optional<QString> avatarImageId() const;

private:
    QJsonObject data_;
    bool isAi_;
    std::optional<ChatParticipant> participant_;
    mutable std::shared_ptr<std::optional<Character>> read_;
};

// Opens the character's profile card; nothing when its data could not be read as a character.
void openWorldCharacterCard(QWidget* context, const WorldCharacter& character);

// The more button's "+N": large label size in bold, scaled down as a whole (never up) to fit inside
// 6 points of padding.
class WorldCharacterMoreCount : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPadding = 6;

    WorldCharacterMoreCount(QString text, QColor ink, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    // The factor the text is drawn at in the widget's present size (1 when it fits as it is).
    double scale() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont textFont() const;

    QString text_;
    QColor ink_;
};

class WorldCharacterStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSlot = 64;
    static constexpr int kGap = 12;
    static constexpr int kHeight = 88;

    WorldCharacterStrip(QList<WorldCharacter> characters, MediaService* media, QWidget* parent = nullptr);

    // How many avatars show at `width`: floor((width + 12) / 76) slots, at least one; when there are
    // more characters than slots, the last slot holds the "+N" button.
    static int shownFor(int count, double width);

    int shown() const { return shown_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild(int width);

    QList<WorldCharacter> characters_;
    MediaService* media_;
    int shown_ = -1;
    QList<QWidget*> places_;
};

class WorldCharacterRow : public QWidget {
    Q_OBJECT
public:
    WorldCharacterRow(WorldCharacter character, MediaService* media, QWidget* parent = nullptr);
    QLabel* subtitle() const { return subtitle_; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    WorldCharacter character_;
    QLabel* subtitle_ = nullptr;
};

class WorldCharactersSheet : public QWidget {
    Q_OBJECT
public:
    WorldCharactersSheet(QList<WorldCharacter> characters, MediaService* media, QWidget* parent = nullptr);

    void setQuery(const QString& query);
    // The characters shown now, in list order.
    QList<WorldCharacter> shownCharacters() const;
    SearchField* search() const { return search_; }

private:
    void rebuild();

    QList<WorldCharacter> characters_;
    MediaService* media_;
    QString query_;
    SearchField* search_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
};

QCoro::Task<void> showWorldCharactersSheet(QWidget* context, QList<WorldCharacter> characters,
                                           MediaService* media);

}  // namespace zt
