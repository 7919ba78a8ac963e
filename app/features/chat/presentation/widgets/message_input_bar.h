#pragma once
// The composer bar at the bottom of an open chat: the text field in its pill with the send or
// microphone button, and above the input row the slots of the message being written (mention panel,
// speaker panel, reply preview).
//
//     MessageInputBar view{.controller = &mentionController, .chatId = chatId, .onSend = [&] { toNewest();
//     }}; auto* bar = new MessageInputBarState(view, ComposerContext::over(composer, typing, ...), screen);
//
// Sending (the send button, or Enter): roll and flip commands go to the service as socket commands
// (the service rolls and flips), anything else through MessageComposerCubit::send with the pending
// attachments, the current speaker and the standing mentions, after the custom emojis chosen by name
// were rewritten to their codes. The text and the attachments are cleared together and `onSend` is
// called once per successful send, roll or flip. Commands that cannot be sent leave the text in place
// and say why in a top error notice.
//
// The view's fields are the chat screen's; the state's fields are shared by every composer part
// (mentions here, and the emoji picker, attachments, paste, voice and video, plus menu and speaker
// panel of the composer's second part), so each part adds its slot without reshaping the class.
// UI thread only.

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/services/gif_service.h"
#include "core/utils/picked_file.h"
#include "features/auth/domain/user.h"
#include "features/character/domain/character.h"
#include "features/chat/domain/attachment.h"
#include "features/chat/domain/chat_character.h"
#include "features/chat/domain/chat_participant.h"
#include "features/chat/domain/chat_records.h"
#include "features/chat/domain/message.h"
#include "features/chat/domain/speaker.h"
#include "features/chat/presentation/mentions/mention_candidates.h"
#include "features/chat/presentation/mentions/mention_picker.h"
#include "features/chat/presentation/mentions/mention_text_controller.h"
#include "features/chat/presentation/widgets/composer_picker_space.h"
#include "features/chat/presentation/widgets/custom_emoji_codes.h"
#include "features/chat/presentation/widgets/reply_preview.h"
#include "features/dice/domain/entities/dice_roll.h"
#include "features/emojis/domain/custom_emoji.h"

class QNetworkAccessManager;
class QToolButton;

namespace zt::async {
class Clock;
}

namespace zt::bloc {
class BlocBase;
}

namespace zt {

class AppLocalizations;
class BoolNotifier;
class CharacterBloc;
class ChatService;
class ComposerClipboard;
class EmojiService;
class FeatureDiscoveryService;
class GamesOffered;
class MediaService;
class PasteboardService;
class SpeakerGlow;
class TimedAnimation;
class VideoPreparer;
class VoiceRecorder;
struct PastedFile;
struct VoiceClip;
class CharacterInfoBloc;
class ChatCharactersBloc;
class ComposerPill;
class ComposerSlot;
class MentionTextField;
class MessageComposerCubit;
class MessagesBloc;
class TypingIndicatorCubit;
class WebSocketService;

// The chat screen's side: what it hands the composer, in this order.
struct MessageInputBar {
    MentionTextEditingController* controller = nullptr;  // owned by the screen
    std::function<void()> onAddCharacters;
    QString chatId;
    std::function<void(bool open)> onEmojiPickerChanged;
    std::function<void()> onSend;  // after every successful send, roll or flip
    bool isDirect = false;
    bool mayNarrate = false;
    std::function<void(const Message&)> onJumpToMessage;
    BoolNotifier* pickerSearchUp = nullptr;  // owned by the screen
};

// The roll and flip commands of the realtime socket; false when they could not be sent.
struct ComposerCommands {
    std::function<QCoro::Task<bool>(std::optional<QString> characterId, QString chatId,
                                    std::optional<QString> label, std::optional<QString> messageType,
                                    QString notation, QString themeId)>
        rollDice;
    std::function<QCoro::Task<bool>(std::optional<QString> characterId, QString chatId,
                                    std::optional<QString> label, std::optional<QString> messageType,
                                    QString source)>
        flipCoin;

