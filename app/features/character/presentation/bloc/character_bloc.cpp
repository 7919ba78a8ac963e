/*
 * Turns events about the user's characters into repository calls and the states that show their
 * outcome. Updates, deletes and added characters end by queuing a refresh, so load is where the
 * service's list reaches both the state and the cache; a create reads the list itself, to show it
 * together with the new character. Load and create compare generation_ with the value they started
 * with, because a reset can run during any of their waits. Failures are held as exception pointers
 * and become states only after the check that the run may still emit.
 */
#include "features/character/presentation/bloc/character_bloc.h"

#include <QMimeDatabase>

#include "core/errors/error_messages.h"
#include "core/errors/picture_exceptions.h"
#include "core/services/slot_limit_reached_exception.h"
#include "core/utils/file_utils.h"
#include "features/character/data/character_log.h"
#include "features/character/data/datasources/character_cache_data_source.h"
#include "features/character/data/models/character_model.h"
#include "features/character/data/services/character_repository.h"
#include "features/chat/media/chat_media_services.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// The cache keeps characters as JSON objects, in list order; initialFrom reads the same form back
// with characterFromJson.
QList<QJsonObject> wireOf(const QList<Character>& characters) {
    QList<QJsonObject> list;
    list.reserve(characters.size());
    for (const Character& character : characters) {
        list.append(characterToJson(character));
    }
    return list;
}

// Gives the default state (status initial) when the cache has no list, an empty one, or one
// without a single readable entry. Otherwise the list counts as a success at once, marked as
// coming from the cache until a load confirms it.
CharacterState initialFrom(const CharacterCacheDataSource& cache) {
    const std::optional<QList<QJsonObject>> cached = cache.getCachedCharacterList();
    if (!cached || cached->isEmpty()) {
        return {};
    }
    CharacterState state;
    for (const QJsonObject& json : *cached) {
        // Tried entry by entry, so a bad one costs only itself: of three entries with an
        // unreadable second, the first and third are shown.
        try {
            state.characters.append(characterFromJson(json));
        } catch (const std::exception& e) {
            characterLog(u"Skipping an unreadable cached character: "_s + QString::fromUtf8(e.what()));
        }
    }
    if (state.characters.isEmpty()) {
        return {};
    }
    state.status = CharacterStatus::success;
    state.isFromCache = true;
    return state;
}

QString messageOf(const std::exception_ptr& failure) {
    return ErrorMessages::getErrorMessage(failureText(failure));
}

// The error a failed picture step reports: the editor's two codes, else the user text.
QString pictureErrorOf(const std::exception_ptr& failure) {
    // An exception pointer cannot be inspected directly, so it is rethrown here to be sorted by
    // type.
    try {
        std::rethrow_exception(failure);
    } catch (const AnimatedPictureCreditsException&) {
        return CharacterState::kAnimatedPictureNeedsCredits.toString();
    } catch (const PictureNotAllowedException&) {
        return CharacterState::kPictureNotAllowed.toString();
    } catch (...) {
        return messageOf(failure);
    }
}

}  // namespace

// Starts from a full copy, so a handler names just what it changes and the list stays visible
// through loading and failure states.
CharacterState CharacterState::copyWith(Changes c) const {
    CharacterState next = *this;
    if (c.status) {
        next.status = *c.status;
    }
    if (c.characters) {
        next.characters = std::move(*c.characters);
    }
    // createdCharacter and error are nested optionals: the outer one says whether the field is
    // given, the inner one is the new value, which may be none.
    if (c.createdCharacter) {
        next.createdCharacter = std::move(*c.createdCharacter);
    }
    if (c.error) {
        next.error = std::move(*c.error);
    }
    if (c.isFromCache) {
        next.isFromCache = *c.isFromCache;
    }
    if (c.isSyncing) {
        next.isSyncing = *c.isSyncing;
    }
    // Assigned without a test, unlike the fields above, so the loading state of a second attempt
    // already carries no refusal.
    next.refusal = std::move(c.refusal);
    return next;
}

