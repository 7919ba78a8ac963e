#pragma once
// Who the user writes as in each chat, the order their characters were last used there, and whether
// speakers are remembered at all, kept per account in the preferences store.
//
//     CharacterSelectionStorageService speakers(preferences);   // binds the signed-in account
//     speakers.useAccount(userId);                              // sign-in; std::nullopt at sign-out
//     speakers.saveSpeaker(chatId, Speaker::character(id));
//
// Keys: "chat_speaker.<user>.<chat>" (the speaker's stored form; absent: the user as themself),
// "chat_recent_order.<user>.<chat>" (character ids, most recent first) and "remember_speaker.<user>".
// Ids are encoded with prefs::key, so no id reaches into another key. Binding an account takes over the
// device-wide values an older version kept ("chat_speaker_<chat>", "chat_recent_order_<chat>",
// "remember_speaker") unless the account has its own, removes them either way, and drops the old
// "chat_character_selection_" keys. Without a bound account reads give their defaults and writes do
// nothing. Every read and write is guarded: a failure is logged and a read gives its default.
// UI thread only.

#include <QString>
#include <QStringList>
#include <optional>

#include "features/chat/domain/speaker.h"

namespace zt::prefs {
class Preferences;
}

namespace zt {

class CharacterSelectionStorageService {
public:
    explicit CharacterSelectionStorageService(prefs::Preferences& preferences);

    // An empty id counts as none.
    void useAccount(const std::optional<QString>& userId);
    const std::optional<QString>& account() const { return account_; }

    Speaker loadSpeaker(const QString& chatId) const;
    void saveSpeaker(const QString& chatId, const Speaker& speaker);
    QStringList loadRecentOrder(const QString& chatId) const;
    void saveRecentOrder(const QString& chatId, const QStringList& characterIds);
    bool remembersSpeaker() const;
    void setRemembersSpeaker(bool value);

    // The account's keys.
    static QString speakerKey(const QString& userId, const QString& chatId);
    static QString recentOrderKey(const QString& userId, const QString& chatId);
    static QString rememberKey(const QString& userId);

private:
    void takeOverDeviceValues(const QString& userId);

    prefs::Preferences& preferences_;
    std::optional<QString> account_;
};

}  // namespace zt
