#pragma once
// One turn of the AI question-and-answer conversation about a chat, as the questions store keeps it.

#include <QString>
#include <QtGlobal>

namespace zt {

struct QaRecord {
    QString role;            // "user" for a question, "assistant" for an answer
    QString content;         // the question or answer text
    qint64 timestampMs = 0;  // when the turn was made, ms since 1970

    bool operator==(const QaRecord&) const = default;
};

}  // namespace zt
