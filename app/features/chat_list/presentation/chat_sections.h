#pragma once
// The two sections of the chats tab, group chats (0) and direct messages (1): the app bar with the
// centred "Chats" title, the group section's new-folder and sort buttons (only while it is chosen),
// a segmented switch over the two pages with the group chats' count and the unread direct chats
// (sharing the width, or, in the wide layout, at their own widths and centred). Each page has its
// own 30 fps cosmetic clock.
// The chosen section is one for the process (`selected`, 0 at start, never reset): `show` brings a
// section forward from anywhere, and every sections widget follows it.
//
//     ChatSections::show(1);   // the direct messages come forward
//
// UI thread only.

#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QSpacerItem;
class QStackedWidget;
class QToolButton;

namespace zt {

class DirectMessagesService;

// The chosen section of the process, with its change signal.
class ChatSectionSelection : public QObject {
    Q_OBJECT
public:
    int value() const { return value_; }
    void set(int section) {
        value_ = section;
        Q_EMIT changed(section);
    }
Q_SIGNALS:
    void changed(int section);

private:
    int value_ = 0;
};

class ChatSections : public QWidget {
    Q_OBJECT
public:
    ChatSections(QWidget* groups, QWidget* direct, DirectMessagesService* directService,
                 QWidget* parent = nullptr);
    ~ChatSections() override;

    // Sets the chosen section; shown sections follow at once.
    static void show(int section);
    static int selected();
    // Tells every change of the chosen section.
    static ChatSectionSelection& selection();
    int section() const;
    void setSection(int section);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshLabels();

    QStackedWidget* pages_ = nullptr;
    QLabel* title_ = nullptr;
    QWidget* groupActions_ = nullptr;
    QWidget* trailingBox_ = nullptr;
    QToolButton* groupsTab_ = nullptr;
    QToolButton* directTab_ = nullptr;
    QHBoxLayout* tabRow_ = nullptr;
    QSpacerItem* leadSpace_ = nullptr;
    QSpacerItem* trailSpace_ = nullptr;
    bool wide_ = false;  // the tabs take their own widths, centred
    QPointer<DirectMessagesService> directService_;
};

}  // namespace zt
