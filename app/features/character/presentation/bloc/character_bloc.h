#pragma once
// The one state holder of the signed-in user's own characters: the list as last read from the
// service (or, right after start, as found in the list cache), and the creates, updates and deletes
// that change it, with their progress, failures and content refusals as states.
//
//     CharacterBloc characters(cache, repository);     // starts from the cached list, if any
//     characters.add(CharacterLoadRequested{});        // on sign-in
//     characters.add(CharacterResetRequested{});       // on sign-out: both caches go, initial state
//
// Contract:
// - Loads and refreshes are each restartable (a newer one supersedes the running one, which then
//   emits nothing); creates, updates, deletes and adds run concurrently with them and each other.
// - A generation number, raised only by a reset, drops what loads, refreshes and creates started
//   before a sign-out would still emit.
// - A failed load or refresh never replaces a shown list (`listReadFailure` tells it apart from a
//   confirmed one); an offline first start is an empty success.
// - A refusal is carried by exactly the one state that reports it (copyWith clears an omitted one).
// - A picture step that fails after the character was created is not a failed create: the list is
//   reloaded, createdCharacter is set and the picture's failure is reported with it (its text, or
//   "picture_not_allowed" / "animated_picture_needs_credits"), so the editor does not invite a
//   second save and a second character.
// - The picture ids of the listed characters are protected media keys, kept in the long-lived cache.
// UI thread only.

#include <QList>
#include <QString>
#include <optional>
#include <variant>

#include "core/utils/picked_file.h"
#include "features/character/domain/character.h"
#include "features/chat/domain/content_refusal.h"
#include "libs/bloc/bloc.h"

namespace zt {

class CharacterCacheDataSource;
class CharacterRepository;

enum class CharacterStatus { initial, loading, success, failure };

struct CharacterState {
    // The two failure codes the editor turns into their own dialogs.
    static constexpr QLatin1StringView kPictureNotAllowed{"picture_not_allowed"};
    static constexpr QLatin1StringView kAnimatedPictureNeedsCredits{"animated_picture_needs_credits"};

    CharacterStatus status = CharacterStatus::initial;
    QList<Character> characters;
    std::optional<Character> createdCharacter;
    std::optional<QString> error;
    bool isFromCache = false;
    bool isSyncing = false;
    std::optional<ContentRefusal> refusal;

    // Each given field replaces the current one; an omitted one is kept, but for the refusal, which is
    // cleared unless given.
    struct Changes {
        std::optional<CharacterStatus> status = std::nullopt;
        std::optional<QList<Character>> characters = std::nullopt;
        std::optional<std::optional<Character>> createdCharacter = std::nullopt;
        std::optional<std::optional<QString>> error = std::nullopt;
        std::optional<bool> isFromCache = std::nullopt;
        std::optional<bool> isSyncing = std::nullopt;
        std::optional<ContentRefusal> refusal = std::nullopt;
    };
    CharacterState copyWith(Changes changes) const;

    bool operator==(const CharacterState&) const = default;
};

struct CharacterLoadRequested {};
struct CharacterRefreshRequested {};
struct CharacterCreateRequested {
    QString name = {};
    std::optional<PickedFile> avatarFile = {};
    std::optional<QString> description = {};
    std::optional<QString> personality = {};
    std::optional<QString> background = {};
    QList<ProfileSection> profileSections = {};
    std::optional<ProsePositions> prosePositions = {};  // none while the order is the default
    QString tag = {};
};
struct CharacterUpdateRequested {
    QString characterId = {};
    QString name = {};
    std::optional<QString> description = {};
    std::optional<QString> avatarImageId = {};  // an uploaded picture to set, or "" to remove the picture
    std::optional<PickedFile> avatarFile = {};
    std::optional<QString> personality = {};
    std::optional<QString> background = {};
    std::optional<QList<ProfileSection>> profileSections = {};  // none when unchanged
    std::optional<ProsePositions> prosePositions = {};
    QString tag = {};
};
struct CharacterDeleteRequested {
    QString characterId;
};
struct CharacterAdded {
    Character character;
};
struct CharacterResetRequested {};

using CharacterEvent =
    std::variant<CharacterLoadRequested, CharacterRefreshRequested, CharacterCreateRequested,
                 CharacterUpdateRequested, CharacterDeleteRequested, CharacterAdded, CharacterResetRequested>;

class CharacterBloc : public bloc::Bloc<CharacterEvent, CharacterState> {
public:
    // Both must outlive the holder.
    CharacterBloc(CharacterCacheDataSource& cache, CharacterRepository& repository,
                  QObject* parent = nullptr);

    int generation() const { return generation_; }
    // The user text of the last load or refresh that failed while a list was shown (the state keeps
    // that list, its status and its error then), for pages that show a failed read over a list;
    // none once a later load or refresh succeeds, and after a reset. Set before the state that ends
    // the failed read is emitted.
    const std::optional<QString>& listReadFailure() const { return listReadFailure_; }

    // The type an upload of `file` is sent as: found from its name, else "image/jpeg".
    static QString contentTypeOf(const PickedFile& file);

private:
    QCoro::Task<> load(Emitter& emit, bool isRefresh);
    QCoro::Task<> create(CharacterCreateRequested event, Emitter& emit);
    QCoro::Task<> update(CharacterUpdateRequested event, Emitter& emit);
    QCoro::Task<QString> uploadAvatar(QString characterId, PickedFile file);
    void protectPictures(const CharacterState& state);

    CharacterCacheDataSource& cache_;
    CharacterRepository& repository_;
    int generation_ = 0;
    std::optional<QString> listReadFailure_;
};

}  // namespace zt
