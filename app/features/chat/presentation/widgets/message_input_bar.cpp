/*
 * Builds and drives the chat's composer: the input row with its buttons, the slots above it for
 * mentions, speaker and reply, and the space below it for the emoji picker. The constructor first
 * fills missing callbacks from the chat's blocs and then from defaults, builds the widgets, and
 * connects them last. From then on a text change updates the buttons, a change in a watched bloc
 * updates the hint, the mention panel and the speaker button, and the composer cubit brings
 * redrafts and replies. Keys and clicks come in through the field's key handler and an event
 * filter, which also covers the whole application while a panel is open.
 */
#include "features/chat/presentation/widgets/message_input_bar.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "core/ai_consent/ai_features_service.h"
#include "core/services/emoji_service.h"
#include "core/services/feature_discovery_service.h"
#include "core/services/pasteboard_service.h"
#include "core/share_in/share_in_inbox.h"
#include "core/theme/theme_scope.h"
#include "core/utils/bool_notifier.h"
#include "core/utils/keyboard_reconciler.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/new_feature_mark.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "core/widgets/timed_animation.h"
#include "features/character/presentation/bloc/character_bloc.h"
#include "features/character/presentation/bloc/character_info_bloc.h"
#include "features/chat/presentation/bloc/chat_characters_bloc.h"
#include "features/chat/presentation/bloc/messages_bloc.h"
#include "features/chat/presentation/cubit/message_composer_cubit.h"
#include "features/chat/presentation/cubit/typing_indicator_cubit.h"
#include "features/chat/presentation/mentions/mention_picker.h"
#include "features/chat/presentation/mentions/mention_text_field.h"
#include "features/chat/presentation/widgets/composer_clipboard.h"
#include "features/chat/presentation/widgets/composer_keys.h"
#include "features/chat/presentation/widgets/composer_pill.h"
#include "features/chat/presentation/widgets/new_in_chat.h"
#include "features/chat/presentation/widgets/speaker_glow.h"
#include "features/chat/presentation/widgets/speaker_picker.h"
#include "features/chat/video/video_preparer.h"
#include "features/chat/voice/voice_input_devices.h"
#include "features/chat/voice/voice_recorder.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/bloc/bloc_base.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

// The picker's space asks for its height but holds nothing open: a window made shorter than the chat
// column needs squeezes it (the message list, which asks for no height, is gone first), and the next
// room check sizes it, tight when little is left, to the room there is.
class PickerSpaceBox final : public QWidget {
public:
    explicit PickerSpaceBox(QWidget* parent) : QWidget(parent) {}
    // The maximum height doubles as the wanted height: after setPickerSpaceHeight(300) the layout
    // offers 300 pixels if it can, and the zero minimum below lets it give less.
    QSize sizeHint() const override { return {0, maximumHeight()}; }
    QSize minimumSizeHint() const override { return {0, 0}; }
};

// Sets the wanted height and frees the minimum. Both limits are compared first, so a repeated
// height costs no new layout, while a minimum other than 0 is still cleared when the maximum
// already fits.
void MessageInputBarState::setPickerSpaceHeight(int height) {
    if (pickerSpace_->maximumHeight() == height && pickerSpace_->minimumHeight() == 0) {
        return;
    }
    pickerSpace_->setMinimumHeight(0);
    pickerSpace_->setMaximumHeight(height);
    pickerSpace_->updateGeometry();
}

void showComposerContextMenu(MessageInputBarState* composer, MentionTextField* field, const QPoint& globalAt);

