#pragma once
// The logging category of the per-account chat services ("zt.chat.services": places, mutes, unread
// marks, folders, settings sync, join requests, media objects, reports, link previews). Warning lines
// start with the warning sign and name their component ("⚠️ [Places] pin failed: …").

#include <QLoggingCategory>
#include <QString>

namespace zt {

Q_DECLARE_LOGGING_CATEGORY(lcChatServices)

// Logs "⚠️ " + text as a warning of the category.
void chatServicesWarning(const QString& text);

}  // namespace zt