// The base is built before the cache_ member, so the first state is read through the constructor's
// parameter.
CharacterBloc::CharacterBloc(CharacterCacheDataSource& cache, CharacterRepository& repository,
                             QObject* parent)
    : Bloc(initialFrom(cache), parent), cache_(cache), repository_(repository) {
    setObjectName(u"CharacterBloc"_s);
    on<CharacterLoadRequested>(
        [this](const CharacterLoadRequested&, Emitter& emit) -> QCoro::Task<> { return load(emit, false); },
        bloc::EventTransformer::restartable);
    on<CharacterRefreshRequested>(
        [this](const CharacterRefreshRequested&, Emitter& emit) -> QCoro::Task<> { return load(emit, true); },
        bloc::EventTransformer::restartable);
    on<CharacterCreateRequested>(
        [this](const CharacterCreateRequested& e, Emitter& emit) { return create(e, emit); });
    on<CharacterUpdateRequested>(
        [this](const CharacterUpdateRequested& e, Emitter& emit) { return update(e, emit); });
    // No state marks the start of a delete, and the character stays listed until the refresh has
    // read the list without it. A failure changes the status and the error but keeps the list.
    on<CharacterDeleteRequested>([this](const CharacterDeleteRequested& e, Emitter& emit) -> QCoro::Task<> {
        std::exception_ptr failure;
        try {
            co_await repository_.deleteCharacter(e.characterId);
        } catch (...) {
            failure = std::current_exception();
        }
        if (emit.isDone()) {
            co_return;
        }
        if (failure) {
            emit(state().copyWith({.status = CharacterStatus::failure, .error = messageOf(failure)}));
            co_return;
        }
        add(CharacterRefreshRequested{});
    });
    // Replaces by id and appends: a new copy of a added to [a, b] gives [b, a].
    on<CharacterAdded>([this](const CharacterAdded& e, Emitter& emit) -> QCoro::Task<> {
        QList<Character> list;
        for (const Character& character : state().characters) {
            if (character.id != e.character.id) {
                list.append(character);
            }
        }
        list.append(e.character);
        // Emitted before the first wait, so the change shows without waiting for the cache write.
        emit(state().copyWith({.characters = list}));
        co_await cache_.cacheCharacterList(wireOf(list));
        if (!emit.isDone()) {
            add(CharacterRefreshRequested{});
        }
    });
    on<CharacterResetRequested>([this](const CharacterResetRequested&, Emitter& emit) -> QCoro::Task<> {
        // Raised before the wait, so a load or create that resumes while the caches are being
        // cleared already finds itself out of date.
        ++generation_;
        listReadFailure_.reset();
        co_await cache_.clearAllCaches();
        emit(CharacterState{});
    });
    listen(this, [this](const CharacterState& next) { protectPictures(next); });
    // The listener hears later states only; the pictures of a cached start have to be protected
    // here.
    protectPictures(state());
}

QString CharacterBloc::contentTypeOf(const PickedFile& file) {
    // Matching by extension does not open the file. An unknown extension gives Qt's default type,
    // which is valid but says nothing about pictures, hence the second test.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(file.path(), QMimeDatabase::MatchExtension);
    return type.isValid() && !type.isDefault() ? type.name() : u"image/jpeg"_s;
}

// Runs for every state, so the same key is often added again. Nothing here takes a key back when a
// character leaves the list.
void CharacterBloc::protectPictures(const CharacterState& next) {
    for (const Character& character : next.characters) {
        if (character.avatarImageId && !character.avatarImageId->isEmpty()) {
            ProtectedMedia::addKey(*character.avatarImageId);
        }
    }
}

// With no list shown, isRefresh decides two things: a refresh reports isSyncing instead of the
// loading status, and it reports a lost connection as a failure instead of an empty success.
QCoro::Task<> CharacterBloc::load(Emitter& emit, bool isRefresh) {
    const int generation = generation_;
    if (isRefresh || !state().characters.isEmpty()) {
        emit(state().copyWith({.isSyncing = true}));
    } else {
        emit(state().copyWith({.status = CharacterStatus::loading}));
    }
    std::exception_ptr failure;
    QList<Character> characters;
    try {
        characters = co_await repository_.getCharacters();
    } catch (...) {
        failure = std::current_exception();
    }
    // Two separate reasons to stop: the emitter is done when a newer event of the same type took
    // over, while a reset is another event and shows only in the generation.
    if (emit.isDone() || generation != generation_) {
        co_return;
    }
    if (failure) {
        if (!state().characters.isEmpty()) {
            listReadFailure_ = messageOf(failure);
            emit(state().copyWith({.isSyncing = false}));
        } else if (!isRefresh && ErrorMessages::isNetworkError(failure)) {
            emit(state().copyWith(
                {.status = CharacterStatus::success, .characters = QList<Character>(), .isSyncing = false}));
        } else {
            // Reached with no list to fall back on: by a refresh that failed for whatever reason,
            // and by a first load that failed for something other than the network.
            emit(state().copyWith(
                {.status = CharacterStatus::failure, .error = messageOf(failure), .isSyncing = false}));
        }
        co_return;
    }
    // Written before the state is emitted, so a listener to that state finds the same list in the
    // cache. The write is another wait, so the checks are repeated after it.
    co_await cache_.cacheCharacterList(wireOf(characters));
    if (emit.isDone() || generation != generation_) {
        co_return;
    }
    listReadFailure_.reset();
    emit(state().copyWith({.status = CharacterStatus::success,
                           .characters = characters,
                           .isFromCache = false,
                           .isSyncing = false}));
}

// Asks for an upload target, sends the file there and returns the picture's id. The character does
// not show the picture yet: the caller still has to pass the id to setCharacterAvatar. Both steps
// must name the same content type.
QCoro::Task<QString> CharacterBloc::uploadAvatar(QString characterId, PickedFile file) {
    const QString contentType = contentTypeOf(file);
    const UploadUrlResponse target = co_await repository_.getAvatarUploadUrl(characterId, contentType);
    co_await FileUtils::uploadToUrl(target.uploadUrl, file, contentType);
    co_return target.imageId;
}