namespace {

enum class ComposerIcon { send, mic };

// Draws the icon by hand on a 24 by 24 grid, once for normal and once for double density, so it
// stays sharp on both kinds of screen.
QIcon composerIcon(ComposerIcon kind, const QColor& colour) {
    QIcon icon;
    for (const int scale : {1, 2}) {
        QPixmap pixmap(24 * scale, 24 * scale);
        // With a ratio of 2 the 48 pixel wide pixmap still counts as 24 units wide, so the same
        // coordinates below serve both sizes.
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        if (kind == ComposerIcon::send) {
            QPainterPath plane;
            plane.moveTo(3, 20.5);
            plane.lineTo(21.5, 12);
            plane.lineTo(3, 3.5);
            // From here the outline runs in to (15, 12) and back out to (3, 14), which cuts the
            // fold into the plane's flat left side.
            plane.lineTo(3, 10);
            plane.lineTo(15, 12);
            plane.lineTo(3, 14);
            plane.closeSubpath();
            painter.fillPath(plane, colour);
        } else {
            painter.setPen(QPen(colour, 1.8, Qt::SolidLine, Qt::RoundCap));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(9, 3, 6, 11), 3, 3);
            QPainterPath cup;
            cup.moveTo(6, 11);
            // The control points at y 18 pull the curve down to (11 + 54 + 54 + 11) / 8 = 16.25 at
            // its lowest; with a pen 1.8 wide it meets the stem that starts at 17.
            cup.cubicTo(6, 18, 18, 18, 18, 11);
            painter.drawPath(cup);
            painter.drawLine(QPointF(12, 17), QPointF(12, 21));
        }
        // The painter has to let go of the pixmap before the icon takes it and the pixmap goes out
        // of scope.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// The button's icon in colours of the scheme in effect, now and after each theme change.
void followSchemeIcon(QToolButton* button, std::function<QIcon(const ToolkitTheme&)> icon) {
    followTheme(
        button,
        [button, icon = std::move(icon)](const ZtTokens&) { button->setIcon(icon(*ThemeScope::of(button))); },
        "icon");
}

QToolButton* iconButton(const QString& key, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(key);
    button->setAutoRaise(true);
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(40, 40);
    button->setCursor(Qt::PointingHandCursor);
    // A click on a button must not take the focus from the text field: losing it would close the
    // mention panel and hide the emoji search through onFocusChanged.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// The gesture area around the microphone: a long press or a secondary click opens the microphone
// chooser instead of starting a recording. A press held to the chooser ends without a click.
class MicHold : public QObject {
public:
    // Belongs to the microphone button through the parent given to QObject, so the caller keeps no
    // pointer and the filter goes together with the button.
    MicHold(QToolButton* mic, async::Clock& clock, std::function<void()> choose)
        : QObject(mic), mic_(mic), choose_(std::move(choose)) {
        setObjectName(u"composer-mic-hold"_s);
        timer_ = clock.createTimer([this] {
            // Set before the chooser opens, so the release that follows is recognised as the end
            // of the hold. The button is also raised by hand, since that release never reaches it.
            held_ = true;
            mic_->setDown(false);
            choose_();
        });
        mic->installEventFilter(this);
    }

    // How long the left button must stay down before the chooser opens. A release before that
    // cancels the timer and stays an ordinary click.
    static constexpr qint64 kHoldMs = 500;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != mic_) {
            return false;
        }
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            // Qt delivers the second press of a quick pair as a double click instead of a press;
            // without this case a hold that starts there would not be timed.
            case QEvent::MouseButtonDblClick:
                if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                    held_ = false;
                    timer_->startSingleShot(kHoldMs);
                }
                return false;
            case QEvent::MouseMove:
                // Leaving the button gives up the hold, and coming back with the same press does
                // not start it again. The event still goes on to the button.
                if (timer_->isActive() &&
                    !mic_->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
                    timer_->cancel();
                }
                return false;
            case QEvent::MouseButtonRelease:
                if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) {
                    return false;
                }
                timer_->cancel();
                if (held_) {
                    // The chooser is open: this release is the end of the hold, not a click.
                    held_ = false;
                    mic_->setDown(false);
                    // Swallowing the release keeps the button from emitting clicked, which would
                    // start a voice recording behind the open chooser.
                    return true;
                }
                return false;
            case QEvent::ContextMenu:
                // Stops a hold that may be running, so the chooser cannot open a second time from
                // the timer.
                timer_->cancel();
                choose_();
                return true;
            case QEvent::Hide:
            // refreshButtons hides the microphone once there is something to send and disables it
            // during an upload. A press under way may then get no release, so the timer and the
            // held mark are cleared here.
            case QEvent::EnabledChange:
                timer_->cancel();
                held_ = false;
                return false;
            default:
                return false;
        }
    }

private:
    QToolButton* mic_;
    std::function<void()> choose_;
    std::unique_ptr<async::Timer> timer_;
    // True from the moment the timer fires until the release, the next left press, or the button
    // being hidden or switched on or off.
    bool held_ = false;
};

}  // namespace

// The order of the calls matters. The blocs fill empty callbacks before fillDefaults supplies the
// rest, build needs the completed context, and followComposerState puts the reply preview into a
// slot that build creates.
MessageInputBarState::MessageInputBarState(MessageInputBar view, ComposerContext context, QWidget* parent)
    : QWidget(parent),
      view_(std::move(view)),
      context_(std::move(context)),
      clock_(context_.clock != nullptr ? *context_.clock : async::systemClock()) {
    // Both are required: the controller and the composer cubit are used below without a check,
    // while most other parts of the context may be missing.
    Q_ASSERT(view_.controller != nullptr && context_.composer != nullptr);
    setObjectName(u"message-input-bar"_s);
    readTheChatHolders();
    fillDefaults();
    build();
    followComposerState();
    connect(view_.controller, &MentionTextEditingController::valueChanged, this,
            &MessageInputBarState::onTextChanged);
    // The list holds what the caller gave plus the blocs that readTheChatHolders appended, so it
    // has to be read after that call. Empty entries are allowed and skipped.
    for (bloc::BlocBase* holder : std::as_const(context_.watched)) {
        if (holder != nullptr) {
            connect(holder, &bloc::BlocBase::stateChanged, this, [this] {
                refreshHint();
                refreshMentionPanel();
                refreshSpeakerButton();
            });
        }
    }
    // The shell's reconciler brings the focus back on return; the composer only adds its conditions.
    KeyboardReconciler::setRestoreCondition(field_, [this] { return !pickerOpen_; });
    // Reports the starting value once, because setMayNarrate later reports changes only.
    tellNarration();
    // The hint, the button tips and the speaker's face are read again in each new language; the
    // draft stays.
    followLanguage(
        this,
        [this](const AppLocalizations&) {
            refreshHint();
            refreshButtons();
            refreshSpeakerButton();
        },
        "composer");
    loadFeatureBadges();
    if (context_.discovery != nullptr) {
        connect(context_.discovery, &FeatureDiscoveryService::changed, this, [this] {
            loadFeatureBadges();
            refreshPlusDot();
        });
    }
    askGamesOffered();
    // Files shared into this chat: after the first frame, and whenever the inbox changes.
    const QPointer<MessageInputBarState> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) {
            async::detach(self->takeSharedPictures(), u"[Composer] share-in"_s);
        }
    });
    connect(&ShareInInbox::instance(), &ShareInInbox::changed, this,
            [this] { async::detach(takeSharedPictures(), u"[Composer] share-in"_s); });
}

