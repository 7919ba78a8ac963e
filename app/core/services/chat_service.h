#pragma once
// The one client of the chat interface (CHAT_API_URL): chats and membership, chat slots and the
// service's feature switches; messages, receipts, reactions and participants; chat characters,
// invitations, join requests and participant actions; channels, threads, seats, chat pictures and
// game history. Besides the calls it keeps the participant memory cache, the feature answer
// (300 s) and two signals of profile changes that message rows redraw on.
//
//     ChatService chats(http, participantCache, preferences);   // throws without CHAT_API_URL
//     chats.setChatRowHook([&roles](const QJsonObject& row) { roles.ingestChatRow(row); });
//     const QList<QJsonObject> rows = co_await chats.getChats();
//
// Failures. Each call is either guarded or unguarded (said at the call):
// - guarded: whatever fails inside (a bad status, the transport, the token, a JSON error) is thrown
//   again as zt::Exception whose message is the call's prefix followed by the failure's text form, so
//   a 500 of getChats reads "Failed to load chats: Exception: Failed to load chats: 500". The typed
//   failures a call names pass through unchanged.
// - unguarded: the call's own failure for a bad status is thrown as it is; transport, token and
//   JSON failures reach the caller unchanged.
// The typed failures are in chat_service_types.h; slots throw SlotException, seats
// SeatPurchaseException, channels ChannelException.
//
// Ids placed into paths go through HttpService::pathSegment. The service never retries and never
// reads headers (HttpService does both). UI thread only; calls may overlap, the later answer wins in
// the caches.

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "core/purchases/slot_purchase.h"
#include "core/services/chat_service_types.h"
#include "core/utils/picked_file.h"
#include "features/chat/data/models/message_page_reader.h"
#include "features/chat/domain/channels.h"
#include "features/chat/domain/chat.h"
#include "features/chat/domain/chat_character.h"
#include "features/chat/domain/chat_participant.h"
#include "features/chat/domain/chat_records.h"

namespace zt::prefs {
class Preferences;
}
namespace zt::async {
class Clock;
}

namespace zt {

class HttpService;
class ChatParticipantCacheDataSource;
struct HttpResponse;

struct UsernameUpdateEvent {
    QString userId;
};
struct ProfilePictureUpdateEvent {
    QString userId;
};

// The fields of a chat change; only given ones take part (see updateChat).
struct ChatUpdate {
    std::optional<QString> title = std::nullopt;
    std::optional<QString> description = std::nullopt;
    std::optional<QString> background = std::nullopt;
    std::optional<QString> thumbnail = std::nullopt;
    std::optional<QStringList> backgroundImages = std::nullopt;
    std::optional<QJsonObject> settings = std::nullopt;
    std::optional<int> selectedBackgroundIndex = std::nullopt;
    std::optional<double> backgroundOpacity = std::nullopt;
};

// The counts of an invitation round; 0 for what the answer lacks.
struct InvitationCounts {
    int created = 0;
    int skipped = 0;
    int skippedFull = 0;
    int seatsLeft = 0;
    bool operator==(const InvitationCounts&) const = default;
};

// One page of a chat's game history (at most 20 games).
struct GameHistoryPage {
    QList<QJsonObject> games;
    std::optional<qint64> nextBefore;  // the cursor of the next page
};

class ChatService : public QObject {
    Q_OBJECT
public:
    // Handed a copy of every chat row getChats and getChat read.
    using ChatRowHook = std::function<void(const QJsonObject& row)>;
    using Readers = QHash<QString, std::optional<qint64>>;

    static constexpr qint64 kFeaturesFreshMs = 300'000;

    // Reads CHAT_API_URL. Throws dotenv::NotInitializedError before the environment file is loaded,
    // and zt::Exception when the key is missing or empty. `clock` defaults to the default clock.
    ChatService(HttpService& http, ChatParticipantCacheDataSource& participants,
                prefs::Preferences& preferences, async::Clock* clock = nullptr, QObject* parent = nullptr);
    ~ChatService() override;

