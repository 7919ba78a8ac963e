#pragma once
// The chat screen's channels button: the number sign with a small dot while another chat of the
// family (the main chat or a sibling channel) is unread and neither muted nor archived. Hidden while
// the chat shows no channels (the channels switch is read again whenever it changes). A press opens
// the channels panel for the chat.
//
//     row->addWidget(new ChannelsButton(chat, userId, bar));

#include <QString>
#include <QWidget>

#include "features/chat/domain/chat.h"

class QToolButton;

namespace zt {

class ChannelsButton : public QWidget {
    Q_OBJECT

public:
    ChannelsButton(Chat chat, QString userId, QWidget* parent = nullptr);
    void setChat(const Chat& chat);
    QToolButton* button() const { return button_; }
    // Whether the unread dot shows now.
    bool dotShown() const;

private:
    void rebuild();
    void refreshDot();

    Chat chat_;
    QString userId_;
    QToolButton* button_ = nullptr;
    QWidget* dot_ = nullptr;
};

}  // namespace zt
