#pragma once
// The members list inside the chat settings' members group: the seats tile for the owner of a chat
// that is not a channel (the channel seats note for the owner of a channel), the search row with its
// sort chip, and one painted row per participant (ParticipantRowKind) with the role tags or label and
// how recently they wrote, and a menu of roles, kick and block for those the viewer may act on.
//
//     auto* people = new ChatParticipantsSection(chat, participants, me, onChat, characters, nameOf,
//                                                info, services);
//
// - The viewer's friend-blocked ids are read at start and on every block change of the friends
//   service; the member activity is read when the set of participant ids grows (a failed read asks
//   again on the next participants update).
// - Sorting by activity is offered to the owner, or with roles on to whoever may kick.
// - A kick or block is confirmed first; a 403 answer says the roles changed and reloads the
//   participants, any other failure the general text.
// - Answers that arrive after the section left are dropped. Names are plain text. UI thread only.

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "features/chat/domain/chat.h"
#include "features/chat/domain/chat_character.h"
#include "features/chat/domain/chat_participant.h"
#include "features/chat/presentation/widgets/participants_search.h"

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace zt::async {
class Clock;
}

namespace zt {

class AppLocalizations;
class CharacterInfoBloc;
class ChatActivityService;
class ChatParticipantsCubit;
class ChatRepository;
class CreditsService;
class FriendsService;
class PaintedList;
class PaintedListModel;
class ParticipantsSearchRow;
class DressedRows;
class PeoplePictures;
class ProgressSpinner;
struct ChatParticipantsState;

// "The roles changed meanwhile…" for a refusal with the status 403, else "Something went wrong…".
QString participantActionErrorText(const AppLocalizations& texts, const std::exception_ptr& error);

// What the section reads besides the chat; unset services leave their feature out.
struct ParticipantsSectionServices {
    FriendsService* friends = nullptr;
    ChatActivityService* activity = nullptr;
    ChatRepository* repository = nullptr;  // the seats tile's offer and purchase
    CreditsService* credits = nullptr;     // the seats sheet's balance
    async::Clock* clock = nullptr;         // default: the default clock
    std::function<QDateTime()> now;        // default: the clock's local time
    // Opens a person's profile (default: the user profile card).
    std::function<void(QWidget* context, QString name, std::optional<QString> picture, QString userId)>
        openProfile;
};

class ChatParticipantsSection : public QWidget {
    Q_OBJECT

public:
    // The list shows at most this much before it scrolls on its own.
    static constexpr int kMaxListHeight = 520;

    ChatParticipantsSection(Chat chat, ChatParticipantsCubit& participants, std::optional<QString> viewer,
                            std::function<void(const Chat&)> onChatUpdated, QList<ChatCharacter> characters,
                            std::function<std::optional<QString>(const QString&)> characterName,
                            CharacterInfoBloc* characterChanges, ParticipantsSectionServices services,
                            QWidget* parent = nullptr);
    ~ChatParticipantsSection() override;

    void setChat(const Chat& chat);
    void setCharacters(const QList<ChatCharacter>& characters);

    // The sorts the chip offers now, and the one in use.
    QList<ParticipantSort> offeredSorts() const;
    ParticipantSort sortInUse() const;
    void setQuery(const QString& query);
    void chooseSort(ParticipantSort sort);
    // The user ids of the rows in order.
    QStringList shownIds() const;
    // The texts of the row's small line and tags (tests and looks).
    QString lineOf(const QString& userId) const;
    QStringList tagsOf(const QString& userId) const;
    // The row's menu entries in order: "roles", "kick", "block"; empty: no menu.
    QStringList menuEntries(const QString& userId) const;
    void chooseMenu(const QString& userId, const QString& value);
    // The muted notes under the rows ("No one matches…", "No other participants…"), in order.
    QStringList notes() const;
    bool showsSeats() const { return seats_ != nullptr; }
    bool showsChannelSeatsNote() const { return seatsNote_ != nullptr; }
    QWidget* seatsTile() const { return seats_; }
    const std::optional<QHash<QString, qint64>>& activity() const { return activity_; }
    int activityRequests() const { return activityRequests_; }
    const QSet<QString>& blockedIds() const { return blocked_; }
    PaintedList* list() const { return list_; }
    ParticipantsSearchRow* searchRow() const { return search_; }

    QCoro::Task<> confirmKick(ChatParticipant participant, QString name);
    QCoro::Task<> confirmBlock(ChatParticipant participant, QString name);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitList();
    bool manages() const;
    bool sortsByActivity() const;
    bool searching() const;
    void rebuild();
    void placeTop();
    void placeSearch();
    void onState(const ChatParticipantsState& state);
    QCoro::Task<> readBlocked();
    QCoro::Task<> readActivity(QList<ChatParticipant> participants);
    void sayFailed(const std::exception_ptr& failure);
    void openMenu(const QString& userId, QPointF at);
    QString nameOf(const ChatParticipant& participant) const;
    std::optional<ChatParticipant> participant(const QString& userId) const;
    QString activityLine(const ChatParticipant& participant, const QString& label) const;
    QDateTime now() const;

    Chat chat_;
    ChatParticipantsCubit& participants_;
    std::optional<QString> viewer_;
    std::function<void(const Chat&)> onChatUpdated_;
    QList<ChatCharacter> characters_;
    std::function<std::optional<QString>(const QString&)> characterName_;
    QPointer<CharacterInfoBloc> characterChanges_;
    ParticipantsSectionServices services_;

    QSet<QString> blocked_;
    std::optional<QHash<QString, qint64>> activity_;
    QSet<QString> activityIds_;
    int activityRequests_ = 0;
    QString query_;
    std::optional<ParticipantSort> sort_;
    QList<ParticipantSort> shownSorts_;
    QList<QMetaObject::Connection> subscriptions_;

    QVBoxLayout* column_ = nullptr;
    QWidget* top_ = nullptr;
    QWidget* seats_ = nullptr;
    QWidget* seatsNote_ = nullptr;
    QHBoxLayout* searchInset_ = nullptr;
    ParticipantsSearchRow* search_ = nullptr;
    ProgressSpinner* spinner_ = nullptr;
    QLabel* failed_ = nullptr;
    PeoplePictures* pictures_ = nullptr;
    DressedRows* dressed_ = nullptr;
    PaintedList* list_ = nullptr;
    PaintedListModel* model_ = nullptr;
    ProgressSpinner* busy_ = nullptr;
    QStringList shown_;
    QStringList notes_;
    QHash<QString, QStringList> menus_;
    QHash<QString, QString> lines_;
    QHash<QString, QStringList> tags_;
};

}  // namespace zt