    void setChatRowHook(ChatRowHook hook) { chatRowHook_ = std::move(hook); }
    const QString& baseUrl() const { return baseUrl_; }
    HttpService& httpService() { return http_; }

    // --- Chats and membership -------------------------------------------------------------------
    // The rows under "chats" (guarded "Failed to load chats: ").
    QCoro::Task<QList<QJsonObject>> getChats();
    // The whole answer (guarded "Failed to load chat: ").
    QCoro::Task<QJsonObject> getChat(QString chatId);
    // Sends "title", "description" and "background" only when not empty, and "settings". Guarded
    // "Failed to create chat: "; 409 SlotLimitReachedException and a 422 ContentRefusalException pass.
    QCoro::Task<QJsonObject> createChat(QString title, QString description = {}, QString background = {},
                                        QJsonObject settings = {});
    // Body, key by key: "title" trimmed when not blank; "description" trimmed whenever given (clears
    // it); "background" trimmed whenever given (a blank one clears the story); "thumbnail" as given;
    // "background_images"; "settings"; "selected_background_index"; an opacity goes into "settings"
    // as "background_opacity". Nothing to send fails "No fields provided to update chat" without a
    // request. Guarded "Failed to update chat: "; a 422 ContentRefusalException passes.
    QCoro::Task<QJsonObject> updateChat(QString chatId, ChatUpdate update);
    QCoro::Task<void> deleteChat(QString chatId);       // guarded "Failed to delete chat: "
    QCoro::Task<QJsonObject> joinChat(QString chatId);  // guarded; JoinChatException passes
    // Guarded "Failed to leave chat: "; a refusal carries the answer's "error", else "message" text.
    QCoro::Task<void> leaveChat(QString chatId);
    // Unguarded; 402 and 409 SlotLimitReachedException.
    QCoro::Task<QJsonObject> duplicateChat(QString chatId, QString requestId, QString title);
    QCoro::Task<SlotInfo> getChatSlots();
    QCoro::Task<SlotPurchaseResult> purchaseChatSlot(int expectedCost, int packs);

    // The service's switches; answered from memory for 300 s. A 404 turns threads, channels,
    // sessions and roles off and games on (remembered, not cached); any other failure answers the
    // fallback (threads, channels and sessions off, the last known games and rich push) and changes
    // nothing. Never fails.
    QCoro::Task<ChatFeatures> getFeatures();

    void clearMemoryCaches() { participantsByChat_.clear(); }
    void invalidateParticipantsCache(const QString& chatId) { participantsByChat_.remove(chatId); }
    // Rewrite the user in every cached participant list, start the cache write and signal.
    void handleUsernameUpdate(const QString& newUsername, const QString& oldUsername, const QString& userId);
    void handleProfilePictureUpdate(const QString& pictureUrl, const QString& userId,
                                    const QString& username);