MessageInputBarState::~MessageInputBarState() {
    closing_ = true;
    // A running video send is cancelled: nothing is sent after the chat closed.
    if (videoProgress_) {
        cancelVideo();
    }
    removeMenu();
    removeEmojiSearchOverlay();
    // The children go after this destructor: nothing of them may call back into the composer.
    field_->removeEventFilter(this);
    disconnect(view_.controller, nullptr, this, nullptr);
    if (backGuard_) {
        qApp->removeEventFilter(this);
    }
}

// Turns the blocs of the context into the callbacks the composer asks. A callback the caller gave
// is kept, with the character lookup wrapped rather than kept as it is. Each callback holds its
// bloc weakly: once the bloc is gone, the speaker is the user and the lists are empty. Each bloc
// also joins the watched list, so its changes refresh the bar.
void MessageInputBarState::readTheChatHolders() {
    if (ChatCharactersBloc* characters = context_.characters) {
        const QPointer<ChatCharactersBloc> holder(characters);
        if (!context_.speaker) {
            context_.speaker = [holder] { return holder ? holder->state().speaker : Speaker::yourself(); };
        }
        if (!context_.chatCharacters) {
            context_.chatCharacters = [holder] {
                return holder ? holder->state().characters : QList<ChatCharacter>();
            };
        }
        if (!context_.tellNarration) {
            context_.tellNarration = [holder](bool mayNarrate) {
                if (holder && !holder->isClosed()) {
                    holder->add(ChatNarrationAllowed{mayNarrate});
                }
            };
        }
        context_.watched.append(characters);
        // The typing cubit learns the speaking character only if there is a characters bloc too,
        // since the speaker is read from that one.
        if (TypingIndicatorCubit* typing = context_.typing) {
            const QPointer<TypingIndicatorCubit> typist(typing);
            composerSpeaker(*characters, this, [typist](const std::optional<QString>& characterId) {
                if (typist) {
                    typist->setSpeakingAs(characterId);
                }
            });
        }
    }
    if (MessagesBloc* messages = context_.messages) {
        const QPointer<MessagesBloc> holder(messages);
        if (!context_.participants) {
            context_.participants = [holder] {
                return holder ? holder->state().participants.values() : QList<ChatParticipant>();
            };
        }
        context_.watched.append(messages);
    }
    if (CharacterInfoBloc* cache = context_.characterCache) {
        const QPointer<CharacterInfoBloc> holder(cache);
        if (!context_.characterOf) {
            context_.characterOf = [holder](const QString& id) -> std::optional<CandidateCharacter> {
                if (!holder || holder->isClosed()) {
                    return std::nullopt;
                }
                // A character not in the cache yet gives no answer now. The cache is watched, so
                // its next state change makes the hint and the speaker button ask again.
                const std::optional<Character> character = holder->getCachedOrLoad(id);
                if (!character) {
                    return std::nullopt;
                }
                return CandidateCharacter{character->name, character->avatarImageId};
            };
        }
        context_.watched.append(cache);
    }
    // Must come after the cache block: it takes the lookup found there, or the caller's own, and
    // puts the user's characters in front of it. For a character of the user the shared cache is
    // then not asked.
    if (CharacterBloc* own = context_.ownCharacters) {
        const QPointer<CharacterBloc> holder(own);
        if (!context_.ownCharacterIds) {
            context_.ownCharacterIds = [holder] {
                QStringList ids;
                if (holder) {
                    for (const Character& c : holder->state().characters) {
                        ids.append(c.id);
                    }
                }
                return ids;
            };
        }
        // The user's own characters answer first; the lookup given (the shared cache) after them.
        CandidateCharacterLookup fallback = std::move(context_.characterOf);
        context_.characterOf = [holder, fallback](const QString& id) -> std::optional<CandidateCharacter> {
            if (holder) {
                for (const Character& c : holder->state().characters) {
                    if (c.id == id) {
                        return CandidateCharacter{c.name, c.avatarImageId};
                    }
                }
            }
            return fallback ? fallback(id) : std::nullopt;
        };
        context_.watched.append(own);
    }
}

