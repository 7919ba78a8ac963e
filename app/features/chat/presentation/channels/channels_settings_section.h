#pragma once
// The channels of a main chat on its settings page: one row per channel as the service lists it for
// the viewer (join an open one, ask to join a request-only one or withdraw the request, open the
// settings of one the viewer is in) and, for whoever manages channels, the seats note and the
// buttons into the channels panel ("New channel" for the owner only, "Manage channels" once there
// are channels).
//
//     auto* section = new ChannelsSettingsSection(chat, me, peopleCount, services, parent);
//     connect(section, &ChannelsSettingsSection::framed, ...);   // count() or showsNothing() changed
//
// The list loads at once, again on the chat's realtime settings notices, after the panel closes and
// after a channel's settings page closes. Before the first load the count is the chat's own channel
// links; a first load that fails offers a retry, a later one keeps the last list quietly. One action
// runs per channel at a time. A viewer who is not the owner sees nothing at all when the chat has no
// channels for them. Names are plain text. After every wait the section checks it is still there.
// UI thread only.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QMetaObject>
#include <QSet>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>

#include "core/models/websocket_response.h"
#include "features/chat/domain/channels.h"
#include "features/chat/domain/chat.h"
#include "features/chat_list/presentation/chat_list_context.h"

class QVBoxLayout;

namespace zt {

class AppLocalizations;
class ChatService;
class WebSocketService;

struct ChannelsSectionServices {
    ChatService* chatService = nullptr;
    WebSocketService* socket = nullptr;  // none: no realtime reloads
    // The chat list, for finding a channel's chat and reporting a channel page's result.
    ChatListContext list;
    // Default: showChannelsSheet.
    std::function<QCoro::Task<void>(QWidget* context, Chat chat, bool newChannel)> showPanel;
    // Opens a joined channel (default: openChat).
    std::function<void(QWidget* context, const Chat& chat)> openChat;
    // A channel's settings page (default: openChannelSettingsFromMain over `list`).
    std::function<QCoro::Task<void>(QWidget* context, Chat channel)> openSettings;
};

class ChannelsSettingsSection : public QWidget {
    Q_OBJECT

public:
    ChannelsSettingsSection(Chat chat, QString viewer, int mainParticipantCount,
                            ChannelsSectionServices services, QWidget* parent = nullptr);
    ~ChannelsSettingsSection() override;

    void setChat(const Chat& chat);
    // Redraws the people lines only when the number changes.
    void setMainParticipantCount(int count);

    // The number the count badge shows; none for 0.
    std::optional<int> count() const;
    // A viewer who is not the owner, with a loaded list that is empty.
    bool showsNothing() const;
    bool isOwner() const;
    bool managesChannels() const;
    bool isMember(const ChannelSummary& channel) const;

    const std::optional<QList<ChannelSummary>>& channels() const { return channels_; }
    bool loadFailed() const { return loadFailed_; }
    const QSet<QString>& busyIds() const { return busy_; }
    int mainParticipantCount() const { return mainCount_; }

    // What the rows and buttons do (public so tests drive them as a tap would).
    QCoro::Task<void> load();
    void tapRow(const QString& id);
    QCoro::Task<void> join(QString id);
    QCoro::Task<void> ask(QString id);
    QCoro::Task<void> cancel(QString id);
    // Reads the list again first when `stale`, then tells `failure`; false when the section went away.
    QCoro::Task<bool> tellFailure(std::exception_ptr failure, bool stale, const char* fallback);
    QCoro::Task<void> openSettings(QString id);
    QCoro::Task<void> sheet(bool newChannel);

Q_SIGNALS:
    // The badge's count or whether anything shows changed (and after every redraw).
    void framed();

private:
    // Asks to join a request-only channel, or withdraws the request; the row shows it once the
    // service agreed.
    QCoro::Task<void> setRequested(QString id, bool requested);
    void onResponse(const WebSocketResponsePtr& response);
    void replace(const ChannelSummary& channel);
    std::optional<ChannelSummary> channelOf(const QString& id) const;
    void rebuild();
    QWidget* buildRow(const ChannelSummary& channel);

    Chat chat_;
    QString viewer_;
    int mainCount_;
    ChannelsSectionServices services_;
    std::optional<QList<ChannelSummary>> channels_;
    bool loadFailed_ = false;
    QSet<QString> busy_;
    QMetaObject::Connection realtime_;
    QVBoxLayout* column_ = nullptr;
    QList<QWidget*> parts_;
};

// "1 person" / "N people" without a main count, else "N of T people in this chat" with T the larger
// of the main count and N.
QString channelPeopleText(const AppLocalizations& texts, int members, int mainCount);

}  // namespace zt
