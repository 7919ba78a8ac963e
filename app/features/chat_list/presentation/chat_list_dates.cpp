/*
 * Turns times into the chat list's texts along two routes. Row and invitation ages share one
 * function that counts elapsed 24-hour periods, with a flag for the one word they differ in; mute
 * ends compare calendar dates instead. Both routes format through one helper that converts to
 * local time and takes the catalogue's locale.
 */
#include "features/chat_list/presentation/chat_list_dates.h"

#include <QWidget>

#include "core/services/chat_mute_service.h"
#include "core/utils/date_formats.h"
#include "l10n/app_localizations.h"

namespace zt {

namespace {

constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;

qint64 wholeDays(const QDateTime& time, const QDateTime& now) {
    // Integer division truncates towards zero, as the rule asks.
    return (now.toMSecsSinceEpoch() - time.toMSecsSinceEpoch()) / kDayMs;
}

QString format(const AppLocalizations& texts, const QString& pattern, const QDateTime& time) {
    return dateFormat(pattern, texts.localeName()).format(time.toLocalTime());
}

QString ageText(const AppLocalizations& texts, const QDateTime& time, const QDateTime& now, bool yesterday) {
    const qint64 days = wholeDays(time, now);
    if (days == 0) {
        return format(texts, QStringLiteral("HH:mm"), time);
    }
    if (days == 1 && yesterday) {
        return texts.yesterday();
    }
    // Negative counts pass this test and end at the weekday below: two days ahead gives −2. An
    // hour ahead truncates to 0 and has already returned as a time of day.
    if (days > 6) {
        return format(texts, QStringLiteral("MMM d"), time);
    }
    return format(texts, QStringLiteral("dddd"), time);
}

}  // namespace

QString formatChatListDate(const AppLocalizations& texts, const QDateTime& time, const QDateTime& now) {
    return ageText(texts, time, now, true);
}

QString formatInvitationDate(const AppLocalizations& texts, const QDateTime& time, const QDateTime& now) {
    return ageText(texts, time, now, false);
}

QString mutedUntilText(const AppLocalizations& texts, const QDateTime& until, const QDateTime& now) {
    if (ChatMuteService::isAlways(until)) {
        return texts.chatMutedAlways();
    }
    const QDateTime local = until.toLocalTime();
    const QString clock = format(texts, QStringLiteral("HH:mm"), local);
    if (local.date() == now.toLocalTime().date()) {
        return texts.chatMutedUntil(clock);
    }
    // A weekday alone would become ambiguous a week on. From Tuesday 10:00, an end on Monday 09:59
    // still reads "Mon 09:59"; one minute later it reads as a date.
    if (now.msecsTo(until) >= 6 * kDayMs) {
        return texts.chatMutedUntil(format(texts, QStringLiteral("MMM d"), local) + QStringLiteral(", ") +
                                    clock);
    }
    return texts.chatMutedUntil(format(texts, QStringLiteral("ddd"), local) + QLatin1Char(' ') + clock);
}

}  // namespace zt
