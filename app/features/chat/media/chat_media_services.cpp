#include "features/chat/media/chat_media_services.h"

#include <QSet>
#include <QStringList>
#include <algorithm>

#include "libs/prefs/preferences.h"

namespace zt {

namespace {

struct ProtectedKeys {
    QSet<QString> keys;
    prefs::Preferences* store = nullptr;

    void save() const {
        if (!store) {
            return;
        }
        QStringList sorted(keys.begin(), keys.end());
        std::sort(sorted.begin(), sorted.end());
        store->setStringList(QString::fromLatin1(ProtectedMedia::kKeysPreference), sorted);
    }
};

ProtectedKeys& protectedKeys() {
    static ProtectedKeys keys;
    return keys;
}

}  // namespace

void ProtectedMedia::load(prefs::Preferences& preferences) {
    ProtectedKeys& state = protectedKeys();
    state.store = &preferences;
    const QStringList saved =
        preferences.getStringList(QString::fromLatin1(kKeysPreference)).value_or(QStringList());
    state.keys = QSet<QString>(saved.begin(), saved.end());
}

bool ProtectedMedia::addKey(const QString& key) {
    ProtectedKeys& state = protectedKeys();
    if (key.isEmpty() || state.keys.contains(key)) {
        return false;
    }
    state.keys.insert(key);
    state.save();
    return true;
}

bool ProtectedMedia::isProtected(const QString& key) {
    return protectedKeys().keys.contains(key);
}

void ProtectedMedia::clear() {
    protectedKeys().keys.clear();
    protectedKeys().save();
}

ProtectedCacheManager& ProtectedCacheManager::instance() {
    static ProtectedCacheManager manager;
    return manager;
}

QCoro::Task<void> ProtectedCacheManager::emptyCache() {
    co_return;
}

QCoro::Task<void> ImageWarmupService::warmStartup() {
    co_return;
}

ChatSounds::ChatSounds(ChatTest isMuted, ChatTest isViewingChat, std::unique_ptr<ChatSoundPlayer> player,
                       prefs::Preferences&, QObject* parent)
    : QObject(parent),
      isMuted_(std::move(isMuted)),
      isViewingChat_(std::move(isViewingChat)),
      player_(std::move(player)) {}

ChatSounds::~ChatSounds() = default;

void ChatSounds::listen(OutboxService&, WebSocketService&) {}

}  // namespace zt