// Stacks the parts from top to bottom: mention, speaker and reply slots, the bar, then the
// picker's space. Inside the bar the attachments and the video progress lie above the input row
// and stay hidden until needed, so they take no height at first.
void MessageInputBarState::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    mentionSlot_ = new ComposerSlot(clock_, this);
    mentionSlot_->setObjectName(u"composer-mention-slot"_s);
    speakerSlot_ = new ComposerSlot(clock_, this);
    speakerSlot_->setObjectName(u"composer-speaker-slot"_s);
    replySlot_ = new ComposerSlot(clock_, this);
    replySlot_->setObjectName(u"composer-reply-slot"_s);
    column->addWidget(mentionSlot_);
    column->addWidget(speakerSlot_);
    column->addWidget(replySlot_);

    bar_ = new QWidget(this);
    bar_->setObjectName(u"composer-bar"_s);
    auto* barColumn = new QVBoxLayout(bar_);
    barColumn->setContentsMargins(0, 0, 0, 0);
    barColumn->setSpacing(0);
    previews_ = new QWidget(bar_);
    previews_->setObjectName(u"composer-attachments"_s);
    previews_->hide();
    barColumn->addWidget(previews_);
    progressRow_ = new QWidget(bar_);
    progressRow_->setObjectName(u"video-progress"_s);
    progressRow_->hide();
    barColumn->addWidget(progressRow_);
    barColumn->addWidget(buildInputRow());
    column->addWidget(bar_);

    // The emoji picker's space lies below the bar, the way an on-screen keyboard would.
    pickerSpace_ = new PickerSpaceBox(this);
    pickerSpace_->setObjectName(u"composer-picker-space"_s);
    setPickerSpaceHeight(0);
    pickerSpace_->setAutoFillBackground(false);
    column->addWidget(pickerSpace_);
    spaceAnimation_ = new TimedAnimation(clock_, 1, this);
    connect(spaceAnimation_, &TimedAnimation::valueChanged, this, [this](double t) {
        // Eases out between the two heights, quick at first and slow at the end. From 0 to 300,
        // half the time gives 1 - 0.5 * 0.5 = 0.75 and so 225 pixels.
        const double eased = QEasingCurve(QEasingCurve::OutQuad).valueForProgress(t);
        setPickerSpaceHeight(int(std::lround(spaceFrom_ + (spaceTo_ - spaceFrom_) * eased)));
    });
}

// Hiding the icon sets an empty one and leaves the button visible, so the row does not shift and
// the spinner, a child of the button, can still show in its place.
void MessageInputBarState::showPlusIcon(bool shown) {
    followSchemeIcon(plus_, [shown](const ToolkitTheme& t) {
        return shown ? glyphIcon(Glyph::addCircleOutline, t.scheme.onSurfaceVariant, 24) : QIcon();
    });
}

