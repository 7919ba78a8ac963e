#include "features/emojis/emoji_services.h"

namespace zt {

QCoro::Task<void> EmojiService::initializeCaches() {
    co_return;
}

QCoro::Task<void> EmojiService::refreshCache() {
    co_return;
}

std::optional<CustomEmoji> EmojiService::getEmojiById(const QString& emojiId) const {
    const auto it = known_.constFind(emojiId.toLower());
    if (it == known_.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

EmojiRepository::EmojiRepository(QString baseUrl, TokenSupplier token, QNetworkAccessManager&, EmojiService&)
    : baseUrl_(std::move(baseUrl)), token_(std::move(token)) {}

EmojiBloc::EmojiBloc(EmojiRepository&, QObject* parent) : Bloc(EmojiState{}, parent) {
    on<LoadUserEmojis>([](const LoadUserEmojis&, Emitter&) {});
    on<LoadEmojiPreferences>([](const LoadEmojiPreferences&, Emitter& emit) { emit(EmojiState{true}); });
    on<ResetEmojis>([](const ResetEmojis&, Emitter& emit) { emit(EmojiState{}); });
}

}  // namespace zt