    // --- Messages, receipts, reactions, participants --------------------------------------------
    // The rows under "messages"; "after" and "before" only when given. Guarded "Failed to load
    // messages: "; 404 ChatGoneException passes.
    QCoro::Task<QList<QJsonObject>> getMessages(QString chatId, int limit,
                                                std::optional<qint64> afterTimestamp = std::nullopt,
                                                std::optional<qint64> beforeTimestamp = std::nullopt);
    // The same page read from the answer's bytes straight into messages (readMessagePage), or through
    // the document when that reader declines; a row that cannot be read carries its fault. Guarded
    // like getMessages.
    QCoro::Task<QList<MessagePageRow>> getMessagePage(QString chatId, int limit,
                                                      std::optional<qint64> afterTimestamp = std::nullopt,
                                                      std::optional<qint64> beforeTimestamp = std::nullopt);
    // The object under "message"; none on 404 (unguarded).
    QCoro::Task<std::optional<QJsonObject>> getMessageById(QString chatId, QString messageId);
    // User id to read time; every failure gives an empty map.
    QCoro::Task<QMap<QString, qint64>> getReadReceipts(QString chatId);
    // The readers of the message sent at `sentAtMs` (unguarded "Readers: ").
    QCoro::Task<Readers> getMessageReaders(QString chatId, qint64 sentAtMs);
    // The decoded answer; none on 404 (unguarded).
    QCoro::Task<std::optional<QJsonObject>> getReactionChanges(QString chatId, qint64 sinceMs);
    // The chat's people as the service lists them now; the memory cache keeps those who left too.
    QCoro::Task<QList<ChatParticipant>> getChatParticipantsFull(QString chatId, bool forceRefresh = false);
    std::optional<QList<ChatParticipant>> getCachedParticipantsSync(const QString& chatId);
    // Guarded "Failed to get attachment upload URL: "; 400 AttachmentRejectedException passes.
    QCoro::Task<ChatImageUploadInfo> getMessageAttachmentUploadUrl(QString chatId, qint64 fileSize,
                                                                   QString fileType);
    // None clears it (guarded).
    QCoro::Task<void> updateAiContext(QString chatId, std::optional<QString> aiContext);

    // --- Characters, invitations, join requests, participant actions ----------------------------
    QCoro::Task<QList<ChatCharacter>> getChatCharacters(QString chatId);
    // Only given fields are sent (an empty prompt clears the instructions); none given: no request.
    QCoro::Task<void> updateCharacter(QString chatId, QString characterId, std::optional<QString> aiPrompt,
                                      std::optional<bool> isAi, std::optional<bool> isPublic);
    // ContentRefusalException and AiCharactersFull pass the guard.
    QCoro::Task<void> addAiCharacterToChat(QString chatId, QString characterId,
                                           std::optional<QString> aiPrompt = std::nullopt);
    QCoro::Task<void> addCharactersToChat(QString chatId, QStringList characterIds);
    QCoro::Task<void> removeCharactersFromChat(QString chatId, QStringList characterIds);

    QCoro::Task<QList<QJsonObject>> getMyInvitations();
    QCoro::Task<QList<QJsonObject>> getChatInvitations(QString chatId);
    // 409 ChatFullException with the service's own text (empty when it gave none).
    QCoro::Task<InvitationCounts> createInvitations(QString chatId, QStringList userIds);
    QCoro::Task<void> revokeInvitation(QString chatId, QString invitationId);
    QCoro::Task<QJsonObject> acceptInvitation(QString invitationId);
    QCoro::Task<void> rejectInvitation(QString invitationId);

    QCoro::Task<QList<QJsonObject>> getChatJoinRequests(QString chatId);
    // 404 IncomingJoinRequestsUnavailable.
    QCoro::Task<QList<QJsonObject>> getIncomingJoinRequests();
    // The thread the user was placed in, when it is another chat. 402 SlotLimitReachedException, 409
    // ChatFullException.
    QCoro::Task<std::optional<QString>> approveJoinRequest(QString chatId, QString requestId,
                                                           std::optional<ApproveInto> into = std::nullopt);
    QCoro::Task<void> rejectJoinRequest(QString chatId, QString requestId);

    // Refusals are ParticipantActionException with the status, passing their guards.
    QCoro::Task<void> kickParticipant(QString chatId, QString userId);
    QCoro::Task<void> blockParticipant(QString chatId, QString userId);
    QCoro::Task<void> unblockParticipant(QString chatId, QString userId);

