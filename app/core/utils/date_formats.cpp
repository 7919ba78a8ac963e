/*
 * Formats dates by two routes that share a caching scheme: Qt's locale for explicit patterns, and
 * ICU for skeletons, whose pattern is worked out per locale. Each route has a static map keyed by
 * pattern or skeleton plus locale, filled on first use without a lock.
 */
#include "core/utils/date_formats.h"

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

#include <map>
#include <memory>

namespace zt {

DateFormatter::DateFormatter(QString pattern, const QString& localeName)
    : pattern_(std::move(pattern)), locale_(localeName) {}

QString DateFormatter::format(const QDateTime& time) const {
    return locale_.toString(time, pattern_);
}

const DateFormatter& dateFormat(const QString& pattern, const QString& localeName) {
    // std::map keeps every formatter at one address for good, so callers may hold the reference.
    static std::map<QString, DateFormatter> cache;
    // The bar keeps the two parts apart, so different pairs do not run together into one key.
    const QString key = pattern + QLatin1Char('|') + localeName;
    auto it = cache.find(key);
    if (it == cache.end()) {
        it = cache.emplace(key, DateFormatter(pattern, localeName)).first;
    }
    return it->second;
}

QString skeletonDate(const QString& skeleton, const QString& localeName, const QDateTime& time) {
    // Qt has no skeletons: ICU's pattern generator gives each locale's form of the fields.
    static std::map<QString, std::unique_ptr<icu::SimpleDateFormat>> cache;
    const QString key = skeleton + QLatin1Char('|') + localeName;
    auto it = cache.find(key);
    if (it == cache.end()) {
        std::unique_ptr<icu::SimpleDateFormat> made;
        UErrorCode status = U_ZERO_ERROR;
        // ICU names locales with an underscore, so "pt-BR" becomes "pt_BR".
        const icu::Locale locale(localeName.toUtf8().replace('-', '_').constData());
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(locale, status));
        if (U_SUCCESS(status) && generator) {
            const icu::UnicodeString wanted(reinterpret_cast<const char16_t*>(skeleton.utf16()),
                                            int32_t(skeleton.size()));
            const icu::UnicodeString pattern = generator->getBestPattern(wanted, status);
            if (U_SUCCESS(status)) {
                made = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
                if (U_FAILURE(status)) {
                    made.reset();
                }
            }
        }
        // A failed attempt is stored as null, so later calls go straight to the fallback instead
        // of asking ICU again.
        it = cache.emplace(key, std::move(made)).first;
    }
    if (!it->second) {
        // An unknown locale or skeleton: the locale's short date and time rather than nothing.
        return QLocale(localeName).toString(time.toLocalTime(), QLocale::ShortFormat);
    }
    icu::UnicodeString text;
    // UDate also counts milliseconds since the epoch, so the moment passes unchanged and the
    // formatter applies the time zone.
    it->second->format(UDate(time.toMSecsSinceEpoch()), text);
    // The length is passed because ICU's buffer need not end in a zero.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

}  // namespace zt
