/*
 * Turns an Event into the bytes that are posted. eventToJson builds the payload with the help of
 * the breadcrumb and frame converters, and makeEnvelope puts the envelope and item headers in
 * front of it. Optional fields that are empty are left out instead of being sent as empty values.
 * The functions keep no state, so the same event and send time give the same bytes.
 */
#include "libs/crash_reporting/envelope.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace zt::crash_reporting {

QString wireTime(const QDateTime& time) {
    // Converting to UTC first makes the text end in Z: 14:00 at +02:00 becomes 12:00:00.000Z on
    // the same day.
    return time.toUTC().toString(Qt::ISODateWithMs);
}

namespace {

QJsonObject breadcrumbToJson(const Breadcrumb& crumb) {
    // Time, type and level are written for every crumb; the fields below only when they hold
    // something.
    QJsonObject json{{QStringLiteral("timestamp"), wireTime(crumb.timestamp)},
                     {QStringLiteral("type"), crumb.type},
                     {QStringLiteral("level"), levelName(crumb.level)}};
    if (!crumb.category.isEmpty()) {
        json.insert(QStringLiteral("category"), crumb.category);
    }
    if (!crumb.message.isEmpty()) {
        json.insert(QStringLiteral("message"), crumb.message);
    }
    if (!crumb.data.isEmpty()) {
        json.insert(QStringLiteral("data"), crumb.data);
    }
    return json;
}

QJsonObject frameToJson(const StackFrame& frame) {
    QJsonObject json;
    if (!frame.filename.isEmpty()) {
        json.insert(QStringLiteral("filename"), frame.filename);
    }
    if (!frame.absPath.isEmpty()) {
        json.insert(QStringLiteral("abs_path"), frame.absPath);
    }
    if (!frame.function.isEmpty()) {
        json.insert(QStringLiteral("function"), frame.function);
    }
    if (frame.lineno > 0) {
        json.insert(QStringLiteral("lineno"), frame.lineno);
    }
    return json;
}

}  // namespace

// The event's throwable is not written here; it serves the filters, and its text travels in the
// exception entries.
QJsonObject eventToJson(const Event& event) {
    QJsonObject json{{QStringLiteral("event_id"), event.eventId},
                     {QStringLiteral("timestamp"), wireTime(event.timestamp)},
                     {QStringLiteral("platform"), QStringLiteral("native")},
                     {QStringLiteral("level"), levelName(event.level)}};
    if (!event.environment.isEmpty()) {
        json.insert(QStringLiteral("environment"), event.environment);
    }
    if (!event.release.isEmpty()) {
        json.insert(QStringLiteral("release"), event.release);
    }
    if (!event.logger.isEmpty()) {
        json.insert(QStringLiteral("logger"), event.logger);
    }
    if (!event.message.isEmpty()) {
        json.insert(QStringLiteral("message"), QJsonObject{{QStringLiteral("formatted"), event.message}});
    }
    if (!event.tags.isEmpty()) {
        QJsonObject tags;
        for (auto it = event.tags.cbegin(); it != event.tags.cend(); ++it) {
            tags.insert(it.key(), it.value());
        }
        json.insert(QStringLiteral("tags"), tags);
    }
    if (!event.exceptions.isEmpty()) {
        QJsonArray values;
        for (const ExceptionEntry& entry : event.exceptions) {
            // Type and value are written even when empty, unlike the stack trace, which needs at
            // least one frame.
            QJsonObject value{{QStringLiteral("type"), entry.type}, {QStringLiteral("value"), entry.value}};
            if (!entry.frames.isEmpty()) {
                QJsonArray frames;
                // Frames keep their order, so the list must already run from the outermost call to
                // the innermost.
                for (const StackFrame& frame : entry.frames) {
                    frames.append(frameToJson(frame));
                }
                value.insert(QStringLiteral("stacktrace"), QJsonObject{{QStringLiteral("frames"), frames}});
            }
            values.append(value);
        }
        json.insert(QStringLiteral("exception"), QJsonObject{{QStringLiteral("values"), values}});
    }
    if (!event.breadcrumbs.isEmpty()) {
        QJsonArray values;
        for (const Breadcrumb& crumb : event.breadcrumbs) {
            values.append(breadcrumbToJson(crumb));
        }
        json.insert(QStringLiteral("breadcrumbs"), QJsonObject{{QStringLiteral("values"), values}});
    }
    if (!event.contexts.isEmpty()) {
        json.insert(QStringLiteral("contexts"), event.contexts);
    }
    json.insert(QStringLiteral("sdk"), QJsonObject{{QStringLiteral("name"), QStringLiteral("zantu.crash")},
                                                   {QStringLiteral("version"), QStringLiteral("1.0")}});
    return json;
}

QByteArray makeEnvelope(const Event& event, const QDateTime& sentAt) {
    // Serialised first because the item header, which comes before it, has to state its size. The
    // compact form matters: indented JSON contains newlines and would break the one-line-per-part
    // layout.
    const QByteArray payload = QJsonDocument(eventToJson(event)).toJson(QJsonDocument::Compact);
    const QJsonObject header{{QStringLiteral("event_id"), event.eventId},
                             {QStringLiteral("sent_at"), wireTime(sentAt)}};
    const QJsonObject itemHeader{{QStringLiteral("type"), QStringLiteral("event")},
                                 {QStringLiteral("content_type"), QStringLiteral("application/json")},
                                 {QStringLiteral("length"), static_cast<qint64>(payload.size())}};
    QByteArray envelope = QJsonDocument(header).toJson(QJsonDocument::Compact);
    envelope += '\n';
    envelope += QJsonDocument(itemHeader).toJson(QJsonDocument::Compact);
    envelope += '\n';
    // These are the very bytes that were measured; serialising again or changing them here could
    // make the length wrong.
    envelope += payload;
    envelope += '\n';
    return envelope;
}

}  // namespace zt::crash_reporting
