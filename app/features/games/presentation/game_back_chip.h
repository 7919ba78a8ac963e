#pragma once
// The chip over the message list that leads back to a game in which it is the signed-in user's turn,
// while that game's message is out of view; and the texts of the service's game refusals.
//
//     auto* chip = new GameBackChip(area, userId, [screen](const Message& m) { screen->scrollTo(m); });
//     GameBackChip::follow(chip, messagesBloc, messageList);   // messages and laid-out rows
//
// The chip shows nothing until the list has laid out a row, while the game's row is on screen (it
// reaches more than 2 % into the viewport from either end), or when no game waits for the user. The
// row index comes from the list itself (`rowForMessageId`), so rows the list hides (blocked users)
// never shift it, and a game whose row the list hides shows no chip. UI thread only.

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "features/chat/domain/message.h"

namespace zt {

class AppLocalizations;
class MessageListView;
class MessagesBloc;

// The text of a refusal code of the games service ("game_running", "offline", …); codes compare
// exactly, and an unknown one is "Something went wrong".
QString gameRefusalText(const AppLocalizations& l10n, const QString& code);

class GameBackChip : public QWidget {
    Q_OBJECT
public:
    // A laid-out row: its index and its edges as fractions of the viewport's length.
    struct ItemPosition {
        qsizetype index = 0;
        double leading = 0;
        double trailing = 0;
    };
    struct Turn {
        Message message;
        qsizetype position = 0;  // among the messages that are not deleted
    };

    GameBackChip(QWidget* parent, std::optional<QString> userId, std::function<void(const Message&)> onTap);

    // The newest game message (not deleted) in which it is the user's turn.
    static std::optional<Turn> myTurn(const QList<Message>& messages, const std::optional<QString>& userId);
    // Some laid-out row with that index reaches past 2 % from both ends.
    static bool onScreen(const QList<ItemPosition>& rows, qsizetype index);

    // Follows the chat's messages and the list's laid-out rows.
    static void follow(GameBackChip* chip, MessagesBloc& messages, MessageListView& list);

    void setMessages(const QList<Message>& messages);
    void setPositions(const QList<ItemPosition>& rows);
    void setRowIndexOf(std::function<qsizetype(const QString& messageId)> rowIndexOf);

    // The game message the chip would lead to now (shown or not).
    const std::optional<Message>& target() const { return target_; }
    bool shows() const { return shows_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void update_();

    std::optional<QString> userId_;
    std::function<void(const Message&)> onTap_;
    std::function<qsizetype(const QString&)> rowIndexOf_;
    QList<Message> messages_;
    QList<ItemPosition> rows_;
    std::optional<Message> target_;
    std::optional<Turn> turn_;
    bool shows_ = false;
};

}  // namespace zt
