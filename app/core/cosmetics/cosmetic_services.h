#pragma once
// The cosmetics services the shell builds, loads and resets: the motion and effects settings, the
// cosmetics shop, users' appearances, and the start-up load of the cosmetics catalogue. Until the
// cosmetics layer fills them in the catalogue is empty and nobody wears anything.

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/cosmetics/cosmetic_settings.h"
#include "core/cosmetics/cosmetics_catalog.h"

namespace zt::prefs {
class Preferences;
}

namespace zt {

class CreditsService;
class HttpService;

// The cosmetics catalogue, with the picture cosmetics' index read beside it: after the published
// content is open. A failed catalogue load throws (start-up fails with it); the index never does.
QCoro::Task<std::shared_ptr<CosmeticsCatalog>> loadCosmeticsCatalog();

class CosmeticsShopService {
public:
    CosmeticsShopService(CosmeticsCatalog&, CreditsService&, HttpService&, prefs::Preferences&) {}

    // Reloads offers and owned cosmetics.
    QCoro::Task<void> refresh();
    void signedOut() {}
};

// A user's public profile as appearances know it.
struct PublicProfile {
    std::optional<QString> username;
    std::optional<QString> picture;
    std::optional<QDateTime> memberSince;
    bool operator==(const PublicProfile&) const = default;
};

class AppearanceService {
public:
    using BalanceRefresher = std::function<void()>;

    AppearanceService(BalanceRefresher refreshBalance, QString profileBase, HttpService&,
                      prefs::Preferences&);

    // The user's public profile, cached per user; none when unknown.
    QCoro::Task<std::optional<PublicProfile>> profile(QString userId);
    // Loads the user's own appearance.
    QCoro::Task<void> loadMine(QString userId);
    void reset() {}

private:
    BalanceRefresher refreshBalance_;
    QString profileBase_;
};

}  // namespace zt
