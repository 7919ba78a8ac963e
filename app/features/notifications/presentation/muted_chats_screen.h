#pragma once
// The user's muted chats: each with the end of its mute and a button that ends it. Only chats that
// are loaded (the chat list's, else the direct messages') are listed, earliest end first, mutes
// without end last; the list follows the muting service.
//
//     const int count = mutedChats(MutedChatsSources::fromLocator(this)).size();
//     co_await MutedChatsScreen::open(this);

#include <qcoro/qcorotask.h>

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

#include "features/chat/domain/chat.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace zt {

class ChatMuteService;

struct MutedChatsSources {
    ChatMuteService* mutes = nullptr;          // none: nothing is muted
    std::function<QList<Chat>()> loadedChats;  // the chat list's chats
    std::function<std::optional<Chat>(const QString& id)> directChat;
    std::function<QString()> userId;                                   // the signed-in user (empty: none)
    std::function<QCoro::Task<>(QWidget* context, Chat chat)> unmute;  // empty: unmuteChat

    // The registered services and the chat list reachable from `context`.
    static MutedChatsSources fromLocator(QWidget* context);
};

QList<Chat> mutedChats(const MutedChatsSources& sources);

class MutedChatsScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMaxWidth = 720;
    // Below this row width (after the text scale) the button moves under the mute text.
    static constexpr double kInlineButtonWidth = 340;

    explicit MutedChatsScreen(MutedChatsSources sources, QWidget* parent = nullptr);
    static QCoro::Task<void> open(QWidget* context);

    // The chat ids of the rows in order.
    QStringList rowIds() const;
    bool showsEmpty() const;

private:
    void rebuild();

    MutedChatsSources sources_;
    QVBoxLayout* list_ = nullptr;
    QWidget* content_ = nullptr;
    QStringList ids_;
};

// One muted chat: picture, title, the mute's end, "Unmute".
class MutedChatRow : public QWidget {
    Q_OBJECT
public:
    MutedChatRow(Chat chat, QString userId, MutedChatsSources sources, QWidget* parent = nullptr);

    // Whether the button stands under the text at `width` with `textScale`.
    static bool buttonBelow(double width, double textScale);
    bool buttonIsBelow() const { return below_; }
    QString title() const;
    QString muteText() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    double textScale() const;

    Chat chat_;
    MutedChatsSources sources_;
    QWidget* picture_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* until_ = nullptr;
    QPushButton* unmute_ = nullptr;
    bool below_ = false;
};

}  // namespace zt
