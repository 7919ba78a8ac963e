#pragma once
// The values a crash report is made of. Plain data; the client fills ids and times.

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <exception>

namespace zt::crash_reporting {

enum class Level { debug, info, warning, error, fatal };

// The wire word of a level ("debug", "info", "warning", "error", "fatal").
QString levelName(Level level);

using Tags = QMap<QString, QString>;

struct Breadcrumb {
    QDateTime timestamp;  // filled with the client's clock when left invalid
    QString type = QStringLiteral("default");
    QString category;
    QString message;
    Level level = Level::info;
    QJsonObject data;

    bool operator==(const Breadcrumb&) const = default;
};

struct StackFrame {
    QString filename;  // file name as the frame reports it, may be empty
    QString absPath;   // absolute path, may be empty
    QString function;
    int lineno = 0;  // 0: unknown

    bool operator==(const StackFrame&) const = default;
};

struct ExceptionEntry {
    QString type;
    QString value;
    QList<StackFrame> frames;  // outermost call first, as the ingest service expects

    bool operator==(const ExceptionEntry&) const = default;
};

struct Event {
    QString eventId;  // 32 lower-case hex digits; filled by the client
    QDateTime timestamp;
    Level level = Level::error;
    QString message;  // for message events; may be empty
    QString logger;
    QList<ExceptionEntry> exceptions;
    Tags tags;  // merged over the scope's tags (an event's own tag wins)
    QList<Breadcrumb> breadcrumbs;
    QString environment;
    QString release;
    QJsonObject contexts;

    // The thrown object this event reports, when it reports one. Event filters use it to
    // classify the failure; it never goes on the wire (its text already is in `exceptions`).
    std::exception_ptr throwable;

    // Text form of the thrown object ("" when there is none).
    QString throwableText() const;

    bool operator==(const Event& other) const;
};

// What a capture call knows besides the event. Screenshots and view hierarchies are never
// attached: they can show private chats and typed passwords.
struct Hint {
    QJsonObject data;

    bool operator==(const Hint&) const = default;
};

// Text form of a thrown object: what() of a std::exception, "" for anything else.
QString describeThrowable(const std::exception_ptr& thrown);

}  // namespace zt::crash_reporting
