#pragma once
// The two sections of the chats tab, group chats (0) and direct messages (1), in their least form: a
// segmented switch over the two pages, the group chats' label with its count and the messages' label
// with the unread direct chats. The chat list's own work completes this class in place.
//
//     ChatSections::show(1);   // the live sections show the direct messages
//
// UI thread only.

#include <QPointer>
#include <QWidget>

class QStackedWidget;
class QToolButton;

namespace zt {

class DirectMessagesService;

class ChatSections : public QWidget {
    Q_OBJECT
public:
    ChatSections(QWidget* groups, QWidget* direct, DirectMessagesService* directService,
                 QWidget* parent = nullptr);
    ~ChatSections() override;

    // Selects the section of the live sections (the newest one built); nothing when there is none.
    static void show(int section);
    int section() const;
    void setSection(int section);

protected:
    bool event(QEvent* event) override;

private:
    void refreshLabels();

    QStackedWidget* pages_ = nullptr;
    QToolButton* groupsTab_ = nullptr;
    QToolButton* directTab_ = nullptr;
    QPointer<DirectMessagesService> directService_;
};

}  // namespace zt