    static ComposerCommands over(WebSocketService& socket);
};

// The service calls of uploads and notes for AI characters (ComposerServices::over a chat service).
struct ComposerServices {
    using Progress = std::function<void(double)>;
    // An upload slot for a file of this size and type; AttachmentRejectedException on a 400.
    std::function<QCoro::Task<ChatImageUploadInfo>(QString chatId, qint64 size, QString mimeType)> uploadSlot;
    // One PUT of the whole file to a slot.
    std::function<QCoro::Task<void>(QString url, PickedFile file, QString mimeType)> transfer;
    // A streamed PUT through `client` with progress (a closed client aborts it).
    std::function<QCoro::Task<void>(QString url, PickedFile file, QString mimeType,
                                    QNetworkAccessManager* client, qint64 length, Progress onProgress)>
        transferStreamed;
    // The chat's participants fetched anew, bypassing every cache.
    std::function<QCoro::Task<QList<ChatParticipant>>(QString chatId)> freshParticipants;
    // The participants already held for the chat, if any.
    std::function<std::optional<QList<ChatParticipant>>(QString chatId)> cachedParticipants;
    // Saves the user's notes for AI characters (none clears them).
    std::function<QCoro::Task<void>(QString chatId, std::optional<QString> notes)> saveAiContext;

    // Over the chat service, with the file transfers of FileUtils.
    static ComposerServices over(ChatService& chats);
};

// What the emoji picker panel is handed; its choices come back through the callbacks.
struct EmojiPickerHooks {
    std::function<void(const QString& emoji)> onEmojiSelected;
    std::function<void(const CustomEmoji& emoji)> onCustomEmojiSelected;
    std::function<void(const GifResult& gif)> onGifSelected;  // none: no GIF tab
    std::function<void(const CustomEmoji& emoji)> onStickerSelected;
    QString chatId;
    int height = 0;
    bool tight = false;
    bool searchHasKeyboard = false;
};

// The state holders and services the composer reads, given by the chat screen. With the chat's
// holders given, the readers below that are left unset read them: the speaker, the chat's
// characters and the narration permission from `characters`, the participants from `messages`, the
// user's own characters from `ownCharacters`; each given holder is watched.
struct ComposerContext {
    MessageComposerCubit* composer = nullptr;
    TypingIndicatorCubit* typing = nullptr;
    ChatCharactersBloc* characters = nullptr;
    MessagesBloc* messages = nullptr;
    CharacterBloc* ownCharacters = nullptr;
    CharacterInfoBloc* characterCache = nullptr;  // the shared by-id character cache
    ComposerCommands commands;
    // Who speaks now (the chat characters holder's speaker); the user themself when unset.
    std::function<Speaker()> speaker;
    // The characters of the chat (the chat characters holder's list).
    std::function<QList<ChatCharacter>()> chatCharacters;
    // The ids of the signed-in user's own characters.
    std::function<QStringList()> ownCharacterIds;
    // The chat's participants (the messages holder's).
    std::function<QList<ChatParticipant>()> participants;
    std::optional<QString> myUserId;
    CandidateCharacterLookup characterOf;
    // Holders whose changes refresh the open mention panel and the hint.
    QList<bloc::BlocBase*> watched;
    // Tells the chat characters holder whether the user may narrate.
    std::function<void(bool mayNarrate)> tellNarration;
    ReplyEmojiLookup emojis;
    // Whether the direct-chat speaker button still wears its "new" dot (the screen's discovery flag).
    BoolNotifier* dmSpeakAsDot = nullptr;
    async::Clock* clock = nullptr;  // default: the system clock

