#pragma once
// Date formatters by pattern and locale, made once and kept (screens format many dates with few
// patterns). Patterns are QLocale date-time patterns ("d MMM yyyy", "HH:mm").

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace zt {

class DateFormatter {
public:
    DateFormatter(QString pattern, const QString& localeName);

    QString format(const QDateTime& time) const;
    const QString& pattern() const { return pattern_; }
    const QLocale& locale() const { return locale_; }

private:
    QString pattern_;
    QLocale locale_;
};

// The cached formatter of `pattern` in `localeName` ("de", "pt_BR"); entries are never removed.
const DateFormatter& dateFormat(const QString& pattern, const QString& localeName);

// `time` in local time, written the way `localeName` writes the fields of a skeleton ("jm": hour and
// minute in the locale's clock, "MMMd": abbreviated month and day, "yMMMd": with the year), in the
// locale's own order and punctuation. The locale's pattern for each skeleton is found once and kept.
// UI thread only.
QString skeletonDate(const QString& skeleton, const QString& localeName, const QDateTime& time);

}  // namespace zt
