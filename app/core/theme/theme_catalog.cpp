/*
 * Turns theme files into a catalogue in two stages: one source's index, theme files and new-items
 * list are read and parsed, then the specs are checked for the two built-in themes and indexed by
 * id. Loading tries the start-up source first and reads the build's own only when that fails.
 * Failures travel between the stages as exceptions.
 */
#include "core/theme/theme_catalog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <exception>
#include <vector>

#include "core/content/content_assets.h"
#include "core/errors/format_exception.h"
#include "core/onboarding/new_items.h"
#include "core/theme/theme_log.h"

namespace zt {

namespace {

// `path` serves only the messages, to tell which file failed.
QJsonObject decodeObject(const QString& text, const QString& path) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        throw FormatException(QStringLiteral("%1 is not valid JSON: %2").arg(path, error.errorString()));
    }
    // Text such as [1] parses without an error and is stopped here.
    if (!document.isObject()) {
        throw FormatException(QStringLiteral("%1 is not a JSON object").arg(path));
    }
    return document.object();
}

QString themePath(const QString& id) {
    return QStringLiteral("assets/themes/") + id + QStringLiteral(".json");
}

// Reads one catalogue from one source; nothing partial ever comes out of it.
QCoro::Task<ThemeCatalog> readCatalog(AssetSource& source) {
    // The new-items list loads alongside the theme files; it never fails.
    QCoro::Task<NewItems> newItems = NewItems::load(&source);

    const QJsonObject index =
        decodeObject(co_await source.loadString(ThemeCatalog::kIndexPath), ThemeCatalog::kIndexPath);
    const QJsonValue themes = index.value(QStringLiteral("themes"));
    // A missing key gives an undefined value and throws here too. An empty array passes and fails
    // later, in fromSpecs, for want of the built-in themes.
    if (!themes.isArray()) {
        throw FormatException(QStringLiteral("Theme index: \"themes\" must be an array"));
    }
    QStringList ids;
    for (const QJsonValue& id : themes.toArray()) {
        // Without this check a number would become an empty string and ask for
        // "assets/themes/.json".
        if (!id.isString()) {
            throw FormatException(QStringLiteral("Theme index: \"themes\" must hold only strings"));
        }
        ids.append(id.toString());
    }

    // Every file read is started before any is awaited, so the reads overlap.
    std::vector<QCoro::Task<QString>> reads;
    reads.reserve(ids.size());
    for (const QString& id : ids) {
        reads.push_back(source.loadString(themePath(id)));
    }
    QStringList texts;
    std::exception_ptr failure;
    // Goes on after a failure and keeps only the first one. With the new-items list awaited below
    // as well, no read is still running when the failure is rethrown.
    for (auto& read : reads) {
        try {
            texts.append(co_await std::move(read));
        } catch (...) {
            if (!failure) {
                failure = std::current_exception();
            }
        }
    }
    const NewItems fresh = co_await std::move(newItems);
    // A failed read adds nothing to `texts`, so its positions match `ids` only when none failed.
    // The throw has to come before the loop that pairs them.
    if (failure) {
        std::rethrow_exception(failure);
    }

    QList<ThemeSpec> specs;
    specs.reserve(ids.size());
    for (qsizetype i = 0; i < ids.size(); ++i) {
        // The index entry only picks the file; from here on the theme goes by the id written
        // inside it.
        specs.append(ThemeSpec::fromJson(decodeObject(texts[i], themePath(ids[i]))));
    }
    co_return ThemeCatalog::fromSpecs(std::move(specs), fresh);
}

}  // namespace

ThemeCatalog ThemeCatalog::fromSpecs(QList<ThemeSpec> specs) {
    return fromSpecs(std::move(specs), NewItems());
}

ThemeCatalog ThemeCatalog::fromSpecs(QList<ThemeSpec> specs, const NewItems& newItems) {
    auto data = std::make_shared<Data>();
    // The positions stay right after `specs` is moved into `all`, because the order does not
    // change.
    for (qsizetype i = 0; i < specs.size(); ++i) {
        data->byId.insert(specs[i].id, i);  // a later file with the same id wins
    }
    // light() and dark() dereference byId without a null check and rely on this.
    if (!data->byId.contains(kLightId) || !data->byId.contains(kDarkId)) {
        throw StateException(QStringLiteral("Theme catalog is missing zantux or zantux_dark"));
    }
    // Has to run before `specs` is moved from below.
    data->ordered = NewItems::newFirst(newItems, QStringLiteral("theme"), specs,
                                       [](const ThemeSpec& spec) { return spec.id; });
    data->all = std::move(specs);
    return ThemeCatalog(std::move(data));
}

QCoro::Task<ThemeCatalog> ThemeCatalog::load() {
    co_return co_await load(ContentAssets::startup(), ContentAssets::builtIn());
}

QCoro::Task<ThemeCatalog> ThemeCatalog::load(AssetSource& startup, AssetSource& builtIn) {
    // With one source there is nothing to fall back on, so its failure goes straight to the
    // caller.
    if (&startup == &builtIn) {
        co_return co_await readCatalog(builtIn);
    }
    // co_await is not allowed inside a catch handler. The handler therefore only logs, and an
    // empty `published` leads on to the second read after it.
    std::optional<ThemeCatalog> published;
    try {
        published = co_await readCatalog(startup);
    } catch (const std::exception& failure) {
        qCDebug(lcTheme).noquote() << QStringLiteral(
                                          "⚠️ Published themes unreadable, using the build's own: ") +
                                          failureText(failure);
    }
    if (published) {
        co_return std::move(*published);
    }
    co_return co_await readCatalog(builtIn);
}

const ThemeSpec* ThemeCatalog::byId(const QString& id) const {
    const auto found = data_->byId.constFind(id);
    return found == data_->byId.constEnd() ? nullptr : &data_->all[*found];
}

// Filters `ordered`, not `all`, so new themes lead here too. A price below 0 would count as paid.
QList<ThemeSpec> ThemeCatalog::paid() const {
    QList<ThemeSpec> specs;
    for (const ThemeSpec& spec : data_->ordered) {
        if (spec.price != 0) {
            specs.append(spec);
        }
    }
    return specs;
}

QList<ThemeSpec> ThemeCatalog::free() const {
    QList<ThemeSpec> specs;
    for (const ThemeSpec& spec : data_->ordered) {
        if (spec.price == 0) {
            specs.append(spec);
        }
    }
    return specs;
}

}  // namespace zt
