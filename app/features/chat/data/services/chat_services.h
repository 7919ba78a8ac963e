#pragma once
// The chat services of the service side as the shell registers and calls them. The built ones live
// in their own files, included here for the shell (places, mutes, unread marks, folders, open channel
// rows, join requests, media objects, reports, link previews, activity; the chat interface's client
// is core/services/chat_service.h; the speaker memory is character_selection_storage_service.h, the
// summaries chat_summary_service.h, translation translation_service.h).

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "core/services/chat_channels_open.h"
#include "core/services/chat_folders_service.h"
#include "core/services/chat_mute_service.h"
#include "core/services/chat_places_service.h"
#include "core/services/chat_service.h"
#include "core/services/chat_service_join_requests_api.h"
#include "core/services/chat_unread_service.h"
#include "core/services/media_service.h"
#include "core/services/moderation_service.h"
#include "core/services/websocket_service.h"
#include "features/chat/activity/chat_activity.h"
#include "features/chat/data/link_preview_service.h"
#include "features/chat/data/services/character_selection_storage_service.h"
#include "features/chat/data/services/chat_summary_service.h"
#include "features/chat/data/services/incoming_join_requests_service.h"
#include "features/chat/data/services/translation_service.h"
#include "features/chat/domain/chat.h"

namespace zt::prefs {
class Preferences;
}

namespace zt {

class HttpService;
class SummaryStore;
class AiService;

}  // namespace zt
