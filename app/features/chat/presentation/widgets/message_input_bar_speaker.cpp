// The composer's side of choosing who speaks: the speaker button (the face inside its glow), the
// panel above the input row hosting the speaker picker, and creating a character from a direct chat.

#include <QLayout>
#include <QPointer>
#include <QToolButton>

#include "core/images/instant_image.h"
#include "core/widgets/dressed_views.h"
#include "features/character/presentation/bloc/character_bloc.h"
#include "features/character/presentation/bloc/character_info_bloc.h"
#include "features/character/presentation/widgets/character_avatar.h"
#include "features/chat/presentation/bloc/chat_characters_bloc.h"
#include "features/chat/presentation/bloc/messages_bloc.h"
#include "features/chat/presentation/mentions/mention_text_field.h"
#include "features/chat/presentation/widgets/composer_pill.h"
#include "features/chat/presentation/widgets/message_input_bar.h"
#include "features/chat/presentation/widgets/new_in_chat.h"
#include "features/chat/presentation/widgets/speaker_glow.h"
#include "features/chat/presentation/widgets/speaker_panel.h"
#include "features/chat/presentation/widgets/speaker_picker.h"
#include "l10n/app_localizations.h"
#include "libs/async/detach.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

// Lets the writer change who speaks in the composer and keeps the button showing the current
// speaker. The open flag, the slot's child, the button's face and the back handling must agree, so
// each way of opening or closing the panel updates all four in that order. The panel is made anew
// at each opening from callbacks over the composer's context. A choice leaves as a
// ChatSpeakerChanged event to the chat's characters bloc, and the button later reads the speaker
// back through the context rather than from the picker.
bool MessageInputBarState::reducedMotion() const {
    return context_.reducedMotion && context_.reducedMotion();
}

// The search runs among the descendants of the slot's child, not the child itself, so the result
// is null both with an empty slot and when nothing below carries that name.
QWidget* MessageInputBarState::speakerPanel() const {
    QWidget* child = speakerSlot_->child();
    return child != nullptr ? child->findChild<QWidget*>(u"speaker-panel"_s) : nullptr;
}

// Brings tooltip, face, open mark and glow in line with the current speaker. It can be called at
// any time: without a button it does nothing, and an unchanged face is kept.
void MessageInputBarState::refreshSpeakerButton() {
    if (speakerButton_ == nullptr) {
        return;
    }
    const AppLocalizations& l10n = AppLocalizations::of(this);
    const Speaker current = context_.speaker ? context_.speaker() : Speaker::yourself();
    std::optional<QString> name;
    std::optional<QString> picture;
    // A character the lookup doesn't know yet leaves name and picture empty. Once the lookup
    // answers, the key goes from "character|ch-1||" to "character|ch-1|Oracle|", and that
    // difference brings the new face.
    if (current.characterId && context_.characterOf) {
        if (const std::optional<CandidateCharacter> c = context_.characterOf(*current.characterId)) {
            name = c->name;
            picture = c->avatarImageId;
        }
    }
    speakerButton_->setToolTip(speakingAsLabel(l10n, current, name));
    // The face is made again only when what it shows changed.
    const QString key = current.narrator ? u"narrator"_s
                        : current.characterId
                            ? u"character|"_s + *current.characterId + u'|' + name.value_or(QString()) +
                                  u'|' + picture.value_or(QString())
                            : u"me|"_s;
    QWidget* face = nullptr;
    // The first call has no glow to hold a face, so it builds one whatever the stored key says.
    if (glow_ == nullptr || speakerButton_->property("faceKey").toString() != key) {
        if (current.narrator) {
            face = new NarratorFace;
        } else if (current.characterId) {
            auto* avatar = new MediaAvatar(context_.media);
            // The radius of 15 is half of the 30 px side fixed below, which is also the size given
            // to SpeakerFace.
            avatar->setAvatar({name.value_or(QString()), picture, AvatarSize::medium, std::nullopt, 15.0});
            avatar->setFixedSize(30, 30);
            face = avatar;
        } else {
            auto* avatar = new CharacterAvatar;
            const std::optional<User> account = context_.account ? context_.account() : std::nullopt;
            CharacterAvatar::Inputs inputs;
            inputs.name = account ? account->username.value_or(QString()) : QString();
            inputs.imageUrl = account ? account->picture : std::nullopt;
            inputs.radius = 15;
            avatar->setAvatar(inputs);
            avatar->setFixedSize(30, 30);
            face = avatar;
        }
        // The key lives on the button itself, so the next refresh compares against the face really
        // shown.
        speakerButton_->setProperty("faceKey", key);
        auto* speakerFace = new SpeakerFace(face, 30, speakerOpen_);
        speakerFace->setFixedSize(speakerFace->sizeHint());
        // The glow is made once and added to the button's layout, which must already exist here.
        if (glow_ == nullptr) {
            glow_ = new SpeakerGlow(clock_, speakerFace, speakerButton_);
            glow_->setReducedMotion([this] { return reducedMotion(); });
            speakerButton_->layout()->addWidget(glow_);
        } else {
            // A new face inside the same glow, so the glow's motion carries on.
            glow_->setFace(speakerFace);
        }
        speakerFace_ = speakerFace;
    }
    // A face kept from an earlier call still has the old open state; a new one got it in its
    // constructor.
    if (auto* shown = qobject_cast<SpeakerFace*>(speakerFace_)) {
        shown->setOpen(speakerOpen_);
    }
    // The first pass has made the glow by now, so it can be used unchecked. An empty chat id is
    // passed as no chat.
    glow_->setSpeaker(current.characterId,
                      view_.chatId.isEmpty() ? std::nullopt : std::optional<QString>(view_.chatId));
}

