/*
 * Holds the user's emojis and preferences as one state and changes it in answer to events. Lists
 * are shown from the cache first and refreshed from the repository; uploads, renames and deletions
 * change the list only after the repository has answered. Favourites and recent use go the other
 * way: the state changes at once, the call follows, and a failed call triggers a fresh load of the
 * preferences. Handlers check the emitter after each wait and build on the state as it is then, so
 * changes made in between are kept.
 */
#include "features/emojis/presentation/bloc/emoji_bloc.h"

#include <QPointer>

#include "core/errors/app_exception.h"
#include "core/errors/error_messages.h"
#include "core/services/emoji_service.h"
#include "core/services/slot_limit_reached_exception.h"
#include "features/emojis/data/emoji_repository.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

QList<CustomEmoji> without(QList<CustomEmoji> list, const QString& emojiId) {
    list.removeIf([&](const CustomEmoji& e) { return e.id == emojiId; });
    return list;
}

// Starts as loaded only when the cache holds at least one emoji. An empty or missing cache leaves
// the status at initial.
EmojiState initialState(const EmojiRepository& repository) {
    EmojiState state;
    const std::optional<QList<CustomEmoji>> cached = repository.getCachedUserEmojis();
    state.userEmojis = cached.value_or(QList<CustomEmoji>());
    state.status = state.userEmojis.isEmpty() ? EmojiStatus::initial : EmojiStatus::loaded;
    return state;
}

QString userText(const std::exception& failure) {
    return ErrorMessages::getErrorMessage(failure);
}

}  // namespace

EmojiState EmojiState::copyWith(Changes changes) const {
    EmojiState next = *this;
    if (changes.status)
        next.status = *changes.status;
    if (changes.userEmojis)
        next.userEmojis = std::move(*changes.userEmojis);
    if (changes.preferences)
        next.preferences = std::move(*changes.preferences);
    // Set even when no message is given, unlike the other fields: the next change of any kind
    // clears an old error, so a handler that wants one shown must pass it itself.
    next.errorMessage = std::move(changes.errorMessage);
    if (changes.isUploading)
        next.isUploading = *changes.isUploading;
    return next;
}

// Follows the order of the emoji list, not the order in which favourites were added. Without
// loaded preferences the result is empty.
QList<CustomEmoji> EmojiState::favoriteEmojis() const {
    QList<CustomEmoji> out;
    if (!preferences)
        return out;
    for (const CustomEmoji& emoji : userEmojis)
        if (preferences->favoriteEmojiIds.contains(emoji.id))
            out.append(emoji);
    return out;
}

// Goes through the ids so that the most recent comes first. An id with no emoji in the list, such
// as a deleted one, is skipped but stays in the preferences.
QList<CustomEmoji> EmojiState::recentEmojis() const {
    QList<CustomEmoji> out;
    if (!preferences)
        return out;
    for (const QString& id : preferences->recentEmojiIds) {
        const auto it = std::find_if(userEmojis.cbegin(), userEmojis.cend(),
                                     [&](const CustomEmoji& e) { return e.id == id; });
        if (it != userEmojis.cend())
            out.append(*it);
    }
    return out;
}

bool EmojiState::isFavorite(const QString& emojiId) const {
    return preferences && preferences->favoriteEmojiIds.contains(emojiId);
}

// The file's extension wins over the reported type: "a.png" reported as image/gif is image/png.
// The reported type counts only for other extensions, so "a.bmp" reported as image/png is
// accepted, and with no usable report there is no type.
std::optional<QString> EmojiBloc::contentTypeFor(const QString& fileName,
                                                 const std::optional<QString>& fileType) {
    // Without a dot lastIndexOf gives -1, so mid starts at 0 and the whole name is taken as the
    // extension.
    const QString extension = fileName.mid(fileName.lastIndexOf(u'.') + 1).toLower();
    if (extension == "png"_L1)
        return u"image/png"_s;
    if (extension == "jpg"_L1 || extension == "jpeg"_L1)
        return u"image/jpeg"_s;
    if (extension == "gif"_L1)
        return u"image/gif"_s;
    if (extension == "webp"_L1)
        return u"image/webp"_s;
    static const QStringList known{u"image/png"_s, u"image/jpeg"_s, u"image/gif"_s, u"image/webp"_s};
    if (fileType && known.contains(*fileType))
        return *fileType;
    return std::nullopt;
}

