// The chat screen's side of a held message: its options over the lifted bubble, its details page and
// its translation.
#include <QPointer>

#include "features/auth/domain/user.h"
#include "features/character/presentation/bloc/character_info_bloc.h"
#include "features/chat/presentation/bloc/chat_characters_bloc.h"
#include "features/chat/presentation/bloc/messages_bloc.h"
#include "features/chat/presentation/cubit/message_composer_cubit.h"
#include "features/chat/presentation/screens/chat_detail_screen.h"
#include "features/chat/presentation/translation/translate_flow.h"
#include "features/chat/presentation/widgets/message_info_screen.h"
#include "features/chat/presentation/widgets/message_list_view.h"
#include "features/chat/presentation/widgets/message_options.h"
#include "libs/async/detach.h"

namespace zt {

// Gathers what a held message's options, details page and translation need from the screen, and
// starts each of them. The options environment carries callbacks that lead back into openInfoFor
// and translateMessage, so both are reached from the options as well as directly. The options and
// the translation run as detached tasks; their callers go on without waiting. Services come from
// sources_, while messages and characters come from the screen's own blocs, which may be absent.
QStringList ChatDetailScreen::translationNames() const {
    QStringList names;
    // Names keep the order of their first appearance: participants "Ann", "" and "Bo" followed by
    // a character "Ann" give "Ann", "Bo".
    const auto add = [&names](const QString& name) {
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    };
    if (messagesBloc_)
        for (const ChatParticipant& p : messagesBloc_->state().participants)
            add(p.username);
    // A character the lookup can't return at once is left out of this list rather than waited for.
    if (characters_ && characterInfo_)
        for (const ChatCharacter& c : characters_->state().characters)
            if (const std::optional<Character> known = characterInfo_->getCachedOrLoad(c.characterId))
                add(known->name);
    return names;
}

void ChatDetailScreen::openOptionsFor(const Message& message) {
    if (!list_)
        return;
    MessageOptionsEnv env;
    env.chatId = currentChat_.id;
    const QString me = userId();
    // With no user id, env.me keeps its default instead of holding an empty id.
    if (!me.isEmpty())
        env.me = me;
    env.chatOwnerId = currentChat_.createdBy;
    env.isDirect = isDirect();
    env.aiFeaturesOn = sources_.aiFeaturesOn;
    // Taken from the state the list is showing, which can lag behind the bloc's, so the options
    // match the rows on screen.
    env.participants = list_->shownState().participants;
    if (sources_.account)
        if (const std::optional<User> user = sources_.account())
            env.myUsername = user->username;
    env.messages = messagesBloc_.get();
    env.translations = sources_.translations;
    env.friends = sources_.friends;
    env.moderation = sources_.moderation;
    env.characterInfo = characterInfo_.get();
    // The composer is looked up when the reply is chosen, not when the options open.
    env.onReply = [this](const Message& m) {
        if (composerCubit_)
            composerCubit_->startReply(m);
    };
    env.onInfo = [this](const Message& m) { openInfoFor(m); };
    env.onTranslate = [this](const Message& m) { translateMessage(m); };
    env.showUserProfile = sources_.showUserProfile;
    async::detach(openMessageOptions(list_, message, env), QStringLiteral("MessageOptions"));
}

void ChatDetailScreen::openInfoFor(const Message& message) {
    MessageInfoSources info;
    info.chatService = sources_.chatService;
    info.socket = sources_.socket;
    info.messages = messagesBloc_.get();
    info.me = userId();
    showMessageInfo(this, message, currentChat_.id, info);
}

void ChatDetailScreen::translateMessage(const Message& message) {
    if (!sources_.translations)
        return;
    TranslateFlowServices services;
    services.translations = sources_.translations;
    services.credits = sources_.credits;
    services.userId = userId();
    async::detach(openTranslate(this, isDirect(), message, translationNames(), services),
                  QStringLiteral("Translate"));
}

}  // namespace zt