// Opening clears the space first: the mention panel and the emoji picker close before the speaker
// panel goes into the slot. Closing here leaves the focus alone, unlike closeSpeakerPicker().
void MessageInputBarState::toggleSpeakerPicker() {
    const bool opening = !speakerOpen_;
    // The new-feature dot counts as seen only when the picker opens in a direct chat, not when it
    // closes.
    if (view_.isDirect && opening) {
        DmSpeakAsDot::seen();
    }
    speakerOpen_ = opening;
    if (opening) {
        // A dismissed "@" is forgotten before the mention panel closes, so the old dismissal
        // doesn't outlast the speaker picker.
        dismissedMentionAt_.reset();
        closeMention();
        if (pickerOpen_) {
            pickerOpen_ = false;
            applyPickerSpace();
            if (view_.onEmojiPickerChanged) {
                view_.onEmojiPickerChanged(false);
            }
        }
        speakerSlot_->setChild(buildSpeakerPanel());
    } else {
        speakerSlot_->setChild(nullptr);
    }
    refreshSpeakerButton();
    watchBackNavigation();
}

// Does nothing when already closed, so a repeated call doesn't pull the focus into the field.
void MessageInputBarState::closeSpeakerPicker() {
    if (!speakerOpen_) {
        return;
    }
    speakerOpen_ = false;
    speakerSlot_->setChild(nullptr);
    refreshSpeakerButton();
    watchBackNavigation();
    field_->setFocus(Qt::OtherFocusReason);
}

