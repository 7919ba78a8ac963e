#pragma once
// Who of the main chat's people is in a channel: everyone of the main chat (owner first, then named
// people, then those without a name), marked in, blocked or out, with Add and Remove one person at a
// time (each row its own busy state). The sheet checks no rights: the service refuses what the user
// may not do, and a refused change reloads quietly before it says why.
//
//     co_await showChannelMembersSheet(this, mainId, channelId, name, asks, ownerId,
//                                      [](int count) { /* the channel's member count */ });
//
// After every wait the sheet checks it is still shown; closed, nothing is shown or reported. UI
// thread only.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "features/chat/domain/chat_participant.h"

class QVBoxLayout;

namespace zt {

class ChatService;
class IncomingJoinRequestsService;
class ClampedText;
class SearchField;

struct ChannelMembersParams {
    QString parentId;
    QString channelId;
    QString channelName;
    bool asks = false;
    QString ownerId;
    std::function<void(int count)> onChanged;
};

// The people of a chat row: active map entries with a text "user_id" whose role is not "spectator".
QList<ChatParticipant> channelPeopleOf(const QJsonObject& chatRow);

class ChannelMembersPanel : public QWidget {
    Q_OBJECT

public:
    // Services default to the registered ones.
    explicit ChannelMembersPanel(ChannelMembersParams params, ChatService* service = nullptr,
                                 IncomingJoinRequestsService* requests = nullptr, QWidget* parent = nullptr);

    const std::optional<QList<ChatParticipant>>& members() const { return members_; }
    const QSet<QString>& memberIds() const { return memberIds_; }
    const QSet<QString>& blockedIds() const { return blockedIds_; }
    const QSet<QString>& busyIds() const { return busy_; }
    bool failed() const { return failed_; }
    void setQuery(const QString& text);
    // The user ids of the rows shown now, in order.
    QStringList shownIds() const;

    QCoro::Task<void> load(bool quiet = false);
    QCoro::Task<void> add(QString userId);
    QCoro::Task<void> removeMember(QString userId);

    QSize sizeHint() const override;
    // Below 420 of available height the title keeps two lines and the bottom space shrinks to 4.
    bool compact() const { return compact_; }

Q_SIGNALS:
    void rebuilt();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool shown() const;
    int availableHeight() const;
    void followAvailableHeight();
    QString nameOf(const QString& userId) const;
    bool anyoneButOwner() const;
    void rebuild();
    QCoro::Task<void> change(QString userId, bool adding);

    ChannelMembersParams params_;
    ChatService* service_;
    IncomingJoinRequestsService* requests_;
    std::optional<QList<ChatParticipant>> members_;
    QSet<QString> memberIds_;
    QSet<QString> blockedIds_;
    QSet<QString> busy_;
    bool failed_ = false;
    QString query_;
    int tallest_ = 0;
    QVBoxLayout* column_ = nullptr;
    ClampedText* title_ = nullptr;
    QPointer<QWidget> window_;
    bool compact_ = false;
    QWidget* body_ = nullptr;
    SearchField* search_ = nullptr;
    QStringList shown_;
};

QCoro::Task<void> showChannelMembersSheet(QWidget* context, QString parentId, QString channelId,
                                          QString channelName, bool asks, QString ownerId,
                                          std::function<void(int count)> onChanged);

}  // namespace zt
