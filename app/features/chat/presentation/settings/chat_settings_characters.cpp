// The characters section of the chat settings page: the grouped tiles, opening a character (its
// profile card, or its sheet while it is not loaded), removing one, and the two add actions. Every
// change is an event to the page's ChatCharactersBloc; its failures reach the page's listener.

#include <QPointer>

#include "core/ai_consent/ai_consent_gates.h"
#include "core/ai_consent/ai_features_service.h"
#include "core/images/instant_image.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "features/character/presentation/bloc/character_info_bloc.h"
#include "features/character/presentation/widgets/character_profile_dialog.h"
#include "features/chat/domain/chat_participant.h"
#include "features/chat/presentation/bloc/chat_characters_bloc.h"
#include "features/chat/presentation/screens/add_ai_character_screen.h"
#include "features/chat/presentation/settings/chat_characters_section.h"
#include "features/chat/presentation/settings/chat_settings_content.h"
#include "features/chat/roles/presentation/roles_ui.h"
#include "features/friends/presentation/user_profile_modal.h"
#include "l10n/app_localizations.h"
#include "libs/async/detach.h"

namespace zt {

// Hands the bloc's characters to the block of tiles and turns what the user does there into events
// for that bloc. charactersBlock() wires the callbacks; opening a tile leads to the profile card
// or the sheet, and both can lead on to removeCharacter(). The coroutines that send events wait
// for a dialog or picker first, then check that the page and its bloc are still there. AI
// characters count as available only if the chat allows them and the AI features are on, where a
// check set in the sources replaces the app's own.
bool ChatSettingsContent::aiCharactersHere() const {
    const bool aiOn = sources_.aiFeaturesOn ? sources_.aiFeaturesOn() : aiFeaturesOn();
    return currentChat_.allowAiCharacters && aiOn;
}

QWidget* ChatSettingsContent::charactersBlock() {
    // Wiring belongs in this lambda, while data that changes goes through setInputs below. The
    // callbacks look things up through self when they run, so they do not hold on to values from
    // the time the block was made.
    auto* block = kept<CharactersBlock>(QStringLiteral("characters"), [this] {
        const QPointer<ChatSettingsContent> self(this);
        CharactersBlockActions actions;
        actions.onAdd = [self] {
            if (self) {
                async::detach(self->addCharacter(), QStringLiteral("ChatSettingsAddCharacters"));
            }
        };
        actions.onAddAi = [self] {
            if (self) {
                async::detach(self->addAiCharacter(), QStringLiteral("ChatSettingsAddAiCharacter"));
            }
        };
        actions.onOpen = [self](const ChatCharacter& chatCharacter,
                                const std::optional<Character>& character) {
            if (self) {
                self->openCharacter(chatCharacter, character);
            }
        };
        actions.onOwner = [self](const QString& ownerId) {
            if (!self) {
                return;
            }
            // Names and pictures are looked up at the moment of the tap. An owner missing from the
            // maps gives an empty name and a default picture value, and the profile is still
            // opened by id.
            const QString name = self->ownerNames_.value(ownerId);
            async::detach(showUserProfile(self, name, self->ownerPictures_.value(ownerId), ownerId),
                          QStringLiteral("ChatSettingsOwner"));
        };
        return new CharactersBlock(characterInfo_, sources_.media, std::move(actions), column_);
    });
    CharactersBlockInputs inputs;
    // Without a bloc the block still gets its inputs, with an empty character list.
    inputs.characters = characters_ ? characters_->state().characters : QList<ChatCharacter>();
    inputs.userId = userId();
    inputs.ownerNames = ownerNames_;
    inputs.ownerPictures = ownerPictures_;
    inputs.aiHere = aiCharactersHere();
    block->setInputs(inputs);
    return block;
}

void ChatSettingsContent::openCharacter(const ChatCharacter& chatCharacter,
                                        const std::optional<Character>& character) {
    // The card needs the full character. The sheet needs only the chat's own entry, so it serves
    // while the character is not loaded.
    if (!character) {
        async::detach(showCharacterSheet(chatCharacter), QStringLiteral("ChatSettingsCharacterSheet"));
        return;
    }
    const QString me = userId();
    // Ownership here comes from the loaded character's createdBy; showCharacterSheet, which has no
    // loaded character, compares the entry's ownerId instead.
    const bool mine = !me.isEmpty() && character->createdBy == me;
    const bool canManage = mine || mayOn(chatCharacter.ownerId);
    const QPointer<ChatSettingsContent> self(this);
    // Both stay empty when the user may not manage the character, and an empty function is what
    // the card then receives for each action.
    std::function<void()> onSettings;
    std::function<void()> onRemove;
    if (canManage) {
        // The entry is captured by value, because the reference parameter may be gone by the time
        // the card calls back.
        onSettings = [self, chatCharacter] {
            if (self) {
                async::detach(self->showCharacterSheet(chatCharacter),
                              QStringLiteral("ChatSettingsCharacterSheet"));
            }
        };
        onRemove = [self, chatCharacter] {
            if (self) {
                async::detach(self->removeCharacter(chatCharacter),
                              QStringLiteral("ChatSettingsRemoveCharacter"));
            }
        };
    }
    // A card set in the sources replaces the dialog completely and gets the same two callbacks.
    if (sources_.showCharacterCard) {
        sources_.showCharacterCard(this, *character, chatCharacter.isAi, onSettings, onRemove);
        return;
    }
    CharacterProfileDialog::Options options;
    options.heroTag = QStringLiteral("chat_settings_character_") + chatCharacter.characterId;
    // An unknown viewer is passed as no value, not as an empty id.
    options.viewerId = me.isEmpty() ? std::nullopt : std::optional<QString>(me);
    options.isAi = chatCharacter.isAi;
    options.preview = false;
    options.onChatSettings = onSettings;
    options.onRemoveFromChat = onRemove;
    options.media = sources_.media;
    async::detach(showCharacterProfileDialog(this, *character, options),
                  QStringLiteral("ChatSettingsCharacterCard"));
}

// The entry is taken by value so that it lives in the coroutine's frame; callers start this
// detached and do not keep their copy for it. Without a bloc there is no sheet, as the sheet is
// given a reference to it.
QCoro::Task<> ChatSettingsContent::showCharacterSheet(ChatCharacter chatCharacter) {
    if (!characters_) {
        co_return;
    }
    const QString me = userId();
    CharacterSheetFlags flags;
    flags.isMine = !me.isEmpty() && chatCharacter.ownerId == me;
    flags.mayManage = mayOn(chatCharacter.ownerId);
    flags.aiAllowed = aiCharactersHere();
    const QPointer<ChatSettingsContent> self(this);
    std::function<void()> onRemove;
    // Either owning the character or holding the right over its owner is enough for the remove
    // action. Whether AI is allowed is passed on separately and plays no part in it.
    if (flags.isMine || flags.mayManage) {
        onRemove = [self, chatCharacter] {
            if (self) {
                async::detach(self->removeCharacter(chatCharacter),
                              QStringLiteral("ChatSettingsRemoveCharacter"));
            }
        };
    }
    std::function<QCoro::Task<bool>(QWidget*)> gate = sources_.aiBirthdate;
    if (!gate) {
        gate = [](QWidget* at) { return ensureAiBirthdate(at); };
    }
    QCoro::Task<> sheet = showCharacterVisibilitySheet(this, *characters_, currentChat_.id, chatCharacter,
                                                       flags, onRemove, gate);
    // Nothing of the page is used after this wait, so no check of self follows.
    co_await std::move(sheet);
}

QCoro::Task<> ChatSettingsContent::removeCharacter(ChatCharacter chatCharacter) {
    const QPointer<ChatSettingsContent> self(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    const ZtTokens tokens = zt(this);
    const bool yes = co_await askToConfirm(this, texts.removeCharacter(), texts.removeCharacterConfirmation(),
                                           texts.remove(), QStringLiteral("remove-character-confirm"),
                                           tokens.colors.danger, tokens.colors.onDanger);
    // The order matters: self must be tested before the bloc is reached through it. A refusal, a
    // destroyed page or a missing bloc each end here without an event.
    if (!yes || !self || !self->characters_) {
        co_return;
    }
    self->characters_->add(ChatCharactersRemoved{self->currentChat_.id, {chatCharacter.characterId}});
}

// The picker is opened with the ids now in the chat and answers with a whole selection, not just
// additions. With a and b in the chat and b and c answered, c is to be added and a removed.
QCoro::Task<> ChatSettingsContent::addCharacter() {
    const QPointer<ChatSettingsContent> self(this);
    if (userId().isEmpty() || !characters_ || !sources_.pickCharacters) {
        co_return;
    }
    // This snapshot is also the base for the comparison after the wait. Reading the state again
    // there could turn a character that arrived meanwhile into a removal, although the picker
    // never offered it as selected.
    QStringList current;
    for (const ChatCharacter& c : characters_->state().characters) {
        current.append(c.characterId);
    }
    QCoro::Task<std::optional<QStringList>> picking = sources_.pickCharacters(this, current);
    const std::optional<QStringList> answered = co_await std::move(picking);
    // Only a missing answer counts as cancelled. An empty list is a real answer and goes on to the
    // comparison.
    if (!answered || !self || !self->characters_) {
        co_return;
    }
    const CharacterSelectionChange change = selectionChange(current, *answered);
    const QString chatId = self->currentChat_.id;
    // Each half is sent only if it holds something, so an unchanged selection sends no event at
    // all.
    if (!change.added.isEmpty()) {
        self->characters_->add(ChatCharactersAdded{chatId, change.added});
    }
    if (!change.removed.isEmpty()) {
        self->characters_->add(ChatCharactersRemoved{chatId, change.removed});
    }
}

QCoro::Task<> ChatSettingsContent::addAiCharacter() {
    const QPointer<ChatSettingsContent> self(this);
    if (!characters_) {
        co_return;
    }
    const QList<ChatCharacter> present = characters_->state().characters;
    // The limit is tested before the birthdate question and the picker, so nobody goes through
    // them in vain. The 20 only fills in the message; reached() decides by itself, so a new limit
    // has to be changed in both places.
    if (AiCharactersFull::reached(present)) {
        showTopErrorSnackBar(this, AppLocalizations::of(this).aiCharactersFull(20));
        co_return;
    }
    std::function<QCoro::Task<bool>(QWidget*)> gate = sources_.aiBirthdate;
    // The page is used directly only up to the first wait; from there on everything goes through
    // self.
    QCoro::Task<bool> asking = gate ? gate(this) : ensureAiBirthdate(this);
    const bool allowed = co_await std::move(asking);
    if (!allowed || !self || !self->characters_) {
        co_return;
    }
    // All characters present go to the picker, AI or not, as they were before the birthdate
    // question.
    QStringList ids;
    for (const ChatCharacter& c : present) {
        ids.append(c.characterId);
    }
    // Both ways of picking end in the same pair, the character id and an optional prompt, so one
    // event covers them. It stays empty when the user picks nothing.
    std::optional<QPair<QString, std::optional<QString>>> chosen;
    if (self->sources_.pickAiCharacter) {
        QCoro::Task<std::optional<QPair<QString, std::optional<QString>>>> picking =
            self->sources_.pickAiCharacter(self, ids);
        chosen = co_await std::move(picking);
    } else {
        QCoro::Task<std::optional<AddAiCharacterResult>> picking = AddAiCharacterScreen::open(self, ids);
        const std::optional<AddAiCharacterResult> result = co_await std::move(picking);
        if (result) {
            chosen = qMakePair(result->characterId, result->prompt);
        }
    }
    // The picker was a second wait, so the earlier check of the page and bloc no longer holds and
    // is made again.
    if (!chosen || !self || !self->characters_) {
        co_return;
    }
    self->characters_->add(AiCharacterAdded{self->currentChat_.id, chosen->first, chosen->second});
}

}  // namespace zt