QWidget* MessageInputBarState::buildInputRow() {
    inputRow_ = new QWidget(bar_);
    inputRow_->setObjectName(u"composer-row"_s);
    auto* row = new QHBoxLayout(inputRow_);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(4);

    // The shared pointer is held for the whole function because `theme` is a reference into it.
    const std::shared_ptr<const ToolkitTheme> themeHeld = ThemeScope::of(this);
    const ToolkitTheme& theme = *themeHeld;
    const AppLocalizations& l10n = AppLocalizations::of(this);

    // The plus button: its icon in a "new" dot, a small spinner in its place while uploading.
    plus_ = iconButton(u"composer-plus"_s, inputRow_);
    showPlusIcon(true);
    followToolTip(plus_, &AppLocalizations::add);
    connect(plus_, &QToolButton::clicked, this, [this] { toggleMenu(); });
    auto* spinner = new ProgressSpinner(20, 2, std::nullopt, plus_);
    spinner->setObjectName(u"composer-plus-progress"_s);
    // Centres the 20 pixel spinner in the 40 pixel button: (40 - 20) / 2 = 10. refreshButtons
    // works the position out again from the real sizes.
    spinner->move(10, 10);
    spinner->hide();
    plusSpinner_ = spinner;
    NewFeatureDot::Options dotOptions;
    dotOptions.semanticLabel = l10n.featureBadgeNew();
    plusDot_ = new NewFeatureDot(false, plus_, dotOptions, inputRow_);
    row->addWidget(plusDot_, 0, Qt::AlignBottom);

    // The speaker button: the face of whoever the user writes as, inside its glow.
    speakerButton_ = iconButton(u"composer-speaker"_s, inputRow_);
    // Larger than the 40 by 40 that iconButton sets. It has to happen before withDmDot, which
    // copies the button's size for its wrapper.
    speakerButton_->setFixedSize(44, 44);
    connect(speakerButton_, &QToolButton::clicked, this, [this] { toggleSpeakerPicker(); });
    auto* speakerBox = new QVBoxLayout(speakerButton_);
    speakerBox->setContentsMargins(0, 0, 0, 0);
    row->addWidget(withDmDot(speakerButton_), 0, Qt::AlignBottom);

    field_ = new MentionTextField(*view_.controller);
    field_->setObjectName(u"composer-field"_s);
    field_->setKeyHandler([this](QKeyEvent* event) { return onComposerKey(event); });
    // Sends the field's focus changes and context menu requests through eventFilter; its keys take
    // the separate handler set above.
    field_->installEventFilter(this);
    connect(field_, &MentionTextField::textEdited, this, [this](const QString& text) {
        if (context_.typing != nullptr) {
            context_.typing->onTextChanged(text);
        }
    });
    // The field and its emoji button share the pill.
    auto* inside = new QWidget;
    auto* insideRow = new QHBoxLayout(inside);
    insideRow->setContentsMargins(0, 0, 0, 0);
    insideRow->setSpacing(4);
    insideRow->addWidget(field_, 1);
    emoji_ = iconButton(u"composer-emoji"_s, inside);
    emoji_->setFixedSize(28, 28);
    emoji_->setIconSize(QSize(22, 22));
    followSchemeIcon(emoji_, [](const ToolkitTheme& t) {
        return glyphIcon(Glyph::emojiEmotionsOutline, t.scheme.onSurfaceVariant, 22);
    });
    connect(emoji_, &QToolButton::clicked, this, [this] { toggleEmojiPicker(); });
    insideRow->addWidget(emoji_, 0, Qt::AlignBottom);
    // A theme without an input fill leaves an invalid colour, and the surface container colour
    // takes over. The follower below makes the same choice again after a theme change.
    const QColor fill = theme.input.fill.isValid() ? theme.input.fill : theme.scheme.surfaceContainerHighest;
    pill_ =
        new ComposerPill(field_, fill, theme.tokensOrFallback().borderRadius(24), inside, clock_, inputRow_);
    ComposerPill* pill = pill_;
    followTheme(
        pill,
        [pill](const ZtTokens&) {
            const std::shared_ptr<const ToolkitTheme> now = ThemeScope::of(pill);
            pill->setColor(now->input.fill.isValid() ? now->input.fill : now->scheme.surfaceContainerHighest);
        },
        "fill");
    pill_->setContentsMargins(14, 10, 10, 10);
    // The stretch gives the pill the width the buttons leave, and the bottom alignment keeps the
    // buttons beside the last line when a longer draft makes the pill taller.
    row->addWidget(pill_, 1, Qt::AlignBottom);

    send_ = iconButton(u"composer-send"_s, inputRow_);
    followSchemeIcon(
        send_, [](const ToolkitTheme& t) { return composerIcon(ComposerIcon::send, t.scheme.primary); });
    connect(send_, &QToolButton::clicked, this, [this] { send(); });
    row->addWidget(send_, 0, Qt::AlignBottom);
    // Send and microphone both stand in the row, and refreshButtons shows one of them at a time.
    mic_ = iconButton(u"composer-mic"_s, inputRow_);
    followSchemeIcon(mic_, [](const ToolkitTheme& t) {
        return composerIcon(ComposerIcon::mic, t.scheme.onSurfaceVariant);
    });
    connect(mic_, &QToolButton::clicked, this,
            [this] { async::detach(startVoiceMessage(), u"[Composer] voice"_s); });
    // No pointer is kept, as the microphone button owns this object. A short click still reaches
    // the recording connected above; a hold or secondary click comes here, where the caller's
    // chooser goes before the built-in one.
    new MicHold(mic_, clock_, [this] {
        if (context_.chooseMicrophone) {
            context_.chooseMicrophone(this);
        } else {
            async::detach(showVoiceInputPicker(this), u"[Composer] microphone"_s);
        }
    });
    row->addWidget(mic_, 0, Qt::AlignBottom);
    return inputRow_;
}

// Applies the cubit's state now and on each later change. The state arrives whole each time, so
// the last redraft and reply are remembered and compared to find out what is new.
void MessageInputBarState::followComposerState() {
    MessageComposerCubit& composer = *context_.composer;
    const auto follow = [this](const MessageComposerState& state) {
        // The pair is compared as a whole, so a redraft with the same text but another first part
        // is applied again, while other state changes do not overwrite what the user has typed
        // since.
        if (state.redraft && state.redraft != lastRedraft_) {
            lastRedraft_ = state.redraft;
            compose(state.redraft->second);
        }
        // Without this, any unrelated change of the state would build the preview anew.
        if (state.replyingTo == lastReply_) {
            return;
        }
        auto* shown = qobject_cast<ReplyPreview*>(replySlot_->child());
        if (state.replyingTo && shown && lastReply_ && lastReply_->messageId == state.replyingTo->messageId) {
            // The same message in a new version: the preview follows it without a new entrance.
            shown->setMessage(*state.replyingTo);
        } else if (state.replyingTo) {
            replySlot_->setChild(new ReplyPreview(
                *state.replyingTo, context_.emojis, [this] { context_.composer->cancelReply(); }, this));
        } else {
            replySlot_->setChild(nullptr);
        }
        // Stored last, because the comparison above needs the previous reply to tell a new version
        // of the same message from a different message.
        lastReply_ = state.replyingTo;
    };
    // Taken over before the first pass, so a redraft already in the state does not replace the
    // draft when the bar is built. A reply already in the state is still shown.
    lastRedraft_ = composer.state().redraft;
    follow(composer.state());
    composer.listen(this, follow);
    if (context_.emojiService) {
        // An emoji of the replied-to text fetched later gets its name and picture in the preview.
        connect(context_.emojiService, &EmojiService::emojiLoadUpdates, this, [this] {
            if (auto* shown = qobject_cast<ReplyPreview*>(replySlot_->child())) {
                shown->refresh();
            }
        });
    }
}

