#pragma once
// How every screen shows a message's time, the short label of its kind and its bubble colour, so the
// rows, the day dividers, the details screen and the previews agree.
//
//     meta.setText(MessagePresentation::formatTimestamp(m.createdAt, l10n, u"en_US"_s, now));
//
// Ages are whole 24-hour periods (not calendar days): a line of yesterday 23:00 seen at 08:00 is
// 0 days old. Pure functions; `now` is the caller's clock.

#include <QColor>
#include <QDateTime>
#include <QString>

#include "features/chat/domain/message.h"

namespace zt {

class AppLocalizations;
struct ZtTokens;

class MessagePresentation {
public:
    MessagePresentation() = delete;

    // Whole 24-hour periods from `time` to `now`, truncated toward zero (negative in the future).
    static qint64 wholeDays(const QDateTime& time, const QDateTime& now);

    // "HH:mm" today, "Yesterday HH:mm" one day back, the weekday and time for 2 to 6 days (and for
    // a time more than a day ahead), "MMM d, HH:mm" beyond.
    static QString formatTimestamp(const QDateTime& time, const AppLocalizations& l10n, const QString& locale,
                                   const QDateTime& now);

    // "AI" for an AI's in-character line, "IC", "OOC", the narrator label ("Narrator" without a
    // catalogue), nothing for a system line.
    static QString typeLabel(MessageType type, bool isAi = false, const AppLocalizations* l10n = nullptr);

    // The user's own lines take the primary container colour; others their type's bubble colour.
    static QColor typeColor(MessageType type, const ZtTokens& tokens, bool isCurrentUser = false);
};

}  // namespace zt
