#pragma once
// What the chat screen puts around a direct chat: the composer gate, the app-bar title and the safety
// notice with its tips sheet.
//
//     auto* gate = new DirectComposerGate(chatId, otherId, name, composer, services);
//     auto* title = new DirectChatTitle(other, name, services);
//     auto* notice = new DmSafetyNotice(chat, userId, otherId, onBlock, onReport, services, prefs);
//
// DirectComposerGate shows the composer while the other person is not blocked and the service's list
// lets the user write in the chat; otherwise a bar that says why with one step (Unblock, Add friend,
// or the disabled "Friend Request Sent"). It follows the block changes of the friends service and
// the direct chats' list, and asks for a fresh list once when it starts.
// DmSafetyNotice shows on chats younger than 30 days until the user closes it; DmSafetyNoticeStore
// keeps the closed chat ids per user, the newest 200. UI thread only.

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "features/chat/domain/chat.h"
#include "features/chat/domain/chat_member.h"
#include "features/friends/presentation/people_services.h"

class QLabel;
class QPushButton;

namespace zt::prefs {
class Preferences;
}

namespace zt {

class DmSafetyNoticeStore {
public:
    static constexpr int kMaxClosed = 200;

    DmSafetyNoticeStore() = delete;
    static QString keyFor(const QString& userId);
    // False without a preferences store.
    static bool isClosed(prefs::Preferences* preferences, const QString& userId, const QString& chatId);
    static void close(prefs::Preferences* preferences, const QString& userId, const QString& chatId);
};

class DirectComposerGate : public QWidget {
    Q_OBJECT
public:
    DirectComposerGate(QString chatId, QString otherUserId, QString otherName, QWidget* composer,
                       PeopleServices services, QWidget* parent = nullptr);

    bool blocked() const { return blocked_; }
    bool busy() const { return busy_; }
    bool requestSent() const { return requestSent_; }
    // Whether the composer shows (not the bar).
    bool composerShown() const;
    QWidget* bar() const { return bar_; }
    QLabel* barText() const { return barText_; }
    QPushButton* barAction() const { return barAction_; }
    QCoro::Task<void> addFriend();
    QCoro::Task<void> unblock();

private:
    QCoro::Task<void> readBlocked();
    void rebuild();
    bool canMessage() const;

    QString chatId_;
    QString otherId_;
    QString otherName_;
    PeopleServices services_;
    QWidget* composer_ = nullptr;
    QWidget* bar_ = nullptr;
    QLabel* barText_ = nullptr;
    QPushButton* barAction_ = nullptr;
    bool blocked_ = false;
    bool busy_ = false;
    bool requestSent_ = false;
};

class DirectChatTitle : public QWidget {
    Q_OBJECT
public:
    DirectChatTitle(std::optional<ChatMember> other, QString name, PeopleServices services,
                    QWidget* parent = nullptr);
    bool clickable() const { return other_.has_value(); }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<ChatMember> other_;
    QString name_;
    PeopleServices services_;
};

class DmSafetyNotice : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kNewForDays = 30;

    DmSafetyNotice(Chat chat, QString userId, QString otherUserId, std::function<void()> onBlock,
                   std::function<void()> onReport, PeopleServices services, prefs::Preferences* preferences,
                   QWidget* parent = nullptr);

    // Created less than 30 days before `now`.
    static bool isNew(const Chat& chat, const QDateTime& now);
    bool shown() const;
    bool closed() const { return closed_; }
    const std::optional<QDateTime>& memberSince() const { return memberSince_; }
    void close();

private:
    QCoro::Task<void> loadMemberSince();
    void rebuild();

    Chat chat_;
    QString userId_;
    QString otherId_;
    std::function<void()> onBlock_;
    std::function<void()> onReport_;
    PeopleServices services_;
    prefs::Preferences* preferences_;
    bool closed_ = false;
    std::optional<QDateTime> memberSince_;
    QWidget* card_ = nullptr;
};

// Opens the safety tips sheet; completes when it closes.
QCoro::Task<void> showDmSafetyTips(QWidget* context);

}  // namespace zt