    // --- Channels, threads, seats, pictures, games ----------------------------------------------
    // Refusals are ChannelException::of the answer; transport failures pass as they are.
    QCoro::Task<ChannelListing> getChannels(QString chatId);
    QCoro::Task<QJsonObject> createChannel(QString chatId, QString name, ChannelAccess access,
                                           int expectedCost, bool mature, QString requestId);
    QCoro::Task<void> updateChannel(QString chatId, QString channelId, std::optional<QString> name,
                                    std::optional<ChannelAccess> access, std::optional<bool> mature);
    QCoro::Task<void> reorderChannels(QString chatId, QStringList order);
    QCoro::Task<QJsonObject> joinChannel(QString chatId, QString channelId);
    QCoro::Task<void> requestChannel(QString chatId, QString channelId);
    QCoro::Task<void> addChannelMember(QString chatId, QString channelId, QString userId);
    // None removes them; a refused picture is PictureNotAllowedException.
    QCoro::Task<void> setChannelBackgrounds(QString chatId, QString channelId,
                                            std::optional<ChannelBackgrounds> backgrounds);
    // None sends null: the channel shows its main chat's backdrop; the empty text takes it off.
    QCoro::Task<void> setChannelBackdrop(QString chatId, QString channelId,
                                         std::optional<QString> backdropId);

    QCoro::Task<QList<ThreadSummary>> getThreads(QString chatId);
    QCoro::Task<void> reorderThreads(QString chatId, QStringList order);
    QCoro::Task<void> addToThread(QString chatId, QString threadId, QString userId);
    QCoro::Task<void> renameThread(QString chatId, QString threadId, std::optional<QString> name);

    // Only SeatPurchaseException (or a JSON error of a good answer) comes out of these.
    QCoro::Task<SeatOffer> getSeatOffer(QString chatId);
    QCoro::Task<SeatPurchaseResult> purchaseSeats(QString chatId, int expectedCost,
                                                  std::optional<int> seats = std::nullopt);

    QCoro::Task<ChatBatchImageUploadResponse> getChatImageUploadUrls(int count, QString chatId,
                                                                     bool includeThumbnail);
    // The public addresses of the uploaded files, in file order (unguarded).
    QCoro::Task<QStringList> uploadChatBackgrounds(QString chatId, QList<PickedFile> files);
    // Uploads the given files (gaps in `backgrounds` skipped) to pre-signed addresses, then changes
    // the chat once: background images = existing + new, the settings, the new thumbnail. Nothing
    // uploaded: no change. Guarded "Failed to upload images: "; ContentRefusalException passes.
    QCoro::Task<void> uploadChatImages(QList<std::optional<PickedFile>> backgrounds, QString chatId,
                                       QStringList existingBackgroundImages,
                                       std::optional<QJsonObject> settings = std::nullopt,
                                       std::optional<PickedFile> thumbnail = std::nullopt);

    QCoro::Task<GameHistoryPage> getGameHistory(QString chatId, std::optional<qint64> before = std::nullopt);

Q_SIGNALS:
    void usernameUpdates(const zt::UsernameUpdateEvent& event);
    void profilePictureUpdates(const zt::ProfilePictureUpdateEvent& event);

private:
    // The answer of the messages route after its status checks (404 ChatGoneException, others failed).
    QCoro::Task<HttpResponse> getMessagesAnswer(QString chatId, int limit,
                                                std::optional<qint64> afterTimestamp,
                                                std::optional<qint64> beforeTimestamp);
    QString url(const QString& path) const { return baseUrl_ + path; }
    // "/chats/" + the id as one path segment.
    static QString chatPath(const QString& chatId);
    void hear(const QJsonObject& row) const;
    bool lastGames();
    bool lastRichPush();
    ChatFeatures remember(const ChatFeatures& features);
    QCoro::Task<void> uploadFileToS3(QString uploadUrl, PickedFile file);
    QCoro::Task<void> participantAction(QString method, QString chatId, QString userId, QString action,
                                        bool invalidate);

    HttpService& http_;
    ChatParticipantCacheDataSource& participantCache_;
    prefs::Preferences& preferences_;
    async::Clock& clock_;
    QString baseUrl_;
    ChatRowHook chatRowHook_;
    QHash<QString, QList<ChatParticipant>> participantsByChat_;
    std::optional<ChatFeatures> features_;
    qint64 featuresReadAtMs_ = 0;
    std::optional<bool> lastGames_;
    std::optional<bool> lastRichPush_;
};

}  // namespace zt
