#pragma once
// Whether the one-time "Choose your username" step is due for a user: within the first 7 days of
// the account, until it has been shown once on this installation. The account's creation time is
// looked up once per process while the look-up succeeds; a look-up that gives nothing is forgotten,
// so the next question asks again.

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>

#include "libs/async/shared_result.h"

namespace zt {

namespace async {
class Clock;
}
namespace prefs {
class Preferences;
}

class UsernameStepService {
public:
    // The time the user's account was made, or none when it cannot be learned. A failure counts as none.
    using CreatedAtLookup = std::function<QCoro::Task<std::optional<QDateTime>>(QString userId)>;

    static constexpr qint64 kDueForMs = 7LL * 24 * 3600 * 1000;

    // `prefs` and `clock` must outlive the service.
    UsernameStepService(prefs::Preferences& prefs, CreatedAtLookup createdAt, async::Clock& clock);

    // "username_step_done." + the user id.
    static QString doneKey(const QString& userId);

    // Starts the creation-time look-up early, unless the step was already shown to the user.
    void warmUp(const QString& userId);
    // Not shown yet, and the account is less than 7 days old.
    QCoro::Task<bool> isDue(QString userId);
    // Remembers that the step was shown.
    QCoro::Task<void> complete(QString userId);

private:
    bool done(const QString& userId) const;
    async::SharedResult<std::optional<QDateTime>> createdOf(const QString& userId);
    static QCoro::Task<std::optional<QDateTime>> ask(CreatedAtLookup lookup, QString userId);

    prefs::Preferences& prefs_;
    CreatedAtLookup createdAt_;
    async::Clock& clock_;
    QHash<QString, async::SharedResult<std::optional<QDateTime>>> lookups_;
};

}  // namespace zt