    // ---- Uploads, pickers, voice and video ----
    ComposerServices services;
    // The system file dialog for one file (media: pictures and videos only); none when dismissed.
    std::function<QCoro::Task<std::optional<PickedFile>>(QWidget* context, bool media)> pickFile;
    // A picture made by AI for the chat, ready to send (the picture sheet); none when dismissed.
    std::function<QCoro::Task<std::optional<Attachment>>(QWidget* context, QString chatId)> createPicture;
    // A preparer per video send (default: the platform's backend and limits).
    std::function<std::unique_ptr<VideoPreparer>()> videoPreparer;
    // A recorder per voice message (default: the platform's).
    std::function<std::unique_ptr<VoiceRecorder>()> voiceRecorder;
    // Stops whatever voice clip or video plays before a recording starts.
    std::function<QCoro::Task<void>()> stopPlayback;
    // Opens the microphone chooser; held or right-clicked on the microphone (default: the
    // voice input dialog).
    std::function<void(QWidget* context)> chooseMicrophone;
    PasteboardService* pasteboard = nullptr;  // default: the composer's own

    // ---- Plus menu, speaker and emoji ----
    std::function<bool()> aiFeaturesOn;  // default: aiFeaturesOn()
    FeatureDiscoveryService* discovery = nullptr;
    GamesOffered* gamesOffered = nullptr;  // none: games count as offered
    std::function<void(QWidget* context, QString chatId, std::function<void(const Message&)> onJump)>
        showGamesSheet;
    // The dice tray with its initial text (default: the dice seam's tray).
    std::function<QCoro::Task<std::optional<DiceRollIntent>>(QWidget* context, QString chatId,
                                                             std::optional<QString> initialText)>
        diceTray;
    // The signed-in account (the face of the user speaking as themself).
    std::function<std::optional<User>()> account;
    MediaService* media = nullptr;  // character faces
    // The full-page character editor; the character created, if any (direct chats).
    std::function<QCoro::Task<std::optional<Character>>(QWidget* context)> createCharacter;
    // The character's profile card (a long press on a speaker row).
    std::function<void(QWidget* context, const Character& character)> showCharacterCard;
    // The picker panel for the space below the bar; a stand-in until the emoji picker is wired.
    std::function<QWidget*(const EmojiPickerHooks& hooks, QWidget* parent)> emojiPickerPanel;
    // The inline search list of the user's custom emojis for a query; a stand-in over `emojis` without it.
    std::function<QWidget*(const QString& query, std::function<void(const CustomEmoji&)> onSelect,
                           QWidget* parent)>
        emojiSearchOverlay;
    EmojiService* emojiService = nullptr;
    // Whether the platform asks for reduced motion (the speaker picker's hold, the glow).
    std::function<bool()> reducedMotion;
};

class MessageInputBarState : public QWidget {
    Q_OBJECT
public:
    MessageInputBarState(MessageInputBar view, ComposerContext context, QWidget* parent = nullptr);
    ~MessageInputBarState() override;

    const MessageInputBar& view() const { return view_; }
    // The screen rebuilt the view with another narration permission.
    void setMayNarrate(bool mayNarrate);

    // Closes the emoji picker (the chat screen's call).
    void closeEmojiPicker();
    // Refills the input with a redraft: the emoji picker closes, the caret goes to the end, the field
    // takes the focus.
    void compose(const QString& text);
    // Sends what the composer holds (the send button and Enter).
    void send();
    // The user chose a custom emoji by name (the emoji pickers): its ":name:" is rewritten on send.
    void rememberCustomEmoji(const QString& name, const QString& kind, const QString& id);

    // The hint of the empty field.
    QString hintText() const;
    // The speaker a send, roll or flip goes out as.
    Speaker speaker() const;