// Builds a hidden panel for the slot to take. Its callbacks hold QPointers and copied values, so a
// bloc deleted while the panel is open reads as empty or not loading instead of dangling.
QWidget* MessageInputBarState::buildSpeakerPanel() {
    SpeakerPickerSource source;
    const QPointer<ChatCharactersBloc> chat(context_.characters);
    const QPointer<CharacterBloc> own(context_.ownCharacters);
    const QPointer<CharacterInfoBloc> cache(context_.characterCache);
    const QPointer<MessagesBloc> messages(context_.messages);
    source.chatCharacters = context_.chatCharacters;
    // The initial state counts as loading too, so an empty list before the first load isn't
    // reported as final.
    source.chatCharactersLoading = [chat] {
        return chat && (chat->state().status == ChatCharactersStatus::initial ||
                        chat->state().status == ChatCharactersStatus::loading);
    };
    source.speaker = context_.speaker;
    // Copied when the panel is built. Narrating needs both this and the bloc's consent; without a
    // bloc this alone decides.
    const bool mayNarrate = view_.mayNarrate;
    source.canNarrate = [chat, mayNarrate] {
        return chat ? chat->state().canNarrate && mayNarrate : mayNarrate;
    };
    source.recentlyUsed = [chat] { return chat ? chat->state().recentlyUsedOrder : QStringList(); };
    const std::optional<QString> me = context_.myUserId;
    source.myUserId = [me] { return me.value_or(QString()); };
    source.ownCharacters = [own] { return own ? own->state().characters : QList<Character>(); };
    source.ownCharactersLoading = [own] {
        return own && (own->state().status == CharacterStatus::initial ||
                       own->state().status == CharacterStatus::loading);
    };
    const std::function<QList<ChatParticipant>()> participants = context_.participants;
    const std::function<std::optional<QList<ChatParticipant>>(QString)> cached =
        context_.services.cachedParticipants;
    const QString chatId = view_.chatId;
    // The chat's current participants come first and the cached list is only a fallback, so a user
    // found in both is described by the current record.
    source.participant = [participants, cached,
                          chatId](const QString& userId) -> std::optional<ChatParticipant> {
        if (participants) {
            for (const ChatParticipant& p : participants()) {
                if (p.userId == userId) {
                    return p;
                }
            }
        }
        if (cached) {
            if (const std::optional<QList<ChatParticipant>> held = cached(chatId)) {
                for (const ChatParticipant& p : *held) {
                    if (p.userId == userId) {
                        return p;
                    }
                }
            }
        }
        return std::nullopt;
    };
    // One's own characters are searched before the shared cache, and a closed cache isn't asked.
    source.character = [own, cache](const QString& id) -> std::optional<Character> {
        if (own) {
            for (const Character& c : own->state().characters) {
                if (c.id == id) {
                    return c;
                }
            }
        }
        if (cache && !cache->isClosed()) {
            return cache->getCachedOrLoad(id);
        }
        return std::nullopt;
    };
    // With neither bloc at hand, the composer's own lookup answers. It knows just name and
    // picture, so the other fields of the Character keep their defaults.
    if (!source.character || (!own && !cache)) {
        const CandidateCharacterLookup lookup = context_.characterOf;
        source.character = [lookup](const QString& id) -> std::optional<Character> {
            if (!lookup) {
                return std::nullopt;
            }
            const std::optional<CandidateCharacter> c = lookup(id);
            if (!c) {
                return std::nullopt;
            }
            Character character;
            character.id = id;
            character.name = c->name;
            character.avatarImageId = c->avatarImageId;
            return character;
        };
    }
    // True means the event was handed to the bloc, not that the speaker has already changed; false
    // means there was no open bloc to take it.
    source.choose = [chat](const Speaker& speaker) {
        if (!chat || chat->isClosed()) {
            return false;
        }
        chat->add(ChatSpeakerChanged{speaker});
        return true;
    };
    source.media = context_.media;
    source.showCharacterCard = context_.showCharacterCard;
    source.catalog = DressedLooks::fromLocator().catalog();

    const QPointer<MessageInputBarState> self(this);
    SpeakerPicker::Options options;
    options.isDirect = view_.isDirect;
    // A direct chat offers making a new character; other chats offer adding characters, and only
    // if the view handles it.
    if (view_.isDirect) {
        options.onNewCharacter = [self] {
            if (self) {
                async::detach(self->newCharacter(), u"[Composer] new character"_s);
            }
        };
    } else if (view_.onAddCharacters) {
        options.onAdd = [self] {
            if (!self) {
                return;
            }
            // The panel is gone before the view's callback runs, and the field isn't focused,
            // since the callback takes over from here.
            self->speakerOpen_ = false;
            self->speakerSlot_->setChild(nullptr);
            self->refreshSpeakerButton();
            self->watchBackNavigation();
            self->view_.onAddCharacters();
        };
    }
    options.onClose = [self] {
        if (self) {
            self->closeSpeakerPicker();
        }
    };
    options.autofocus = true;
    options.chatId = view_.chatId;
    options.reducedMotion = [self] { return self && self->reducedMotion(); };

    // Half the window's height at most, and 560 px.
    const int windowHeight = window() != nullptr ? window()->height() : 800;
    // A 900 px window gives 450, a 1400 px one gives 700 cut to 560, and without a window the
    // assumed 800 gives 400.
    const int maxHeight = std::clamp(int(windowHeight * 0.5), 0, 560);
    // Made inside the composer, so its texts and colours are the composer's before the slot takes it.
    auto* panel = new SpeakerPanel(clock_, maxHeight, this);
    panel->hide();
    auto* picker = new SpeakerPicker(source, options, clock_, panel->surface());
    picker->setMaxHeight(maxHeight);
    panel->setContent(picker);
    // The watched holders refresh the open picker.
    for (bloc::BlocBase* holderBloc : std::as_const(context_.watched)) {
        if (holderBloc != nullptr) {
            // The picker is the connection's context object, so the connection ends with it when
            // the panel is destroyed.
            connect(holderBloc, &bloc::BlocBase::stateChanged, picker, [picker] { picker->refresh(); });
        }
    }
    return panel;
}

// Closes the panel, waits for the character editor and then speaks as the new character, if there
// is one.
QCoro::Task<> MessageInputBarState::newCharacter() {
    speakerOpen_ = false;
    speakerSlot_->setChild(nullptr);
    refreshSpeakerButton();
    watchBackNavigation();
    if (!context_.createCharacter) {
        co_return;
    }
    // The composer can be destroyed while the editor is open, so members are out of reach after
    // the wait until this pointer is checked.
    const QPointer<MessageInputBarState> self(this);
    const QPointer<CharacterBloc> own(context_.ownCharacters);
    // Remembered so that a character made earlier isn't taken for a new one.
    const std::optional<Character> before = own ? own->state().createdCharacter : std::nullopt;
    QCoro::Task<std::optional<Character>> editing = context_.createCharacter(this);
    const std::optional<Character> made = co_await std::move(editing);
    if (!self) {
        co_return;
    }
    // The bloc's record is preferred, and the editor's own result fills in when the bloc is gone
    // or holds none.
    std::optional<Character> created = own ? own->state().createdCharacter : made;
    if (!created) {
        created = made;
    }
    const QPointer<ChatCharactersBloc> chat(context_.characters);
    // If the bloc held A before and the editor was left without saving, it still holds A: the ids
    // match and the speaker stays. A new B differs and becomes the speaker.
    if (created && (!before || before->id != created->id) && chat && !chat->isClosed()) {
        chat->add(ChatSpeakerChanged{Speaker::character(created->id)});
    }
}

}  // namespace zt
