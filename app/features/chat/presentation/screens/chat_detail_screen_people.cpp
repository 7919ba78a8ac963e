// The chat screen's side of the people and characters a message row names: a person's profile from
// an avatar or a mention, a character's card from its avatar, its mention or an event line's sheet.
#include <QPointer>

#include "core/utils/top_snackbar.h"
#include "features/character/presentation/bloc/character_info_bloc.h"
#include "features/chat/presentation/screens/chat_detail_screen.h"
#include "features/chat/presentation/widgets/message_list_view.h"
#include "l10n/app_localizations.h"
#include "libs/async/shared_result.h"
#include "libs/async/timeout.h"

namespace zt {

void ChatDetailScreen::openPerson(const QString& userId, const QString& name,
                                  const std::optional<QString>& picture) {
    if (sources_.showUserProfile && !userId.isEmpty()) {
        sources_.showUserProfile(this, name, picture, userId);
    }
}

void ChatDetailScreen::openCharacterCard(const CharacterCardRequest& request) {
    // The avatar shows the character only once it is loaded, so the cache has it.
    const std::optional<Character> character =
        characterInfo_ ? characterInfo_->getCachedOrLoad(request.characterId) : std::nullopt;
    if (character && sources_.showCharacterProfile) {
        sources_.showCharacterProfile(this, *character, request);
    }
}

QCoro::Task<> ChatDetailScreen::openMentionedCharacter(Mention mention, Message message) {
    const std::optional<Character> known =
        characterInfo_ ? characterInfo_->getCachedOrLoad(mention.id) : std::nullopt;
    if (known) {
        if (sources_.showCharacterProfile) {
            CharacterCardRequest request;
            request.characterId = mention.id;
            request.heroTag = QStringLiteral("mention_") + mention.id + QLatin1Char('_') + message.messageId;
            sources_.showCharacterProfile(this, *known, request);
        }
        co_return;
    }
    if (!sources_.showCharacterById) {
        co_return;
    }
    const QPointer<ChatDetailScreen> self(this);
    QCoro::Task<bool> opening = sources_.showCharacterById(this, mention.id);
    bool shown = false;
    try {
        shown = co_await std::move(opening);
    } catch (...) {
        shown = false;
    }
    if (self && !shown) {
        showTopInfoSnackBar(self, AppLocalizations::of(self).notificationCharacterGone());
    }
}

QCoro::Task<> ChatDetailScreen::openCharacter(QString characterId) {
    if (!characterInfo_ || !sources_.showCharacterCard) {
        co_return;
    }
    const QPointer<ChatDetailScreen> self(this);
    std::optional<Character> character = characterInfo_->getCachedOrLoad(characterId);
    if (!character) {
        // The first state that brings this character, 4 s at most; then nothing more.
        auto seen = std::make_shared<async::Completer<Character>>();
        const QMetaObject::Connection watch =
            characterInfo_->listen(this, [seen, characterId](const CharacterInfoState& state) {
                if (!seen->isCompleted() && state.character && state.character->id == characterId) {
                    seen->complete(*state.character);
                }
            });
        const async::SharedResult<Character> result = seen->result();
        try {
            character = co_await async::waitAtMost(clock_, kCharacterWaitMs, result);
        } catch (...) {
            character.reset();
        }
        QObject::disconnect(watch);
    }
    if (self && character && self->sources_.showCharacterCard) {
        self->sources_.showCharacterCard(self, *character);
    }
}

}  // namespace zt