    MentionTextField* field() const { return field_; }
    ComposerPill* pill() const { return pill_; }
    QToolButton* sendButton() const { return send_; }
    QToolButton* micButton() const { return mic_; }
    QToolButton* plusButton() const { return plus_; }
    QToolButton* emojiButton() const { return emoji_; }
    QToolButton* speakerButton() const { return speakerButton_; }
    SpeakerGlow* speakerGlow() const { return glow_; }
    MentionPicker* mentionPicker() const { return mentionPicker_; }
    QWidget* mentionPanel() const;
    QWidget* replyPreview() const;
    QWidget* speakerPanel() const;
    const std::optional<MentionQuery>& mentionQuery() const { return mentionQuery_; }
    const std::optional<int>& dismissedMentionAt() const { return dismissedMentionAt_; }
    const QList<Attachment>& attachments() const { return attachments_; }
    bool speakerOpen() const { return speakerOpen_; }
    bool pickerOpen() const { return pickerOpen_; }
    bool uploading() const { return uploading_; }

    // The speaker button as the input row shows it: in a direct chat inside a "new" dot that follows
    // the screen's discovery flag, elsewhere the button itself.
    QWidget* withDmDot(QWidget* button);

    // The pending attachments (the attachments part adds them).
    void setAttachments(QList<Attachment> attachments);

    // ---- Uploads (message_input_bar_uploads.cpp) ----
    // Checks, asks for a slot, transfers the file; none when refused or failed (the user was told).
    QCoro::Task<std::optional<Attachment>> uploadAttachment(
        PickedFile file, std::optional<QString> name, QString mimeType, AttachmentType type,
        std::optional<qint64> durationMs = std::nullopt, std::optional<QList<int>> waveform = std::nullopt);
    // Uploads onto the pending list.
    QCoro::Task<> uploadFile(PickedFile file, QString mimeType, AttachmentType type,
                             std::optional<QString> fileName = std::nullopt);
    void removeAttachment(const Attachment& attachment);
    // Sends one message carrying only this attachment; the text and the pending list stay.
    void sendWithAttachment(const Attachment& attachment);
    QWidget* attachmentPreviews() const { return previews_; }
    // The "File" entry, the photo library and the AI picture.
    QCoro::Task<> pickFile();
    QCoro::Task<> pickFromLibrary();
    QCoro::Task<> createPicture();

    // ---- Video and voice (message_input_bar_media.cpp) ----
    QCoro::Task<> sendPickedVideo(PickedFile file);
    void cancelVideo();
    // (compressing, fraction) while a video send runs.
    const std::optional<std::pair<bool, double>>& videoProgress() const { return videoProgress_; }
    QWidget* videoProgressRow() const { return progressRow_; }
    QCoro::Task<> startVoiceMessage();
    QCoro::Task<bool> sendVoiceMessage(VoiceClip clip);
    QWidget* voiceBar() const { return voiceBar_; }

    // ---- Paste and share-in (message_input_bar_paste.cpp) ----
    QCoro::Task<> pasteFromClipboard();
    QCoro::Task<> attachPastedFile(PastedFile file);
    QCoro::Task<> takeSharedPictures();
    ComposerClipboard& clipboard();

    // ---- Plus menu and notes for AI characters (message_input_bar_menu.cpp) ----
    void toggleMenu();
    QWidget* plusMenu() const { return menuEntry_; }
    bool hasAiCharacters() const;
    QCoro::Task<> showAiContextDialog();
    QCoro::Task<> openDiceTrayFromMenu();
    QCoro::Task<> flipFromMenu();
    // The plus button wears its dot.
    bool plusDotted() const;

    // ---- Speaker (message_input_bar_speaker.cpp) ----
    void toggleSpeakerPicker();
    void closeSpeakerPicker();

