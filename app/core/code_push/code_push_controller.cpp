/*
 * Turns launch, return-to-front and account events into checks that read the groups, pick a track
 * and ask the updater for a patch. check() starts runAll(), which repeats run() for as long as an
 * account change set recheck_ meanwhile. The patch number found is kept in downloadedPatch_, and
 * pagePatch() weighs it against the stored record. The coroutines watch the controller through a
 * QPointer, because it can be destroyed while they are suspended.
 */
#include "core/code_push/code_push_controller.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>
#include <QRegularExpression>

#include "core/code_push/patchline_code_push_updater.h"
#include "libs/async/clock.h"
#include "libs/prefs/preferences.h"

Q_LOGGING_CATEGORY(lcCodePush, "zt.codepush")

namespace zt {

namespace {

// An already completed result, so a call with nothing to do can be awaited like one that started a
// check.
async::SharedResult<void> settled() {
    async::Completer<void> done;
    done.complete();
    return done.result();
}

QString failureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace

CodePushUpdater::~CodePushUpdater() = default;

QStringList idTokenGroups(const QString& idToken) {
    const QStringList parts = idToken.split(QLatin1Char('.'));
    if (parts.size() != 3) {
        return {};
    }
    QByteArray payload = parts.at(1).toLatin1();
    // Token parts come without "=" padding, so it is put back up to a multiple of four: 6
    // characters gain two.
    while (payload.size() % 4 != 0) {
        payload.append('=');
    }
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        payload, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return {};
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*decoded, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return {};
    }
    const QJsonObject claims = document.object();
    QJsonValue claim = claims.value(QStringLiteral("cognito:groups"));
    // A null claim counts as absent, but a claim of an unusable type does not fall back: an object
    // under "cognito:groups" gives an empty list even if "groups" is present.
    if (claim.isUndefined() || claim.isNull()) {
        claim = claims.value(QStringLiteral("groups"));
    }
    QStringList groups;
    if (claim.isArray()) {
        for (const QJsonValue& group : claim.toArray()) {
            if (group.isString()) {
                groups.append(group.toString());
            }
        }
    } else if (claim.isString()) {
        QString text = claim.toString();
        // Brackets become blanks, so "[a, b]" turns into " a, b " and the split yields "a" and
        // "b"; the empty pieces at the ends are skipped.
        text.replace(QLatin1Char('['), QLatin1Char(' ')).replace(QLatin1Char(']'), QLatin1Char(' '));
        static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
        groups = text.split(separators, Qt::SkipEmptyParts);
    }
    return groups;
}

QString codePushTrackFor(const QStringList& groups) {
    return groups.contains(QStringLiteral("code-push-testers")) ? QStringLiteral("staging")
                                                                : QStringLiteral("stable");
}

CodePushController::CodePushController(AccountGroups groups, prefs::Preferences& preferences, QString release,
                                       std::unique_ptr<CodePushUpdater> updater, async::Clock* clock, Log log,
                                       QObject* parent)
    : QObject(parent),
      groups_(std::move(groups)),
      preferences_(preferences),
      release_(std::move(release)),
      updater_(updater ? std::move(updater) : std::make_unique<PatchlineCodePushUpdater>()),
      clock_(clock ? *clock : async::defaultClock()),
      log_(std::move(log)) {}

CodePushController::~CodePushController() = default;

void CodePushController::log(const QString& text) const {
    if (log_) {
        log_(text);
    } else {
        qCDebug(lcCodePush).noquote() << text;
    }
}

async::SharedResult<void> CodePushController::started() {
    // Set even when the updater is unavailable; until then accountChanged() does nothing.
    started_ = true;
    return check();
}

async::SharedResult<void> CodePushController::resumed() {
    // The comparison is strict, so a return exactly 60,000 ms after the last start checks again.
    // An empty time means no check has begun or the last one could not tell the groups.
    if (lastCheckAt_ && clock_.monotonicMs() - *lastCheckAt_ < kMinGapMs) {
        return settled();
    }
    return check();
}

async::SharedResult<void> CodePushController::accountChanged() {
    if (!started_ || disposed_ || !updater_->isAvailable()) {
        return settled();
    }
    if (!checking_) {
        return check();
    }
    // The running pass may already have read the old groups. A flag rather than a counter makes
    // several changes cost one extra run.
    recheck_ = true;
    return running_ ? *running_ : settled();
}

async::SharedResult<void> CodePushController::check() {
    if (disposed_ || !updater_->isAvailable()) {
        return settled();
    }
    if (checking_ && running_) {
        return *running_;
    }
    checking_ = true;
    async::SharedResult<void> result = async::shared(runAll());
    // runAll() can finish inside the call above when nothing suspends. It has then cleared
    // checking_ and running_, and storing the result would leave a finished check in running_.
    if (checking_) {
        running_ = result;  // still running: later callers join it
    }
    return result;
}

QCoro::Task<void> CodePushController::runAll() {
    const QPointer<CodePushController> self(this);
    do {
        // Cleared before the run, so that a change arriving during it is still seen by the loop
        // condition.
        recheck_ = false;
        co_await run();
        if (!self) {
            co_return;
        }
    } while (recheck_ && !disposed_);
    // Must come before the signal: pagePatch() gives none while checking_ is set, so neither the
    // test below nor a listener asking for the patch would find it.
    checking_ = false;
    running_.reset();
    if (!disposed_ && pagePatch()) {
        Q_EMIT changed();
    }
}

QCoro::Task<void> CodePushController::run() {
    const QPointer<CodePushController> self(this);
    // Taken at the start, so the gap runs from the beginning of a check, and a repeated run moves
    // it forward.
    lastCheckAt_ = clock_.monotonicMs();
    std::exception_ptr failure;
    try {
        const std::optional<QStringList> groups = co_await accountGroups();
        if (!self) {
            co_return;
        }
        if (!groups) {
            lastCheckAt_.reset();  // the next return to the front tries again
            co_return;
        }
        const QString track = codePushTrackFor(*groups);
        const CodePushStatus status = co_await updater_->checkForUpdate(track);
        if (!self) {
            co_return;
        }
        if (status == CodePushStatus::outdated) {
            log(QStringLiteral("📦 Code push: a patch on ") + track + QStringLiteral(", downloading"));
            co_await updater_->update(track);
            if (!self) {
                co_return;
            }
            co_await readDownloaded();
        } else if (status == CodePushStatus::restartRequired) {
            // The patch is already on the device, so only its number is read.
            co_await readDownloaded();
        }
    } catch (...) {
        // Unlike unknown groups, a failure here keeps lastCheckAt_, so the next return still waits
        // out the gap.
        failure = std::current_exception();
    }
    if (failure && self) {
        log(QStringLiteral("⚠️ Code push check failed: ") + failureText(failure));
    }
}

QCoro::Task<std::optional<QStringList>> CodePushController::accountGroups() {
    const QPointer<CodePushController> self(this);
    std::exception_ptr failure;
    std::optional<QStringList> groups;
    try {
        // Without a groups function the result stays empty, which run() treats as unknown groups.
        if (groups_) {
            groups = co_await groups_();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (self) {
            log(QStringLiteral("⚠️ Code push: groups unknown, no download yet: ") + failureText(failure));
        }
        co_return std::nullopt;
    }
    co_return groups;
}

QCoro::Task<void> CodePushController::readDownloaded() {
    const QPointer<CodePushController> self(this);
    const std::optional<qint64> next = co_await updater_->nextPatch();
    if (!self) {
        co_return;
    }
    const std::optional<qint64> current = co_await updater_->currentPatch();
    if (!self) {
        co_return;
    }
    // With 3 running and 4 next, 4 is recorded; a later check finding 4 again logs nothing. If 4
    // is already running there is nothing to announce. An unknown current patch differs from any
    // number, so the next one counts as new.
    if (next && next != current && next != downloadedPatch_) {
        log(QStringLiteral("📦 Code push: patch %1 downloaded, applies at next launch").arg(*next));
        downloadedPatch_ = next;
    }
}

std::optional<qint64> CodePushController::shownPatch() const {
    const std::optional<QString> stored = preferences_.getString(kShownKey);
    if (!stored) {
        return std::nullopt;
    }
    // The last "#" separates the parts, so "1.18.0+30#4" gives the release "1.18.0+30" and patch
    // 4, and a "#" within the release would do no harm.
    const qsizetype hash = stored->lastIndexOf(QLatin1Char('#'));
    if (hash < 0 || stored->left(hash) != release_) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 patch = stored->mid(hash + 1).toLongLong(&ok);
    if (!ok) {
        return std::nullopt;
    }
    return patch;
}

std::optional<qint64> CodePushController::pagePatch() const {
    if (!downloadedPatch_ || checking_ || downloadedPatch_ == shownPatch()) {
        return std::nullopt;
    }
    return downloadedPatch_;
}

QCoro::Task<void> CodePushController::pageShown(qint64 patch) {
    // One key holds one record, so this replaces the previous one. It is written even after
    // dispose(), which only silences the signal.
    preferences_.setString(kShownKey, release_ + QLatin1Char('#') + QString::number(patch));
    if (!disposed_) {
        Q_EMIT changed();
    }
    co_return;
}

void CodePushController::dispose() {
    // Cancels nothing: a run in progress goes on to its end, but is not repeated and emits no
    // signal.
    disposed_ = true;
}

}  // namespace zt