// Takes the event by value, so the coroutine keeps its own copy across the waits.
QCoro::Task<> CharacterBloc::create(CharacterCreateRequested event, Emitter& emit) {
    const int generation = generation_;
    // Kept for a refusal, which puts the old status back: the page returns to where it was instead
    // of showing a failure.
    const CharacterStatus before = state().status;
    emit(state().copyWith({.status = CharacterStatus::loading}));
    std::optional<Character> created;
    std::exception_ptr failure;
    try {
        CharacterFields fields;
        fields.background = event.background;
        fields.description = event.description;
        fields.name = event.name;
        fields.personality = event.personality;
        fields.profileSections = event.profileSections;
        fields.prosePositions = event.prosePositions;
        fields.tag = event.tag;
        created = co_await repository_.createCharacter(std::move(fields));
    } catch (...) {
        failure = std::current_exception();
    }
    if (emit.isDone()) {
        co_return;
    }
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const ContentRefusalException& e) {
            emit(state().copyWith({.status = before, .refusal = e.refusal()}));
        } catch (const SlotLimitReachedException& e) {
            // This exception brings its own user text, so ErrorMessages is not asked.
            emit(state().copyWith({.status = CharacterStatus::failure, .error = e.message()}));
        } catch (...) {
            emit(state().copyWith({.status = CharacterStatus::failure, .error = messageOf(failure)}));
        }
        co_return;
    }

    // The character exists from here on: whatever fails now is reported along with it.
    std::optional<QString> pictureError;
    if (event.avatarFile) {
        std::exception_ptr pictureFailure;
        try {
            const QString imageId = co_await uploadAvatar(created->id, *event.avatarFile);
            co_await repository_.setCharacterAvatar(created->id, imageId);
        } catch (...) {
            pictureFailure = std::current_exception();
        }
        if (pictureFailure) {
            // The log gets the raw failure text, the state a code or the user text.
            characterLog(u"The picture of the new character failed: "_s + failureText(pictureFailure));
            pictureError = pictureErrorOf(pictureFailure);
        }
    }
    std::optional<QList<Character>> characters;
    try {
        characters = co_await repository_.getCharacters();
    } catch (...) {
        failure = std::current_exception();
    }
    // Without the generation check, a create that outlives a sign-out would put a list over the
    // empty state the reset left.
    if (emit.isDone() || generation != generation_) {
        co_return;
    }
    if (!characters) {
        // The list could not be read again: the new character is shown with the last list.
        characters = state().characters;
        characters->append(*created);
        // The picture's failure goes first; the failed list read is reported only when the picture
        // step went well or there was none.
        pictureError = pictureError.value_or(messageOf(failure));
    }
    CharacterState::Changes done{
        .status = CharacterStatus::success, .characters = *characters, .createdCharacter = created};
    // Assigned only when there is one: an empty inner optional would count as given and set the
    // error to none.
    if (pictureError) {
        done.error = pictureError;
    }
    emit(state().copyWith(std::move(done)));
}

// Success emits no state of its own: the status stays loading until the queued refresh has read
// the list.
QCoro::Task<> CharacterBloc::update(CharacterUpdateRequested event, Emitter& emit) {
    const CharacterStatus before = state().status;
    emit(state().copyWith({.status = CharacterStatus::loading}));
    std::exception_ptr failure;
    try {
        CharacterFields fields;
        fields.background = event.background;
        fields.description = event.description;
        fields.name = event.name;
        fields.personality = event.personality;
        fields.profileSections = event.profileSections;
        fields.prosePositions = event.prosePositions;
        fields.tag = event.tag;
        // The texts are saved before the picture is touched, so a failed picture step reports a
        // failure although the new texts are already stored.
        co_await repository_.updateCharacter(event.characterId, std::move(fields));
        // A picked file wins over avatarImageId. After that, none leaves the picture alone, an id
        // such as "img1" sets it and "" removes it.
        std::optional<QString> picture = event.avatarImageId;
        if (event.avatarFile) {
            picture = co_await uploadAvatar(event.characterId, *event.avatarFile);
        }
        if (picture && !picture->isEmpty()) {
            co_await repository_.setCharacterAvatar(event.characterId, *picture);
        } else if (picture) {
            co_await repository_.clearCharacterAvatar(event.characterId);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (emit.isDone()) {
        co_return;
    }
    if (!failure) {
        add(CharacterRefreshRequested{});
        co_return;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const ContentRefusalException& e) {
        emit(state().copyWith({.status = before, .refusal = e.refusal()}));
    } catch (...) {
        // Text and picture steps share one try block, so the picture codes are looked for here;
        // other failures fall through to the user text.
        emit(state().copyWith({.status = CharacterStatus::failure, .error = pictureErrorOf(failure)}));
    }
}

}  // namespace zt