EmojiBloc::EmojiBloc(EmojiRepository& repository, EmojiService& emojis, QObject* parent)
    : Bloc(initialState(repository), parent), repository_(repository), emojis_(emojis) {
    on<LoadUserEmojis>([this](const LoadUserEmojis&, Emitter& emit) { return loadUserEmojis(emit); });
    on<LoadEmojiPreferences>([this](const LoadEmojiPreferences&, Emitter& emit) -> QCoro::Task<> {
        try {
            QCoro::Task<UserEmojiPrefs> asking = repository_.getEmojiPreferences();
            UserEmojiPrefs prefs = co_await std::move(asking);
            if (emit.isDone())
                co_return;
            emit(state().copyWith({.preferences = std::move(prefs)}));
        } catch (...) {
            // The preferences stay as they were.
        }
    });
    on<MarkRecentlyUsed>([this](const MarkRecentlyUsed& e, Emitter& emit) {
        const UserEmojiPrefs current = currentPreferences();
        QStringList recent = current.recentEmojiIds;
        // Removing before prepending moves a repeated id to the front and keeps it from appearing
        // twice: a, b, c with c used becomes c, a, b. Only then is the list cut to kMaxRecent, so
        // the oldest ids fall off.
        recent.removeAll(e.emojiId);
        recent.prepend(e.emojiId);
        while (recent.size() > kMaxRecent)
            recent.removeLast();
        emit(state().copyWith({.preferences = current.copyWith(recent)}));
        // Copied because the call may run after the event is gone.
        const QString id = e.emojiId;
        queuePreferenceCall([this, id] { return repository_.markRecentlyUsed(id); });
    });
    on<ToggleFavorite>([this](const ToggleFavorite& e, Emitter& emit) {
        const UserEmojiPrefs current = currentPreferences();
        QStringList favorites = current.favoriteEmojiIds;
        // The number removed tells which way to toggle: above zero the emoji was a favourite and
        // is now out, otherwise it goes to the end. The same flag picks the matching repository
        // call below.
        const bool was = favorites.removeAll(e.emojiId) > 0;
        if (!was)
            favorites.append(e.emojiId);
        emit(state().copyWith({.preferences = current.copyWith(std::nullopt, favorites)}));
        const QString id = e.emojiId;
        if (was)
            queuePreferenceCall([this, id] { return repository_.removeFavorite(id); });
        else
            queuePreferenceCall([this, id] { return repository_.addFavorite(id); });
    });
    on<UploadEmoji>([this](const UploadEmoji& e, Emitter& emit) { return upload(e, emit); });
    on<UpdateEmoji>([this](const UpdateEmoji& e, Emitter& emit) -> QCoro::Task<> {
        try {
            QCoro::Task<CustomEmoji> asking = repository_.updateEmoji(e.emojiId, e.name);
            const CustomEmoji updated = co_await std::move(asking);
            if (emit.isDone())
                co_return;
            emojis_.clearFailedStatus(updated.id);
            // Read after the wait, so emojis added or removed meanwhile are respected. The renamed
            // emoji keeps its place, and if it has left the list nothing is put back.
            QList<CustomEmoji> list = state().userEmojis;
            for (CustomEmoji& emoji : list)
                if (emoji.id == updated.id)
                    emoji = updated;
            emit(state().copyWith({.userEmojis = std::move(list)}));
        } catch (...) {
            const std::exception& failure = caughtException();
            if (!emit.isDone())
                emit(state().copyWith({.errorMessage = userText(failure)}));
        }
    });
    on<DeleteEmoji>([this](const DeleteEmoji& e, Emitter& emit) -> QCoro::Task<> {
        try {
            QCoro::Task<void> asking = repository_.deleteEmoji(e.emojiId);
            co_await std::move(asking);
            if (emit.isDone())
                co_return;
            // The emoji leaves the list only once the deletion has succeeded; a failure keeps it
            // and shows the message.
            emit(state().copyWith({.userEmojis = without(state().userEmojis, e.emojiId)}));
        } catch (...) {
            const std::exception& failure = caughtException();
            if (!emit.isDone())
                emit(state().copyWith({.errorMessage = userText(failure)}));
        }
    });
    on<ResetEmojis>([this](const ResetEmojis&, Emitter& emit) {
        // Without this the next account's first load would show the last list fetched for this one.
        repository_.forgetCachedUserEmojis();
        emit(EmojiState{});
    });
}

// Before the preferences have loaded this is an empty record, so marking and toggling work from
// empty lists.
UserEmojiPrefs EmojiBloc::currentPreferences() const {
    return state().preferences.value_or(UserEmojiPrefs{});
}

