#pragma once
// The application theme the user chose, per account: "auto" (the system's light or dark setting
// with the two built-in themes) or one catalogue theme, plus a temporary preview of the theme shop.
//
// Preference keys: keyFor(account) ("app_theme_id." and the account id) holds "auto" or a theme id.
// Older device-wide keys move into the account on its first use: "app_theme_id" (a theme id) and
// "app_theme_mode" ("light" or "dark", which become "zantux" and "zantux_dark"); both are removed.

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <optional>

#include "core/theme/theme_catalog.h"
#include "core/theme/toolkit_theme.h"
#include "libs/bloc/cubit.h"

namespace zt::prefs {
class Preferences;
}
namespace zt::async {
class Clock;
class Timer;
}  // namespace zt::async

namespace zt {

// Light, dark, or whatever the system shows.
enum class ThemeMode { system, light, dark };

// What the root draws with: a light and a dark theme and which of them applies.
struct MaterialThemes {
    std::shared_ptr<const ToolkitTheme> light;
    std::shared_ptr<const ToolkitTheme> dark;
    ThemeMode mode = ThemeMode::system;

    bool operator==(const MaterialThemes&) const = default;

    // The theme to draw with when the system is (or is not) in dark mode.
    const std::shared_ptr<const ToolkitTheme>& resolve(bool systemDark) const;
};

struct ThemeState {
    static inline const QString kAuto = QStringLiteral("auto");

    ThemeCatalog catalog;
    QString selectedId = kAuto;
    std::optional<ThemeSpec> preview;

    // The catalogue is not compared: it never changes.
    bool operator==(const ThemeState& other) const {
        return selectedId == other.selectedId && preview == other.preview;
    }

    // `selectedId` stays unless given; `preview` becomes the one given, and none when none is given
    // or `clearPreview` is set.
    ThemeState copyWith(std::optional<QString> selected = std::nullopt,
                        std::optional<ThemeSpec> nextPreview = std::nullopt, bool clearPreview = false) const;

    bool isAuto() const { return selectedId == kAuto; }
    // The theme to force: the preview, else none under "auto", else the selected catalogue theme.
    std::optional<ThemeSpec> fixed() const;
    MaterialThemes materialThemes() const;
};

class ThemeCubit : public bloc::Cubit<ThemeState> {
    Q_OBJECT

public:
    static inline const QString kLegacyIdKey = QStringLiteral("app_theme_id");
    static inline const QString kLegacyModeKey = QStringLiteral("app_theme_mode");
    static constexpr qint64 kPreviewMs = 300'000;

    // Starts with the choice stored for `account` (none: "auto"), moving older device-wide keys in.
    ThemeCubit(ThemeCatalog catalog, prefs::Preferences& preferences, std::optional<QString> account,
               async::Clock& clock, QObject* parent = nullptr);
    ThemeCubit(ThemeCatalog catalog, prefs::Preferences& preferences, std::optional<QString> account,
               QObject* parent = nullptr);
    ~ThemeCubit() override;

    // "app_theme_id." and the account id (the id encoded so that it cannot reach into other keys).
    static QString keyFor(const QString& account);

    const std::optional<QString>& account() const { return account_; }

    // Sign-in and sign-out: an empty text counts as none; the same account changes nothing.
    // Otherwise ends any preview and shows the new account's stored choice.
    void useAccount(std::optional<QString> account);

    // "auto" or a catalogue id (others are ignored): ends any preview, shows it, and stores it for
    // the signed-in account (signed out, nothing is stored).
    QCoro::Task<void> select(QString id);

    // Shows `spec` for at most five minutes without choosing it; a second preview restarts the time.
    void preview(ThemeSpec spec);
    void endPreview();

    void close() override;

private:
    static QString savedId(const ThemeCatalog& catalog, prefs::Preferences& preferences,
                           const std::optional<QString>& account);
    static void adoptDeviceTheme(prefs::Preferences& preferences, const QString& account);

    prefs::Preferences& preferences_;
    std::unique_ptr<async::Timer> previewTimer_;
    std::optional<QString> account_;
};

}  // namespace zt
