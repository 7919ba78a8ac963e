/*
 * Checks run folding and date dividers on hand-built message lists. Small builders make the three
 * sorts of line that matter, namely system lines with an event, ordinary messages and system lines
 * without an event. The tests feed them to the grouping and compare hidden indices, runs and
 * divider flags. Times lie in March 2024, and the lists are written oldest first, as the grouping
 * expects.
 */
#include "features/chat/domain/chat_line_groups.h"

#include <gtest/gtest.h>

namespace zt {
namespace {

// Local time is used because the grouping compares local dates; a UTC time could fall on another
// day depending on the machine's zone.
QDateTime at(int day, int hour, int minute) {
    return QDateTime(QDate(2024, 3, day), QTime(hour, minute), Qt::LocalTime);
}

Message eventLine(ChatEventKind kind, const QDateTime& when, const char* author = "u2") {
    Message m;
    m.messageType = MessageType::system;
    m.userId = QString::fromUtf8(author);
    m.createdAt = when;
    // The optional needs a value before its kind can be set through the arrow.
    m.chatEvent = ChatEvent{};
    m.chatEvent->kind = kind;
    return m;
}

// Leaves messageType at its default, which the cases below need to be something other than system.
Message plainLine(const QDateTime& when) {
    Message m;
    m.userId = QStringLiteral("u3");
    m.createdAt = when;
    return m;
}

Message eventless(const QDateTime& when) {
    Message m;
    m.messageType = MessageType::system;
    m.createdAt = when;
    return m;
}

const QString kMe = QStringLiteral("me");
constexpr auto kJoin = ChatEventKind::memberJoined;
constexpr auto kLeave = ChatEventKind::memberLeft;

TEST(ChatLineGroups, ThirtyMinutesFromTheFirstLineOfTheRun) {
    // The third line is 11 minutes after the second but 31 after the first, so the run closes with
    // two lines.
    const QList<Message> lines = {eventLine(kJoin, at(5, 10, 0)), eventLine(kJoin, at(5, 10, 20)),
                                  eventLine(kJoin, at(5, 10, 31))};
    const auto groups = ChatLineGroups::of(lines, kMe);
    EXPECT_TRUE(groups.hidden(0));
    EXPECT_FALSE(groups.hidden(1));
    ASSERT_TRUE(groups.runEndingAt(1));
    EXPECT_EQ(groups.runEndingAt(1)->size(), 2);
    EXPECT_FALSE(groups.runEndingAt(2));  // a run of one leaves no trace
    EXPECT_FALSE(groups.hidden(2));

    // Exactly thirty minutes still joins.
    const auto exact =
        ChatLineGroups::of({eventLine(kJoin, at(5, 10, 0)), eventLine(kJoin, at(5, 10, 30))}, kMe);
    EXPECT_TRUE(exact.hidden(0));
}

TEST(ChatLineGroups, WhatEndsARun) {
    struct Case {
        const char* name;
        QList<Message> lines;
        QList<qsizetype> hidden;
    };
    // Each case lists the indices expected to be hidden. The midnight pair is just 15 minutes
    // apart, so the day check alone splits it.
    const Case cases[] = {
        {"join then leave", {eventLine(kJoin, at(5, 10, 0)), eventLine(kLeave, at(5, 10, 1))}, {}},
        {"a message between",
         {eventLine(kJoin, at(5, 10, 0)), plainLine(at(5, 10, 1)), eventLine(kJoin, at(5, 10, 2))},
         {}},
        {"an eventless system line between",
         {eventLine(kJoin, at(5, 10, 0)), eventless(at(5, 10, 1)), eventLine(kJoin, at(5, 10, 2))},
         {0}},
        {"my own join line",
         {eventLine(kJoin, at(5, 10, 0)), eventLine(kJoin, at(5, 10, 1), "me"),
          eventLine(kJoin, at(5, 10, 2))},
         {}},
        {"another event",
         {eventLine(kJoin, at(5, 10, 0)), eventLine(ChatEventKind::titleChanged, at(5, 10, 1)),
          eventLine(kJoin, at(5, 10, 2))},
         {}},
        {"across midnight", {eventLine(kJoin, at(5, 23, 50)), eventLine(kJoin, at(6, 0, 5))}, {}},
        {"three leaves",
         {eventLine(kLeave, at(5, 9, 0)), eventLine(kLeave, at(5, 9, 1)), eventLine(kLeave, at(5, 9, 2))},
         {0, 1}},
    };
    for (const Case& c : cases) {
        const auto groups = ChatLineGroups::of(c.lines, kMe);
        // QSet has no defined order, so the indices are sorted before the comparison.
        QList<qsizetype> hidden = groups.hiddenIndices().values();
        std::sort(hidden.begin(), hidden.end());
        EXPECT_EQ(hidden, c.hidden) << c.name;
    }
}

TEST(ChatLineGroups, DrawnLinesAndDateDividers) {
    const QList<Message> lines = {eventless(at(5, 9, 0)),         eventLine(kJoin, at(5, 10, 0)),
                                  eventLine(kJoin, at(5, 10, 5)), plainLine(at(5, 11, 0)),
                                  eventless(at(6, 8, 0)),         plainLine(at(6, 9, 0)),
                                  plainLine(at(6, 9, 30))};
    const auto groups = ChatLineGroups::of(lines, kMe);
    EXPECT_FALSE(groups.draws(lines, 0));
    EXPECT_FALSE(groups.draws(lines, 1));  // folded into line 2
    EXPECT_TRUE(groups.draws(lines, 2));
    EXPECT_EQ(groups.datesAbove(lines), QList<bool>({false, false, true, false, false, true, false}));
}

}  // namespace
}  // namespace zt
