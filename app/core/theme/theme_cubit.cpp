/*
 * Holds the current theme state and turns it into the themes the interface draws with. The
 * constructor and useAccount() read the stored id through savedId(), which first moves device-wide
 * keys into the account; select() writes it back. Changes go out through emit() as copies made by
 * copyWith(), and materialThemes() builds toolkit themes from a state on demand. One timer limits
 * previews, and the methods that start or end a preview cancel it before they emit.
 */
#include "core/theme/theme_cubit.h"

#include "core/storage/account_prefs.h"
#include "core/theme/theme_engine.h"
#include "libs/async/clock.h"
#include "libs/prefs/keys.h"
#include "libs/prefs/preferences.h"

namespace zt {

namespace {

// Maps an empty id to nullopt, so the code below tells signed in from signed out by the optional
// alone.
std::optional<QString> normalised(std::optional<QString> account) {
    if (account && account->isEmpty()) {
        return std::nullopt;
    }
    return account;
}

}  // namespace

const std::shared_ptr<const ToolkitTheme>& MaterialThemes::resolve(bool systemDark) const {
    switch (mode) {
        case ThemeMode::light:
            return light;
        case ThemeMode::dark:
            return dark;
        case ThemeMode::system:
            break;
    }
    return systemDark ? dark : light;
}

ThemeState ThemeState::copyWith(std::optional<QString> selected, std::optional<ThemeSpec> nextPreview,
                                bool clearPreview) const {
    // The current preview is not carried over: copyWith("ember") on a previewing state gives ember
    // and no preview.
    ThemeState next{catalog, selected.value_or(selectedId), std::nullopt};
    if (!clearPreview) {
        next.preview = std::move(nextPreview);
    }
    return next;
}

std::optional<ThemeSpec> ThemeState::fixed() const {
    if (preview) {
        return preview;
    }
    if (isAuto()) {
        return std::nullopt;
    }
    if (const ThemeSpec* spec = catalog.byId(selectedId)) {
        return *spec;
    }
    // An id missing from the catalogue forces nothing, so materialThemes() follows the system as
    // under "auto".
    return std::nullopt;
}

MaterialThemes ThemeState::materialThemes() const {
    const std::optional<ThemeSpec> forced = fixed();
    if (!forced) {
        return MaterialThemes{ThemeEngine::build(catalog.light()), ThemeEngine::build(catalog.dark()),
                              ThemeMode::system};
    }
    auto theme = ThemeEngine::build(*forced);
    // Both slots share one object, so resolve() gives the forced theme whatever the system shows;
    // mode still tells whether it is dark.
    return MaterialThemes{theme, theme, forced->isDark() ? ThemeMode::dark : ThemeMode::light};
}

ThemeCubit::ThemeCubit(ThemeCatalog catalog, prefs::Preferences& preferences, std::optional<QString> account,
                       QObject* parent)
    : ThemeCubit(std::move(catalog), preferences, std::move(account), async::defaultClock(), parent) {}

// savedId() runs before the members exist, so it is static and takes the parameters. It works on a
// copy of the account, which is moved only in the last initialiser.
ThemeCubit::ThemeCubit(ThemeCatalog catalog, prefs::Preferences& preferences, std::optional<QString> account,
                       async::Clock& clock, QObject* parent)
    : Cubit(ThemeState{catalog, savedId(catalog, preferences, normalised(account)), std::nullopt}, parent),
      preferences_(preferences),
      previewTimer_(clock.createTimer([this] { endPreview(); })),
      account_(normalised(std::move(account))) {
    setObjectName(QStringLiteral("ThemeCubit"));
}

// Defined here because the header only forward-declares async::Timer, and unique_ptr needs the
// full type to delete it.
ThemeCubit::~ThemeCubit() = default;

QString ThemeCubit::keyFor(const QString& account) {
    return prefs::key(u"app_theme_id.", account);
}

QString ThemeCubit::savedId(const ThemeCatalog& catalog, prefs::Preferences& preferences,
                            const std::optional<QString>& account) {
    // Signed out, the device-wide keys stay untouched for the first account that signs in.
    if (!account) {
        return ThemeState::kAuto;
    }
    adoptDeviceTheme(preferences, *account);
    const std::optional<QString> stored = preferences.getString(keyFor(*account));
    if (!stored || *stored == ThemeState::kAuto || !catalog.contains(*stored)) {
        return ThemeState::kAuto;  // an id no longer in the catalogue stays stored, unused
    }
    return *stored;
}

void ThemeCubit::adoptDeviceTheme(prefs::Preferences& preferences, const QString& account) {
    const QString accountKey = keyFor(account);
    const std::optional<QString> mode = preferences.getString(kLegacyModeKey);
    std::optional<QString> fromMode;
    if (mode == QLatin1String("light")) {
        fromMode = ThemeCatalog::kLightId;
    } else if (mode == QLatin1String("dark")) {
        fromMode = ThemeCatalog::kDarkId;
    }
    // The old mode counts only when neither an account choice nor an old id exists: "light" with
    // "ember" ends as ember.
    if (fromMode && !preferences.contains(accountKey) && !preferences.contains(kLegacyIdKey)) {
        preferences.setString(accountKey, *fromMode);
    }
    AccountPrefs::adopt(preferences, accountKey, kLegacyIdKey);
    preferences.remove(kLegacyModeKey);
}

void ThemeCubit::useAccount(std::optional<QString> account) {
    account = normalised(std::move(account));
    if (account == account_) {
        return;
    }
    account_ = std::move(account);
    previewTimer_->cancel();
    emit(state().copyWith(savedId(state().catalog, preferences_, account_), std::nullopt, true));
}

QCoro::Task<void> ThemeCubit::select(QString id) {
    // An unknown id returns before the cancel, so a running preview goes on.
    if (id != ThemeState::kAuto && !state().catalog.contains(id)) {
        co_return;
    }
    previewTimer_->cancel();
    emit(state().copyWith(id, std::nullopt, true));
    if (account_) {
        preferences_.setString(keyFor(*account_), id);
    }
    co_return;
}

void ThemeCubit::preview(ThemeSpec spec) {
    // Cancelling first gives the new preview the full time instead of the rest of the old one.
    previewTimer_->cancel();
    emit(state().copyWith(std::nullopt, std::move(spec)));
    previewTimer_->startSingleShot(kPreviewMs);
}

void ThemeCubit::endPreview() {
    previewTimer_->cancel();
    // Without a preview there is nothing to emit; the timer and outside callers both end up here.
    if (state().preview) {
        emit(state().copyWith(std::nullopt, std::nullopt, true));
    }
}

void ThemeCubit::close() {
    // Stops a pending endPreview() from emitting on a closed cubit.
    previewTimer_->cancel();
    Cubit::close();
}

}  // namespace zt
