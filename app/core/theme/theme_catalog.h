#pragma once
// The colour themes of the application, loaded once at start from the theme files and never changed
// afterwards. Always holds the light "zantux" and the dark "zantux_dark".
//
// A catalogue is a cheap handle on shared immutable data: copies share it, and the specs that
// `byId` points to live as long as any copy of the catalogue.

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QString>
#include <memory>

#include "core/theme/theme_spec.h"

namespace zt {

class AssetSource;
class NewItems;

class ThemeCatalog {
public:
    static inline const QString kIndexPath = QStringLiteral("assets/themes/index.json");
    static inline const QString kLightId = QStringLiteral("zantux");
    static inline const QString kDarkId = QStringLiteral("zantux_dark");

    // Builds a catalogue from parsed specs in index order. `ordered` puts the ids that `newItems`
    // lists for the kind "theme" first. Throws StateException when "zantux" or "zantux_dark" is
    // missing.
    static ThemeCatalog fromSpecs(QList<ThemeSpec> specs, const NewItems& newItems);
    static ThemeCatalog fromSpecs(QList<ThemeSpec> specs);

    // Reads the index and every theme file through the start-up content source. Published themes
    // that cannot be read in any way are replaced as a whole by the build's own; a failure of the
    // build's own themes is thrown.
    static QCoro::Task<ThemeCatalog> load();
    // The same over explicit sources; when `startup` is `builtIn` there is no second attempt.
    static QCoro::Task<ThemeCatalog> load(AssetSource& startup, AssetSource& builtIn);

    // Every spec in index order (an id listed twice appears twice).
    const QList<ThemeSpec>& all() const { return data_->all; }
    // New themes first, each group in index order.
    const QList<ThemeSpec>& ordered() const { return data_->ordered; }
    // The spec of an id (the one read later when two files share it); null when none.
    const ThemeSpec* byId(const QString& id) const;
    bool contains(const QString& id) const { return byId(id) != nullptr; }

    const ThemeSpec& light() const { return *byId(kLightId); }
    const ThemeSpec& dark() const { return *byId(kDarkId); }
    // `ordered` with a price other than 0, and with price 0.
    QList<ThemeSpec> paid() const;
    QList<ThemeSpec> free() const;

    // Two handles on the same loaded data.
    bool operator==(const ThemeCatalog& other) const { return data_ == other.data_; }

private:
    struct Data {
        QList<ThemeSpec> all;
        QList<ThemeSpec> ordered;
        QHash<QString, qsizetype> byId;  // index into `all`
    };
    explicit ThemeCatalog(std::shared_ptr<const Data> data) : data_(std::move(data)) {}

    std::shared_ptr<const Data> data_;
};

}  // namespace zt