void EmojiBloc::queuePreferenceCall(std::function<QCoro::Task<UserEmojiPrefs>()> call) {
    // The answer is not used: the state already shows the change. A refusal brings the service's
    // record back.
    QCoro::Task<UserEmojiPrefs> queued = preferenceCalls_.run(std::move(call));
    // The call can outlast the bloc. The pointer turns null when the bloc is destroyed, and a
    // closed bloc is given no further event.
    const QPointer<EmojiBloc> self(this);
    // The lambda captures nothing and takes the task and the pointer as parameters. A coroutine
    // keeps its parameters in its own frame, whereas captures would vanish with the temporary
    // lambda while it is still suspended.
    async::detach(
        [](QCoro::Task<UserEmojiPrefs> task, QPointer<EmojiBloc> self) -> QCoro::Task<void> {
            try {
                co_await std::move(task);
            } catch (...) {
                if (self && !self->isClosed())
                    self->add(LoadEmojiPreferences{});
            }
        }(std::move(queued), self),
        u"EmojiPreferences"_s);
}

// With a non-empty cache the list appears at once, and a failed refresh goes unreported. Otherwise
// the state passes through loading and ends as loaded or error. The emitter is taken by value so
// that it lives as long as the coroutine.
QCoro::Task<void> EmojiBloc::loadUserEmojis(Emitter emit) {
    const std::optional<QList<CustomEmoji>> cached = repository_.getCachedUserEmojis();
    if (cached && !cached->isEmpty()) {
        emit(state().copyWith({.status = EmojiStatus::loaded, .userEmojis = *cached}));
        try {
            QCoro::Task<QList<CustomEmoji>> asking = repository_.getUserEmojis();
            QList<CustomEmoji> fetched = co_await std::move(asking);
            if (emit.isDone())
                co_return;
            // Skips the emit when the fetched list equals the one just shown, which spares
            // listeners a needless update.
            if (fetched != *cached)
                emit(state().copyWith({.userEmojis = std::move(fetched)}));
        } catch (...) {
            // The shown list stays; the next load tries again.
        }
        co_return;
    }
    emit(state().copyWith({.status = EmojiStatus::loading}));
    try {
        QCoro::Task<QList<CustomEmoji>> asking = repository_.getUserEmojis();
        QList<CustomEmoji> fetched = co_await std::move(asking);
        if (emit.isDone())
            co_return;
        emit(state().copyWith({.status = EmojiStatus::loaded, .userEmojis = std::move(fetched)}));
    } catch (...) {
        const std::exception& failure = caughtException();
        if (!emit.isDone())
            emit(state().copyWith({.status = EmojiStatus::error, .errorMessage = userText(failure)}));
    }
}

// Runs three dependent steps: reserve a slot for the size and type, send the bytes to the slot's
// address, then create the emoji from the slot's id and address. A failure at any step skips the
// rest and leaves the list unchanged. The event is taken by value because its name is still needed
// after two waits.
QCoro::Task<void> EmojiBloc::upload(UploadEmoji event, Emitter emit) {
    emit(state().copyWith({.isUploading = true}));
    std::optional<QString> failureMessage;
    try {
        // Reading happens inside the try, so an exception from it also ends the uploading state
        // and reaches the user.
        const QByteArray bytes = event.file.readAsBytes();
        const QString name = event.file.name();
        const std::optional<QString> type = contentTypeFor(name, event.file.mimeType());
        if (!type)
            throw Exception(u"Unsupported file type: "_s + name.mid(name.lastIndexOf(u'.') + 1).toLower());
        QCoro::Task<EmojiUploadInfo> reserving = repository_.getUploadUrl(bytes.size(), *type);
        const EmojiUploadInfo slot = co_await std::move(reserving);
        if (emit.isDone())
            co_return;
        QCoro::Task<void> putting = repository_.uploadFile(slot.uploadUrl, bytes, *type);
        co_await std::move(putting);
        if (emit.isDone())
            co_return;
        // Only image/gif is passed as animated; a webp is created as not animated whatever it
        // contains.
        QCoro::Task<CustomEmoji> creating =
            repository_.createEmoji(slot.emojiId, *type == "image/gif"_L1, event.name, slot.cdnUrl);
        const CustomEmoji created = co_await std::move(creating);
        if (emit.isDone())
            co_return;
        emojis_.addEmojiToCache(created);
        // Takes out an entry with the same id before appending, so the new emoji appears once, at
        // the end.
        QList<CustomEmoji> list = without(state().userEmojis, created.id);
        list.append(created);
        emit(state().copyWith({.userEmojis = std::move(list), .isUploading = false}));
        co_return;
    } catch (const SlotLimitReachedException& limit) {
        failureMessage = limit.message();
    } catch (...) {
        failureMessage = u"Upload failed: "_s + caughtFailureText();
    }
    // Reached only after a failure, as success returns above. The message and the end of uploading
    // go out in one state, so no listener sees one without the other.
    if (!emit.isDone())
        emit(state().copyWith({.errorMessage = failureMessage, .isUploading = false}));
}

}  // namespace zt