    // ---- Emoji picker space and inline search (message_input_bar_picker.cpp) ----
    void toggleEmojiPicker();
    QWidget* pickerSpace() const { return pickerSpace_; }
    QWidget* pickerPanel() const { return pickerPanel_; }
    bool pickerTight() const { return pickerTight_; }
    int pickerHeight() const { return pickerHeight_; }
    // The room the picker space could have (+infinity while it cannot be known).
    double pickerRoom(bool withKeyboard) const;
    PickerMeasure measurePickerSpace() const;
    void onEmojiSelected(const QString& emoji);
    void onCustomEmojiSelected(const CustomEmoji& emoji);
    void onStickerSelected(const CustomEmoji& emoji);
    void onGifSelected(const GifResult& gif);
    void insertTextAtCursor(const QString& text);
    const std::optional<QString>& emojiQuery() const { return emojiQuery_; }
    QWidget* emojiSearchOverlay() const { return emojiSearchEntry_; }
    void onEmojiSearchSelect(const CustomEmoji& emoji);

Q_SIGNALS:
    // A send, roll or flip went out.
    void sent();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Layout and lifecycle (message_input_bar.cpp).
    void build();
    QWidget* buildInputRow();
    // The plus button's icon (none while an upload shows its spinner), in the theme's colours.
    void showPlusIcon(bool shown);
    void onTextChanged();
    void refreshButtons();
    void refreshHint();
    void onFocusChanged(bool focused);
    bool onComposerKey(QKeyEvent* event);
    void showError(const QString& message);
    void tellNarration();
    void followComposerState();
    void watchBackNavigation();
    void readTheChatHolders();
    void fillDefaults();

    // The send path and commands (message_input_bar_send.cpp).
    QCoro::Task<> rollDice(bool clearText, std::optional<QString> label, QString notation, QString themeId);
    QCoro::Task<> sendDiceRoll(QString args);
    QCoro::Task<> flipCoin(bool clearText, std::optional<QString> label, QString source);
    // After a roll or flip command: `offline` when it did not go out, else the text is cleared (when
    // `clear`), typing stops and the send is told.
    void commandSent(bool wentOut, bool clear, QString (AppLocalizations::*offline)() const);
    void clearText();
    QList<Mention> mentionsToSend() const;

    // Mentions (message_input_bar_mentions.cpp).
    bool followMention();
    MentionCandidates mentionCandidates(const QString& query) const;
    QWidget* buildMentionPanel(const MentionQuery& query);
    void refreshMentionPanel();
    void pickMention(const Mention& mention);
    void closeMention();
    MentionTextEditingController* mentions() const;
    int mentionPanelMaxHeight() const;
    void placeMentionPanel();

    // Uploads.
    void setUploading(bool uploading);
    void rebuildPreviews();
    QCoro::Task<> beforeSystemPicker();
    // After beforeSystemPicker, one file of the picker (a picture or video when `media`); none when
    // nothing was picked. Throws what the picker throws.
    QCoro::Task<std::optional<PickedFile>> askForFile(bool media);
    // Media.
    void refreshProgressRow();
    QCoro::Task<ChatImageUploadInfo> uploadVideoPart(PickedFile file, QString mimeType, qint64 size,
                                                     ComposerServices::Progress onProgress);
    QCoro::Task<> startVoiceRecorder();
    void showVoiceBar(std::unique_ptr<VoiceRecorder> recorder);
    void closeVoiceBar();
    // Plus menu.
    void showMenu();
    void removeMenu();
    int menuMaxWidth() const;
    QWidget* buildGlassMenu();
    void loadFeatureBadges();
    void askGamesOffered();
    void refreshPlusDot();
    // Speaker.
    void refreshSpeakerButton();
    QWidget* buildSpeakerPanel();
    QCoro::Task<> newCharacter();
    bool reducedMotion() const;
    // Emoji picker.
    void applyPickerSpace();
    // The space's asked height (it may be squeezed below it until the room is checked again).
    void setPickerSpaceHeight(int height);
    void scheduleRoomCheck();
    void buildPickerPanel();
    void onEmojiTextChanged();
    void showEmojiSearchOverlayWithQuery(const QString& query);
    void hideEmojiSearchOverlay();
    void removeEmojiSearchOverlay();
    void placeEmojiSearchOverlay();
    void tellPickerSearchUp();