// Passes a changed permission on to the callback; setting the same value again sends nothing.
void MessageInputBarState::setMayNarrate(bool mayNarrate) {
    if (view_.mayNarrate != mayNarrate) {
        view_.mayNarrate = mayNarrate;
        tellNarration();
    }
}

void MessageInputBarState::tellNarration() {
    if (context_.tellNarration) {
        context_.tellNarration(view_.mayNarrate);
    }
}

// Gives the speaker the message goes out as, which can differ from the chosen one: in a direct
// chat the choice is checked against the user's own characters.
Speaker MessageInputBarState::speaker() const {
    const Speaker current = context_.speaker ? context_.speaker() : Speaker::yourself();
    if (view_.isDirect && current.characterId && context_.ownCharacterIds) {
        // An empty list proves nothing, since the characters may not be loaded yet, so the choice
        // then stands. Only a filled list without the character falls back to the user.
        const QStringList own = context_.ownCharacterIds();
        // A remembered character the user has since deleted: the message goes out as the user.
        if (!own.isEmpty() && !own.contains(*current.characterId)) {
            return Speaker::yourself();
        }
    }
    return current;
}

// Picks the first case that fits, so the order counts: a direct chat without a character gets the
// plain hint even before the narrator is looked at. A character whose name is unknown or blank
// ends at the plain hint too, until a watched bloc changes and refreshHint runs again.
QString MessageInputBarState::hintText() const {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    const Speaker current = context_.speaker ? context_.speaker() : Speaker::yourself();
    if (view_.isDirect && !current.characterId) {
        return l10n.typeAMessage();
    }
    if (current.narrator) {
        return l10n.composerHintNarrator();
    }
    if (!current.characterId) {
        return l10n.composerHintOoc();
    }
    if (context_.characterOf) {
        if (const std::optional<CandidateCharacter> character = context_.characterOf(*current.characterId);
            character && !character->name.trimmed().isEmpty()) {
            return l10n.composerHintAs(character->name);
        }
    }
    return l10n.typeAMessage();
}

void MessageInputBarState::refreshHint() {
    field_->setPlaceholderText(hintText());
}

// Returns what belongs in the layout: the button itself in a group chat, or in a direct chat a dot
// widget that holds the button. Without a flag in the context the dot stays off.
QWidget* MessageInputBarState::withDmDot(QWidget* button) {
    if (!view_.isDirect) {
        return button;
    }
    BoolNotifier* flag = context_.dmSpeakAsDot;
    NewFeatureDot::Options options;
    options.semanticLabel = AppLocalizations::of(this).featureBadgeNew();
    // The button keeps its own fixed size inside the dot's stack (its size hint is smaller).
    options.fit = StackFit::expand;
    const QSize size = button->size();
    auto* dotted = new NewFeatureDot(flag != nullptr && flag->value(), button, options);
    dotted->setFixedSize(size);
    if (flag != nullptr) {
        connect(flag, &BoolNotifier::valueChanged, dotted, &NewFeatureDot::setShow);
    }
    return dotted;
}

// The buttons are refreshed after the list is replaced, because an attachment makes an otherwise
// empty draft sendable.
void MessageInputBarState::setAttachments(QList<Attachment> attachments) {
    attachments_ = std::move(attachments);
    rebuildPreviews();
    refreshButtons();
}

void MessageInputBarState::refreshButtons() {
    // Spaces alone do not count: a draft of "  " shows the microphone, while one attachment
    // without text shows the send button.
    const bool sendable = !view_.controller->text().trimmed().isEmpty() || !attachments_.isEmpty();
    send_->setVisible(sendable);
    followToolTip(send_, &AppLocalizations::send);
    mic_->setVisible(!sendable);
    mic_->setEnabled(!uploading_);
    followToolTip(mic_, &AppLocalizations::voiceRecordHoldHint);
    plus_->setEnabled(!uploading_);
    showPlusIcon(!uploading_);
    // Centred from the current sizes on each refresh, so a spinner or button of another size than
    // at the start still lines up.
    plusSpinner_->move((plus_->width() - plusSpinner_->width()) / 2,
                       (plus_->height() - plusSpinner_->height()) / 2);
    plusSpinner_->setVisible(uploading_);
}

