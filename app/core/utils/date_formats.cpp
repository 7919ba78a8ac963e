#include "core/utils/date_formats.h"

#include <map>

namespace zt {

DateFormatter::DateFormatter(QString pattern, const QString& localeName)
    : pattern_(std::move(pattern)), locale_(localeName) {}

QString DateFormatter::format(const QDateTime& time) const {
    return locale_.toString(time, pattern_);
}

const DateFormatter& dateFormat(const QString& pattern, const QString& localeName) {
    // std::map keeps every formatter at one address for good, so callers may hold the reference.
    static std::map<QString, DateFormatter> cache;
    const QString key = pattern + QLatin1Char('|') + localeName;
    auto it = cache.find(key);
    if (it == cache.end()) {
        it = cache.emplace(key, DateFormatter(pattern, localeName)).first;
    }
    return it->second;
}

}  // namespace zt
