#pragma once
// Custom emojis and GIF search as the shell builds, loads and resets them: the emoji service, its
// repository and state holder, and the GIF service. Until the GIF layer fills it in there are no
// GIF favourites.

#include <QString>
#include <optional>

#include "core/services/emoji_service.h"
#include "features/emojis/data/emoji_repository.h"
#include "features/emojis/presentation/bloc/emoji_bloc.h"

namespace zt::prefs {
class Preferences;
}

namespace zt {

class ContentFilterService;

class GifService {
public:
    GifService(ContentFilterService&, prefs::Preferences&) {}

    // Switches favourites and recent searches to the account (none: signed out).
    void useAccount(const std::optional<QString>& userId) { account_ = userId; }
    const std::optional<QString>& account() const { return account_; }
    // "<language>_<COUNTRY>", sent with trending requests.
    void setLocale(const QString& locale) { locale_ = locale; }
    const QString& locale() const { return locale_; }

private:
    std::optional<QString> account_;
    QString locale_;
};

class GifRepository {
public:
    explicit GifRepository(GifService&) {}
};

}  // namespace zt