// Runs for each change of the controller's value, whether typed or set by compose, so the buttons
// always follow the text.
void MessageInputBarState::onTextChanged() {
    refreshButtons();
    onEmojiTextChanged();
}

// Does nothing when the picker is closed, so the listener hears of real changes only. The flag is
// cleared first, so the space and the listener already work with the closed state.
void MessageInputBarState::closeEmojiPicker() {
    if (!pickerOpen_) {
        return;
    }
    pickerOpen_ = false;
    applyPickerSpace();
    if (view_.onEmojiPickerChanged) {
        view_.onEmojiPickerChanged(false);
    }
}

// Replaces the whole draft, puts the cursor at its end and focuses the field. The picker is closed
// explicitly, because a field that already has the focus gets no focus event that would close it.
void MessageInputBarState::compose(const QString& text) {
    closeEmojiPicker();
    view_.controller->setValue({text, TextSelection::collapsed(int(text.size())), {}});
    field_->setFocus(Qt::OtherFocusReason);
}

void MessageInputBarState::rememberCustomEmoji(const QString& name, const QString& kind, const QString& id) {
    customEmojiCodes_.put(name, kind, id);
}

void MessageInputBarState::showError(const QString& message) {
    showTopErrorSnackBar(this, message);
}

// Handles a key before the field does and returns true if the field must not see it. Paste comes
// first, then an open mention picker, then Enter, so Enter can choose a mention instead of
// sending.
bool MessageInputBarState::onComposerKey(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste)) {
        // Text goes through the field's own paste; a clipboard of only pictures or files attaches them.
        const QPointer<MessageInputBarState> self(this);
        PasteboardService* pasteboard = context_.pasteboard;
        // Shared because the coroutine below outlives this call: it keeps its own copy of the
        // action while the clipboard is being read. Bar and field are held weakly, as either may
        // be gone by then.
        auto action = std::make_shared<ComposerPasteAction>(
            [pasteboard] { return pasteboard->probe(); },
            [self] {
                if (self) {
                    async::detach(self->pasteFromClipboard(), u"[Composer] paste files"_s);
                }
            });
        const QPointer<MentionTextField> target(field_);
        // The lambda captures nothing and takes both values as parameters. A coroutine copies its
        // parameters into its own frame, while captures would go with the temporary lambda at the
        // first suspension.
        async::detach(
            [](std::shared_ptr<ComposerPasteAction> paste,
               QPointer<MentionTextField> field) -> QCoro::Task<> {
                QCoro::Task<> invoked = paste->invoke([field] {
                    if (field) {
                        field->paste();
                    }
                });
                co_await std::move(invoked);
            }(action, target),
            u"[Composer] paste"_s);
        return true;
    }
    const ComposerKey key = ComposerKey::of(*event);
    if (mentionQuery_ && mentionPicker_) {
        // Copied now, because the callback closes the mention and still needs the position where
        // it began.
        const int at = mentionQuery_->at;
        const bool used = mentionPicker_->handleKey(key, [this, at] {
            dismissedMentionAt_ = at;
            closeMention();
        });
        if (used) {
            return true;
        }
    }
    // Passing leaves the key to the field, for instance for ordinary typing; swallowing keeps it
    // from the field without sending anything.
    switch (composerEnter(key, view_.controller->value(), event->modifiers().testFlag(Qt::ShiftModifier))) {
        case ComposerEnter::pass:
            return false;
        case ComposerEnter::send:
            send();
            return true;
        case ComposerEnter::swallow:
            return true;
    }
    return false;
}

// Text input and the emoji picker exclude each other: focusing the field closes the picker. Losing
// the focus closes the mention panel and hides the emoji search, which depend on typing.
void MessageInputBarState::onFocusChanged(bool focused) {
    if (!focused) {
        closeMention();
        hideEmojiSearchOverlay();
        return;
    }
    closeEmojiPicker();
}

// Turns the application-wide filter on while a mention, the speaker panel, the picker or the menu
// is open, and off when none is. It has to be called after each change of these, or the back
// button is handled by a stale answer.
void MessageInputBarState::watchBackNavigation() {
    const bool wanted = mentionQuery_.has_value() || speakerOpen_ || pickerOpen_ || menuEntry_;
    if (wanted == backGuard_) {
        return;
    }
    backGuard_ = wanted;
    if (wanted) {
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
    }
}