    MessageInputBar view_;
    ComposerContext context_;
    async::Clock& clock_;

    // ---- The fields every composer part shares ----
    QList<Attachment> attachments_;  // pending, sent with the next text (attachments part)
    bool uploading_ = false;         // an upload or video send runs (attachments part)
    // Video send: progress, preparer, upload client, cancelled (video part).
    std::optional<std::pair<bool, double>> videoProgress_;
    std::shared_ptr<VideoPreparer> videoPreparer_;
    QPointer<QNetworkAccessManager> uploadClient_;
    bool videoCancelled_ = false;
    // Set first thing in the destructor: a send resumed by the cancel there (which may complete the
    // compression at once) must not touch a composer whose QPointer is still set but that is going away.
    bool closing_ = false;
    // Voice: the recorder shown instead of the input row, starting, the input row's height (voice part).
    bool recording_ = false;
    bool startingVoice_ = false;
    std::optional<int> rowHeight_;
    // Emoji picker: open, geometry and its focus scope (emoji part).
    bool pickerOpen_ = false;
    double openInset_ = 0;
    bool pickerSearchFocused_ = false;
    bool roomCheckScheduled_ = false;
    double lastSpace_ = 0;
    bool pickerTight_ = false;
    int pickerHeight_ = 400;
    QPointer<QWidget> pickerFocus_;
    QPointer<QWidget> pickerSpace_;
    QPointer<QWidget> pickerPanel_;
    TimedAnimation* spaceAnimation_ = nullptr;
    double spaceFrom_ = 0;
    double spaceTo_ = 0;
    bool speakerOpen_ = false;  // the speaker panel (speaker part)
    // Attach menu overlay and plus button (plus menu part).
    QPointer<QWidget> menuEntry_;
    QToolButton* plus_ = nullptr;
    // Inline emoji search (emoji part).
    QPointer<QWidget> emojiSearchEntry_;
    std::optional<QString> emojiQuery_;
    int emojiQueryStart_ = -1;
    std::optional<MentionQuery> mentionQuery_;  // the mention panel is open while set
    std::optional<int> dismissedMentionAt_;     // "@" offset whose panel was dismissed
    QPointer<MentionPicker> mentionPicker_;
    CustomEmojiCodes customEmojiCodes_;    // never cleared
    std::optional<bool> refocusOnResume_;  // the keyboard reconciler keeps it on this desktop
    // Plus menu marks, read from the discovery service.
    bool diceMenuNew_ = false, dicePlusLead_ = false, pictureMenuNew_ = false;
    bool diceTrayNew_ = false, diceRowLead_ = false, pictureRowNew_ = false;
    // Paste: the composer's own pasteboard and the clipboard notifier made on first use.
    std::unique_ptr<PasteboardService> ownPasteboard_;
    std::unique_ptr<ComposerClipboard> clipboard_;

    // ---- Views ----
    ComposerSlot* mentionSlot_ = nullptr;
    ComposerSlot* speakerSlot_ = nullptr;
    ComposerSlot* replySlot_ = nullptr;
    QWidget* bar_ = nullptr;
    QWidget* previews_ = nullptr;
    QWidget* progressRow_ = nullptr;
    QWidget* inputRow_ = nullptr;
    QPointer<QWidget> voiceBar_;
    MentionTextField* field_ = nullptr;
    ComposerPill* pill_ = nullptr;
    QToolButton* send_ = nullptr;
    QToolButton* mic_ = nullptr;
    QToolButton* emoji_ = nullptr;
    QToolButton* speakerButton_ = nullptr;
    SpeakerGlow* glow_ = nullptr;
    QWidget* speakerFace_ = nullptr;
    QWidget* plusDot_ = nullptr;
    QWidget* plusSpinner_ = nullptr;
    std::optional<std::pair<int, QString>> lastRedraft_;
    std::optional<Message> lastReply_;
    bool backGuard_ = false;
};

}  // namespace zt
