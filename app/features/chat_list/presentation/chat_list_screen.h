#pragma once
// The chat list page of the chats tab, in its least form: the chats of the chats state holder, one
// row each with the title and the last message's preview, newest activity first as the holder keeps
// them; a click opens the chat (openChat). The painted list, folders, search, pins and the rest of the
// chat list come with the chat list's own work, which completes this class in place.

#include <QPointer>
#include <QWidget>

class QListWidget;

namespace zt {

class ChatsBloc;
struct ChatsState;

class ChatListScreen : public QWidget {
    Q_OBJECT
public:
    explicit ChatListScreen(ChatsBloc& chats, QWidget* parent = nullptr);

    QListWidget* rows() const { return rows_; }

protected:
    bool event(QEvent* event) override;

private:
    void build();
    void show(const ChatsState& state);

    ChatsBloc& chats_;
    QListWidget* rows_ = nullptr;
    QWidget* empty_ = nullptr;
};

}  // namespace zt
