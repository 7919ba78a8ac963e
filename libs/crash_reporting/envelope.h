#pragma once
// The ingest service's envelope format: a header line, then one item header line and the item's
// payload per item. We send one event per envelope.

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>

#include "libs/crash_reporting/event.h"

namespace zt::crash_reporting {

inline constexpr char kClientName[] = "zantu.crash/1.0";

// The event's JSON payload (ids, level, times, tags, breadcrumbs, exceptions, contexts).
QJsonObject eventToJson(const Event& event);

// A whole envelope for one event, ready to post.
QByteArray makeEnvelope(const Event& event, const QDateTime& sentAt);

// ISO-8601 UTC time with milliseconds, as the ingest service reads it.
QString wireTime(const QDateTime& time);

}  // namespace zt::crash_reporting
