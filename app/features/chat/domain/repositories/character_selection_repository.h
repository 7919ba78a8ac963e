#pragma once
// The per-account memory of whom the user writes as in each chat. The implementation over the
// preferences store lives with the chat data layer.

#include <QString>
#include <QStringList>

#include "features/chat/domain/speaker.h"

namespace zt {

class CharacterSelectionRepository {
public:
    virtual ~CharacterSelectionRepository() = default;

    // Whether speakers are remembered per chat at all (true when unknown).
    virtual bool remembersSpeaker() const = 0;
    // The remembered speaker of a chat; the user themself when there is none.
    virtual Speaker loadSpeaker(const QString& chatId) const = 0;
    // The user as themself removes the remembered speaker.
    virtual void saveSpeaker(const QString& chatId, const Speaker& speaker) = 0;
    // The user's characters in the chat, most recently used first.
    virtual QStringList loadRecentOrder(const QString& chatId) const = 0;
    virtual void saveRecentOrder(const QString& chatId, const QStringList& characterIds) = 0;
    virtual void setRemembersSpeaker(bool value) = 0;
};

// The speaker the composer starts with in a chat: the remembered one when speakers are remembered,
// else the user themself.
inline Speaker openingSpeaker(const CharacterSelectionRepository& repository, const QString& chatId) {
    return repository.remembersSpeaker() ? repository.loadSpeaker(chatId) : Speaker::yourself();
}

}  // namespace zt
