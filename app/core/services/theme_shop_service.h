#pragma once
// Which paid app themes the signed-in account owns, what they cost, and unlocking one with
// credits. The only writer of theme ownership on the client; `ChatThemes` asks `isOwned` through
// the callback the composition root wires.
//
//     co_await themes.refresh();           // true when a fresh answer was applied
//     try { co_await themes.unlock(id); } catch (const ThemeUnlockException& e) { … e.failure() … }
//
// Ownership and prices are the service's record, cached here: the owned ids are kept device-wide
// under "owned_app_themes" (sorted ascending), prices start as the catalogue's. Every call goes to
// the credits interface; without a credits base `refresh` answers false and sends nothing. Sign-out
// bumps a generation so that refreshes still under way drop their answers. A refresh answer is also
// dropped when ownership was written after it was sent (an unlock meanwhile), so a bought theme
// never shows locked again. UI thread only.

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>

#include "core/theme/theme_catalog.h"

namespace zt::prefs {
class Preferences;
}

namespace zt {

class CreditsService;
class HttpService;
class ThemeCubit;

enum class ThemeUnlockFailure { insufficientCredits, notForSale, offline, generic };
// "ThemeUnlockFailure.insufficientCredits", …
QString toString(ThemeUnlockFailure failure);

class ThemeUnlockException : public std::exception {
public:
    explicit ThemeUnlockException(ThemeUnlockFailure failure, std::optional<QString> message = std::nullopt);
    ThemeUnlockFailure failure() const { return failure_; }
    const std::optional<QString>& message() const { return message_; }
    // "ThemeUnlockException(ThemeUnlockFailure.generic, HTTP 201)"
    QString toString() const;
    const char* what() const noexcept override { return what_.constData(); }

private:
    ThemeUnlockFailure failure_;
    std::optional<QString> message_;
    QByteArray what_;
};

class ThemeShopService : public QObject {
    Q_OBJECT

public:
    static inline const QString kOwnedKey = QStringLiteral("owned_app_themes");

    // Restores the owned ids kept on the device and the catalogue's prices.
    ThemeShopService(ThemeCatalog catalog, CreditsService& credits, HttpService& http,
                     prefs::Preferences& preferences, ThemeCubit& cubit, QObject* parent = nullptr);

    // The owned paid themes.
    const QSet<QString>& ownedThemes() const { return owned_; }
    // Theme id → credits of each paid theme.
    const QHash<QString, int>& prices() const { return prices_; }
    int generation() const { return generation_; }

    // No for an id the catalogue lacks, yes for a free theme, else whether it is owned.
    bool isOwned(const QString& themeId) const;
    // The current price; else the catalogue's; 0 for an unknown id.
    int priceOf(const QString& themeId) const;

    QCoro::Task<bool> refresh();
    // Completes once the theme is owned; throws ThemeUnlockException.
    QCoro::Task<void> unlock(QString themeId);
    // After a sign-in: a refresh, then the selection back to "auto" when this account does not own it.
    QCoro::Task<void> reconcile();
    // Forgets ownership and drops the answers still under way.
    void signedOut();

Q_SIGNALS:
    void ownedThemesChanged();
    void pricesChanged();

private:
    void storeOwned(const QStringList& ids);
    QString baseUrl() const;

    ThemeCatalog catalog_;
    CreditsService& credits_;
    HttpService& http_;
    prefs::Preferences& preferences_;
    ThemeCubit& cubit_;
    QSet<QString> owned_;
    QHash<QString, int> prices_;
    int generation_ = 0;
    int ownedWrites_ = 0;
};

}  // namespace zt
