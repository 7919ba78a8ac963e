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

#include "features/chat/domain/attachment.h"
#include "features/chat/domain/chat_character.h"
#include "features/chat/domain/chat_participant.h"
#include "features/chat/domain/message.h"
#include "features/chat/domain/speaker.h"
#include "features/chat/presentation/mentions/mention_candidates.h"
#include "features/chat/presentation/mentions/mention_picker.h"
#include "features/chat/presentation/mentions/mention_text_controller.h"
#include "features/chat/presentation/widgets/custom_emoji_codes.h"
#include "features/chat/presentation/widgets/reply_preview.h"

class QToolButton;

namespace zt::async {
class Clock;
}

namespace zt::bloc {
class BlocBase;
}

namespace zt {

class BoolNotifier;
class CharacterBloc;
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
    MentionPicker* mentionPicker() const { return mentionPicker_; }
    QWidget* mentionPanel() const;
    QWidget* replyPreview() const;
    const std::optional<MentionQuery>& mentionQuery() const { return mentionQuery_; }
    const std::optional<int>& dismissedMentionAt() const { return dismissedMentionAt_; }
    const QList<Attachment>& attachments() const { return attachments_; }
    bool speakerOpen() const { return speakerOpen_; }
    bool pickerOpen() const { return pickerOpen_; }

    // The speaker button as the input row shows it: in a direct chat inside a "new" dot that follows
    // the screen's discovery flag, elsewhere the button itself.
    QWidget* withDmDot(QWidget* button);

    // The pending attachments (the attachments part adds them).
    void setAttachments(QList<Attachment> attachments);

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

    // The send path and commands (message_input_bar_send.cpp).
    QCoro::Task<> rollDice(bool clearText, std::optional<QString> label, QString notation, QString themeId);
    QCoro::Task<> sendDiceRoll(QString args);
    QCoro::Task<> flipCoin(bool clearText, std::optional<QString> label, QString source);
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

    MessageInputBar view_;
    ComposerContext context_;
    async::Clock& clock_;

    // ---- The fields every composer part shares ----
    QList<Attachment> attachments_;  // pending, sent with the next text (attachments part)
    bool uploading_ = false;         // an upload or video send runs (attachments part)
    // Video send: progress, preparer, upload client, cancelled (video part).
    std::optional<double> videoProgress_;
    bool videoCancelled_ = false;
    // Voice: the recorder shown instead of the input row, starting, the input row's height (voice part).
    QPointer<QObject> recorder_;
    bool startingVoice_ = false;
    std::optional<int> rowHeight_;
    // Emoji picker: open, geometry and its focus scope (emoji part).
    bool pickerOpen_ = false;
    int openInset_ = 0;
    bool pickerSearchFocused_ = false;
    bool roomCheckScheduled_ = false;
    int lastSpace_ = 0;
    bool pickerTight_ = false;
    int pickerHeight_ = 400;
    QPointer<QWidget> pickerFocus_;
    QPointer<QWidget> pickerSpace_;
    bool speakerOpen_ = false;  // the speaker panel (speaker part)
    // Attach menu overlay and plus button (plus menu part).
    QPointer<QWidget> menuEntry_;
    QPointer<QToolButton> plus_;
    // Inline emoji search (emoji part).
    QPointer<QWidget> emojiSearchEntry_;
    std::optional<QString> emojiQuery_;
    int emojiQueryStart_ = -1;
    std::optional<MentionQuery> mentionQuery_;  // the mention panel is open while set
    std::optional<int> dismissedMentionAt_;     // "@" offset whose panel was dismissed
    QPointer<MentionPicker> mentionPicker_;
    CustomEmojiCodes customEmojiCodes_;    // never cleared
    std::optional<bool> refocusOnResume_;  // the keyboard reconciler keeps it on this desktop
    bool diceMenuNew_ = false, dicePlusLead_ = false, pictureMenuNew_ = false;  // plus menu dots

    // ---- Views ----
    ComposerSlot* mentionSlot_ = nullptr;
    ComposerSlot* speakerSlot_ = nullptr;
    ComposerSlot* replySlot_ = nullptr;
    QWidget* bar_ = nullptr;
    QWidget* inputRow_ = nullptr;
    MentionTextField* field_ = nullptr;
    ComposerPill* pill_ = nullptr;
    QToolButton* send_ = nullptr;
    QToolButton* mic_ = nullptr;
    std::optional<std::pair<int, QString>> lastRedraft_;
    std::optional<QString> lastReplyId_;
    bool backGuard_ = false;
};

}  // namespace zt
