#pragma once
// The client of the service's dice endpoints below the chat interface's base (CHAT_API_URL):
//
//   GET    /dice/themes                      200       the catalogue
//   GET    /dice/themes/<id>                 200       a theme
//   POST   /dice/themes                      200, 201  {"prompt"}                   a purchase
//   POST   /dice/themes/upload               200, 201  {"image_base64", "name"?}    a purchase
//   PATCH  /dice/themes/<id>                 200       only the given options       a theme
//   POST   /dice/themes/<id>/regenerate      200       {}                           a theme
//   DELETE /dice/themes/<id>                 200, 204
//   POST   /dice/themes/restore-starters     200       {}                           the catalogue
//   POST   /dice/sets/<id>/buy               200, 201  {}                           a set purchase
//
// Every failure reaches the caller as a DiceException with a text for the user and a kind: the
// refusals each operation knows (the server's trimmed "error" where it has one), 429 as
// `rateLimited` (except restoring the starters), lost connections as `offline`, anything else as
// `generic`. Without a base address nothing is sent: the catalogue is the offline one and every other
// operation fails as not available. Ids go into paths as one encoded segment.
//
// The service keeps no state; spends are reported to analytics, the stored balance is left to the
// callers. UI thread only.

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>
#include <exception>
#include <optional>

#include "core/services/dice_theme_catalog.h"

namespace zt::dotenv {
class DotEnv;
}

namespace zt {

class HttpService;

enum class DiceErrorKind { generic, insufficientCredits, limitReached, notFound, offline, rateLimited };

class DiceException : public std::exception {
public:
    DiceException(QString message, DiceErrorKind kind);

    const QString& message() const { return message_; }
    DiceErrorKind kind() const { return kind_; }
    const char* what() const noexcept override { return what_.constData(); }

    bool operator==(const DiceException& other) const {
        return message_ == other.message_ && kind_ == other.kind_;
    }

private:
    QString message_;
    DiceErrorKind kind_;
    QByteArray what_;
};

// The options of an edit; only what is given is sent. `autoInk` sends "auto" as the ink.
struct DiceThemeUpdate {
    std::optional<QString> name;
    std::optional<DiceFinish> finish;
    std::optional<DiceGlyph> glyph;
    std::optional<QRgb> pip;
    bool autoInk = false;
};

class DiceService {
public:
    // The base is CHAT_API_URL of `env`; empty when the key is missing or the file is not loaded.
    DiceService(HttpService& http, const dotenv::DotEnv& env);
    DiceService(HttpService& http, QString baseUrl);
    virtual ~DiceService() = default;

    const QString& baseUrl() const { return base_; }

    virtual QCoro::Task<DiceThemeCatalog> getThemes();
    virtual QCoro::Task<DiceThemeSpec> getTheme(QString id);
    virtual QCoro::Task<DiceThemePurchase> createTheme(QString description);
    virtual QCoro::Task<DiceThemePurchase> uploadTheme(QByteArray picture, QString name);
    virtual QCoro::Task<DiceThemeSpec> updateTheme(QString id, DiceThemeUpdate options);
    virtual QCoro::Task<DiceThemeSpec> regenerateTheme(QString id);
    virtual QCoro::Task<void> deleteTheme(QString id);
    virtual QCoro::Task<DiceThemeCatalog> restoreStarters();
    virtual QCoro::Task<DiceSetPurchase> buySet(QString setId);

private:
    QString url(const QString& path) const { return base_ + path; }

    HttpService& http_;
    QString base_;
};

}  // namespace zt