// Serves two registrations: on the field for good, and on the application while backGuard_ is set.
// During that time one event of the field can arrive twice, so what is done here has to bear
// repetition. Focus events are acted on but not consumed, so the field still gets them.
bool MessageInputBarState::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        onFocusChanged(event->type() == QEvent::FocusIn);
    }
    if (watched == field_ && event->type() == QEvent::ContextMenu) {
        showComposerContextMenu(this, field_, static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    // While a panel shows, the back button closes it instead of leaving the chat.
    if (backGuard_ && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::BackButton && window() != nullptr &&
        watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == window()) {
        // One press closes one thing, in this order: menu, mention, speaker panel, picker. With
        // the menu and the picker both open, the first press removes the menu and the second
        // closes the picker.
        if (menuEntry_) {
            removeMenu();
        } else if (mentionQuery_) {
            // Noted before closeMention, while the query still holds the position.
            dismissedMentionAt_ = mentionQuery_->at;
            closeMention();
        } else if (speakerOpen_) {
            closeSpeakerPicker();
        } else if (pickerOpen_) {
            toggleEmojiPicker();
        }
        return true;
    }
    // Escape closes the innermost thing the composer has open, its plus menu and then its emoji
    // picker, not the chat under them. Only a key on its way through the menu or through the
    // composer's own line (the picker, the composer, the chat and what holds it) is taken: one meant
    // for a page or dialog above the chat goes on to it.
    if ((menuEntry_ || pickerOpen_) && event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* target = static_cast<QWidget*>(watched);
        // The menu is tested on its own because it need not be a child of the composer.
        const bool inMenu = menuEntry_ && (target == menuEntry_ || menuEntry_->isAncestorOf(target));
        // Accepts the composer, what lies inside it and what contains it. QWidget::isAncestorOf
        // stops at a window's edge, so a field in a separate dialog window is on neither side and
        // keeps its Escape.
        const bool onOwnLine = target == this || isAncestorOf(target) || target->isAncestorOf(this);
        if ((key->key() == Qt::Key_Escape || key->key() == Qt::Key_Back) &&
            key->modifiers() == Qt::NoModifier && (inMenu || onOwnLine)) {
            if (menuEntry_) {
                removeMenu();
            } else {
                toggleEmojiPicker();
            }
            return true;
        }
    }
    // A tap outside the speaker panel and its button closes the panel without moving the focus.
    if (speakerOpen_ && event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        auto* target = static_cast<QWidget*>(watched);
        QWidget* panel = speakerPanel();
        // The speaker button counts as inside: its own click toggles the panel, so closing it here
        // on the press would make the click open it again. The panel may be missing, hence the
        // null test.
        const bool inside = target == speakerButton_ || speakerButton_->isAncestorOf(target) ||
                            (panel != nullptr && (panel == target || panel->isAncestorOf(target)));
        if (!inside && target->window() == window()) {
            // Closes the panel but does not consume the press, so the widget under the pointer
            // still reacts to it. The back button watch is updated last, once the flag is down.
            speakerOpen_ = false;
            speakerSlot_->setChild(nullptr);
            refreshSpeakerButton();
            watchBackNavigation();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The mention panel and the emoji search are positioned by these calls, so each new size of the
// bar has to repeat them.
void MessageInputBarState::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeMentionPanel();
    placeEmojiSearchOverlay();
}

// Paints the surface behind the bar and the picker's space; the slots above the bar get no
// background here.
void MessageInputBarState::paintEvent(QPaintEvent*) {
    const ColorScheme scheme = ThemeScope::of(this)->scheme;
    QPainter painter(this);
    const QRect barBox = bar_->geometry();
    painter.fillRect(barBox, scheme.surface);
    QColor shadow = scheme.shadow.isValid() ? scheme.shadow : QColor(Qt::black);
    shadow.setAlphaF(0.06f);
    // One row of pixels directly above the bar, at 6 % opacity, serves as its shadow. A theme
    // without a valid shadow colour gets black.
    painter.fillRect(QRect(barBox.left(), barBox.top() - 1, barBox.width(), 1), shadow);
    // The picker space stands on the surface colour.
    painter.fillRect(pickerSpace_->geometry(), scheme.surface);
}

// Fills what neither the caller nor the blocs provided, so a caller can replace each of these
// services by setting it beforehand. The factories run when they are called, not while the bar is
// being built.
void MessageInputBarState::fillDefaults() {
    if (context_.discovery == nullptr) {
        context_.discovery = NewInChat::discovery();
    }
    if (!context_.aiFeaturesOn) {
        context_.aiFeaturesOn = [] { return aiFeaturesOn(); };
    }
    if (!context_.videoPreparer) {
        context_.videoPreparer = [] {
            return std::make_unique<VideoPreparer>(createVideoBackend(), 52428800, std::chrono::seconds(120),
                                                   isHevcVideo, currentVideoHost());
        };
    }
    if (!context_.voiceRecorder) {
        context_.voiceRecorder = [] { return createVoiceRecorder()(); };
    }
    if (!context_.reducedMotion) {
        context_.reducedMotion = [] { return composerAnimationsDisabled(); };
    }
    if (context_.pasteboard == nullptr) {
        // The context holds a plain pointer, so a pasteboard created here is owned by the bar
        // itself; one given by the caller stays the caller's.
        ownPasteboard_ = std::make_unique<PasteboardService>();
        context_.pasteboard = ownPasteboard_.get();
    }
}

// Created at the first use and then kept. It relies on fillDefaults having run, since the
// pasteboard pointer is followed without a check.
ComposerClipboard& MessageInputBarState::clipboard() {
    if (!clipboard_) {
        clipboard_ = std::make_unique<ComposerClipboard>(*context_.pasteboard);
    }
    return *clipboard_;
}

}  // namespace zt
