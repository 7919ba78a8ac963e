#pragma once
// The one state holder of the signed-in user's custom emojis, shared by the picker, the search
// overlay, the emoji screens and the detail dialog: the list, the recent and favourite ids as the
// service records them, the upload flag and the last failure's text.
//
//     bloc.add(UploadEmoji{PickedFile::fromBytes(png, u"a.png"_s, u"image/png"_s), u"happy_cat"_s});
//     bloc.listen(this, [](const EmojiState& s) { if (!s.isUploading) … s.errorMessage … });
//
// Handlers run concurrently: an upload and a delete interleave, each emitting its result on the
// state current when it ends. Only the preference changes (recent, favourites) are serialised: they
// show at once and their server calls go out one after another in the order of the events; when
// one fails the holder reloads the preferences once, so a refused change is undone. UI thread only.

#include <QList>
#include <QString>
#include <optional>
#include <variant>

#include "core/utils/picked_file.h"
#include "features/emojis/domain/custom_emoji.h"
#include "libs/async/serial_queue.h"
#include "libs/bloc/bloc.h"

namespace zt {

class EmojiRepository;
class EmojiService;

enum class EmojiStatus { initial, loading, loaded, error };

struct EmojiState {
    EmojiStatus status = EmojiStatus::initial;
    QList<CustomEmoji> userEmojis;
    std::optional<UserEmojiPrefs> preferences;
    std::optional<QString> errorMessage;
    bool isUploading = false;

    bool operator==(const EmojiState&) const = default;

    // A copy with the named changes; the error text is dropped unless a new one is given.
    struct Changes {
        std::optional<EmojiStatus> status = {};
        std::optional<QList<CustomEmoji>> userEmojis = {};
        std::optional<UserEmojiPrefs> preferences = {};
        std::optional<QString> errorMessage = {};
        std::optional<bool> isUploading = {};
    };
    EmojiState copyWith(Changes changes) const;

    // The user's emojis among the favourites, in the list's order.
    QList<CustomEmoji> favoriteEmojis() const;
    // The recent ids that are the user's emojis, in their order.
    QList<CustomEmoji> recentEmojis() const;
    bool isFavorite(const QString& emojiId) const;
};

struct LoadUserEmojis {};
struct LoadEmojiPreferences {};
struct UploadEmoji {
    PickedFile file;
    QString name;  // the tidy form
};
struct DeleteEmoji {
    QString emojiId;
};
struct UpdateEmoji {
    QString emojiId;
    QString name;
};
struct ToggleFavorite {
    QString emojiId;
};
struct MarkRecentlyUsed {
    QString emojiId;
};
struct ResetEmojis {};

using EmojiEvent = std::variant<LoadUserEmojis, LoadEmojiPreferences, UploadEmoji, DeleteEmoji, UpdateEmoji,
                                ToggleFavorite, MarkRecentlyUsed, ResetEmojis>;

class EmojiBloc : public bloc::Bloc<EmojiEvent, EmojiState> {
public:
    static constexpr int kMaxRecent = 50;

    // The first state shows the repository's cached list (loaded when it holds any).
    EmojiBloc(EmojiRepository& repository, EmojiService& emojis, QObject* parent = nullptr);

    // "image/png", "image/jpeg", "image/gif" or "image/webp" by the name's extension, else the
    // file's own type when it is one of those; none otherwise.
    static std::optional<QString> contentTypeFor(const QString& fileName,
                                                 const std::optional<QString>& fileType);

private:
    QCoro::Task<void> loadUserEmojis(Emitter emit);
    QCoro::Task<void> upload(UploadEmoji event, Emitter emit);
    void queuePreferenceCall(std::function<QCoro::Task<UserEmojiPrefs>()> call);
    UserEmojiPrefs currentPreferences() const;

    EmojiRepository& repository_;
    EmojiService& emojis_;
    async::SerialQueue preferenceCalls_;
};

}  // namespace zt
