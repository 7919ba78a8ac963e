/*
 * Scans a message list once to fold neighbouring join or leave lines into runs, then answers
 * drawing questions from the result. The scan fills two containers keyed by list index: the lines
 * to hide, and the run held under its last line's index. Those indices mean something just for the
 * list that was scanned, so the drawing queries must get that same list, unchanged.
 */
#include "features/chat/domain/chat_line_groups.h"

namespace zt {

namespace {

bool isEventless(const Message& m) {
    return m.messageType == MessageType::system && !m.chatEvent;
}

}  // namespace

bool ChatLineGroups::sameLocalDay(const QDateTime& a, const QDateTime& b) {
    return a.toLocalTime().date() == b.toLocalTime().date();
}

ChatLineGroups ChatLineGroups::of(const QList<Message>& lines, const QString& me) {
    ChatLineGroups groups;
    QList<qsizetype> open;
    auto endRun = [&] {
        // A single open line leaves no entry in either container and is drawn as an ordinary line.
        if (open.size() >= 2) {
            QList<Message> run;
            run.reserve(open.size());
            for (qsizetype i : open) {
                run.append(lines.at(i));
            }
            for (qsizetype k = 0; k + 1 < open.size(); ++k) {
                groups.hidden_.insert(open.at(k));
            }
            groups.runs_.insert(open.last(), run);
        }
        open.clear();
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Message& line = lines.at(i);
        if (isEventless(line)) {
            continue;  // neither joins nor ends a run
        }
        if (line.messageType != MessageType::system || line.userId == me) {
            endRun();
            continue;
        }
        // The event can be dereferenced here: system lines without one were skipped above.
        const ChatEventKind kind = line.chatEvent->kind;
        if (kind != ChatEventKind::memberJoined && kind != ChatEventKind::memberLeft) {
            endRun();
            continue;
        }
        // The window is measured from the run's first line, so joins at 10:00, 10:20 and 10:31
        // split before the third, 31 minutes after the first.
        if (!open.isEmpty()) {
            const Message& first = lines.at(open.first());
            const bool joins = first.chatEvent->kind == kind &&
                               sameLocalDay(first.createdAt, line.createdAt) &&
                               first.createdAt.msecsTo(line.createdAt) <= kRunWindowMs;
            if (!joins) {
                endRun();
            }
        }
        // A line that did not join starts the next run.
        open.append(i);
    }
    endRun();
    return groups;
}

bool ChatLineGroups::draws(const QList<Message>& lines, qsizetype index) const {
    if (index < 0 || index >= lines.size() || hidden(index)) {
        return false;
    }
    return !isEventless(lines.at(index));
}

std::optional<QList<Message>> ChatLineGroups::runEndingAt(qsizetype index) const {
    const auto it = runs_.constFind(index);
    if (it == runs_.constEnd()) {
        return std::nullopt;
    }
    return it.value();
}

QList<bool> ChatLineGroups::datesAbove(const QList<Message>& lines, const SameDay& sameDay) const {
    QList<bool> above(lines.size(), false);
    // Tracks the last drawn line, so a skipped line on a new day leaves the divider to the next
    // drawn one.
    const Message* previous = nullptr;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!draws(lines, i)) {
            continue;
        }
        above[i] = previous == nullptr || !sameDay(previous->createdAt, lines.at(i).createdAt);
        previous = &lines.at(i);
    }
    return above;
}

}  // namespace zt
