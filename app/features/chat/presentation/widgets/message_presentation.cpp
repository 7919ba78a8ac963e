/*
 * Turns a message's age into a time label and its type into a short label and a bubble colour,
 * from the arguments alone and with no state kept between calls.
 */
#include "features/chat/presentation/widgets/message_presentation.h"

#include "core/theme/zt_tokens.h"
#include "core/utils/date_formats.h"
#include "l10n/app_localizations.h"

namespace zt {

qint64 MessagePresentation::wholeDays(const QDateTime& time, const QDateTime& now) {
    // Integer division truncates toward zero, as the ages of lines in the future want.
    return time.msecsTo(now) / 86'400'000;
}

QString MessagePresentation::formatTimestamp(const QDateTime& time, const AppLocalizations& l10n,
                                             const QString& locale, const QDateTime& now) {
    // The age picks the format: 47 hours give 1 and read as yesterday, 48 give 2 and name the
    // weekday.
    const qint64 days = wholeDays(time, now);
    const QString clock = dateFormat(QStringLiteral("HH:mm"), locale).format(time);
    if (days == 0)
        return clock;
    if (days == 1)
        return l10n.yesterdayAtTime(clock);
    if (days > 6)
        return dateFormat(QStringLiteral("MMM d, HH:mm"), locale).format(time);
    // Negative ages other than 0 also end here: a time 30 hours ahead gives -1, while one 12 hours
    // ahead truncates to 0 and shows only the clock.
    return dateFormat(QStringLiteral("dddd HH:mm"), locale).format(time);
}

QString MessagePresentation::typeLabel(MessageType type, bool isAi, const AppLocalizations* l10n) {
    switch (type) {
        case MessageType::ic:
            return isAi ? QStringLiteral("AI") : QStringLiteral("IC");
        case MessageType::ooc:
            return QStringLiteral("OOC");
        case MessageType::narrator:
            return l10n ? l10n->narrator() : QStringLiteral("Narrator");
        case MessageType::system:
            return {};
    }
    // Reached only by a value outside the listed types; the switch has no default, so compilers
    // can warn about a type left out.
    return {};
}

QColor MessagePresentation::typeColor(MessageType type, const ZtTokens& tokens, bool isCurrentUser) {
    // Tested before the type, so an own narrator line is coloured as own too.
    if (isCurrentUser)
        return tokens.colors.primaryContainer.isValid() ? tokens.colors.primaryContainer
                                                        : tokens.colors.primary;
    switch (type) {
        case MessageType::ic:
            return tokens.colors.bubbleIc;
        case MessageType::narrator:
            return tokens.colors.bubbleNarrator;
        case MessageType::ooc:
        case MessageType::system:
            return tokens.colors.bubbleOoc;
    }
    return tokens.colors.bubbleOoc;
}

}  // namespace zt
