#pragma once
// The times the chat list shows: a row's last activity, an invitation's or join request's age, and
// until when a chat is muted. Each takes "now" from its caller (the injectable clock) and the
// catalogue's locale.
//
// Row and invitation ages count whole 24-hour periods (now − time, truncated towards zero), not
// calendar days: 23 hours ago is still "HH:mm", 25 hours ago is "Yesterday" on a row.

#include <QDateTime>
#include <QString>

namespace zt {

class AppLocalizations;

// 0 periods: "HH:mm"; 1: "Yesterday"; more than 6: "MMM d"; 2 to 6, and any time more than a
// day ahead: the weekday's name.
QString formatChatListDate(const AppLocalizations& texts, const QDateTime& time, const QDateTime& now);
// The same without "Yesterday" (invitation and join-request rows).
QString formatInvitationDate(const AppLocalizations& texts, const QDateTime& time, const QDateTime& now);
// "Muted until you unmute it" for a mute without end; else "Muted until " + the time of day, after
// the short weekday (another calendar day, less than 6 days ahead) or "MMM d," (6 days or more).
QString mutedUntilText(const AppLocalizations& texts, const QDateTime& until, const QDateTime& now);

}  // namespace zt
