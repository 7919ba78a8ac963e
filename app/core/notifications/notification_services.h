#pragma once
// The notification services the shell builds, starts and resets: notification settings, the push
// path (switched off on the desktop: its starts complete at once and its streams never fire but the
// friend one), notification permissions and prompts, the rich-push offer and the taskbar badge.

#include <qcoro/qcorotask.h>

#include <functional>

#include "core/notifications/notification_prompts.h"
#include "core/notifications/notification_settings.h"
#include "core/services/app_icon_badge.h"
#include "core/services/push_notification_service.h"
#include "core/utils/bool_notifier.h"

namespace zt {

// Whether the service offers rich push (pictures and replies in notifications): starts at the
// remembered switch and follows the service's feature answer.
class RichPushOffered : public BoolNotifier {
public:
    // The rich-push flag of the feature answer; may fail.
    using Reader = std::function<QCoro::Task<bool>()>;
    RichPushOffered(bool start, Reader reader) : BoolNotifier(start), reader_(std::move(reader)) {}

    // Reads the feature answer and takes its flag; a failure is logged and keeps the value. Never fails.
    QCoro::Task<void> refresh();

private:
    Reader reader_;
};

}  // namespace zt
