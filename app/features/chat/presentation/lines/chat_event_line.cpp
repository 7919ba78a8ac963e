#include "features/chat/presentation/lines/chat_event_line.h"

#include <QFontMetricsF>
#include <QPainter>

#include "core/utils/username_rules.h"
#include "features/chat/presentation/widgets/message_row.h"
#include "l10n/app_localizations.h"

namespace zt {

namespace {

constexpr double kBand = 28;
constexpr double kLine = 26;

QFont lineFont() {
    QFont f;
    f.setPixelSize(12);
    return f;
}

struct LineLayout final : PaintedRowLayout {
    QString text;
};

QString peopleOf(const AppLocalizations& l10n, const QList<Message>& run, const QString& unknownUser) {
    QStringList names;
    for (const Message& m : run) {
        const QString name = sanitizeUsername(
            m.chatEvent && m.chatEvent->targetName ? m.chatEvent->targetName : m.username, unknownUser);
        if (!names.contains(name))
            names.append(name);
    }
    if (names.size() == 1)
        return names.first();
    if (names.size() == 2)
        return l10n.chatLinePeopleTwo(names[0], names[1]);
    if (names.size() == 3)
        return l10n.chatLinePeopleThree(names[0], names[1], names[2]);
    return l10n.chatLinePeopleMore(names[0], names[1], names.size() - 2);
}

}  // namespace

QString ChatEventLine::textOf(const AppLocalizations& l10n, const Message& message,
                              const std::optional<QString>& me, const std::optional<QList<Message>>& run,
                              const QString& unknownUser) {
    if (!message.chatEvent)
        return message.content;
    const ChatEvent& event = *message.chatEvent;
    const bool byMe = me && *me == message.userId;
    const QString who = byMe ? QStringLiteral("you") : QStringLiteral("other");
    const QString actor = sanitizeUsername(message.username, unknownUser);
    const QString target =
        sanitizeUsername(event.targetName ? event.targetName : message.username, unknownUser);
    switch (event.kind) {
        case ChatEventKind::chatCreated:
            return l10n.chatLineCreated(who, actor);
        case ChatEventKind::memberJoined:
            if (run && run->size() > 1)
                return l10n.chatLineManyJoined(peopleOf(l10n, *run, unknownUser));
            return l10n.chatLineJoined(byMe ? QStringLiteral("you") : QStringLiteral("other"), target);
        case ChatEventKind::memberLeft:
            if (run && run->size() > 1)
                return l10n.chatLineManyLeft(peopleOf(l10n, *run, unknownUser));
            return l10n.chatLineLeft(byMe ? QStringLiteral("you") : QStringLiteral("other"), target);
        case ChatEventKind::titleChanged:
            return l10n.chatLineTitleChanged(who, actor, event.title.value_or(QString()));
        default:
            return message.content;
    }
}

std::shared_ptr<PaintedRowLayout> ChatEventLineKind::layout(const PaintedRow& row,
                                                            const RowLayoutContext&) const {
    const ChatEventLine& line = dataAs<ChatEventLine>(row);
    auto out = std::make_shared<LineLayout>();
    out->text = line.text;
    out->height = line.drawn ? kLine + (line.dateAbove ? kBand : 0) : 0;
    return out;
}

double ChatEventLineKind::estimatedHeight(const PaintedRow& row, int) const {
    const ChatEventLine& line = dataAs<ChatEventLine>(row);
    return line.drawn ? kLine + (line.dateAbove ? kBand : 0) : 0;
}

void ChatEventLineKind::paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& base,
                              const RowPaintContext& context) const {
    const ChatEventLine& line = dataAs<ChatEventLine>(row);
    if (!line.drawn)
        return;
    const ZtTokens& tokens = *context.tokens;
    double y = 0;
    if (line.dateAbove) {
        paintDayDivider(painter, QRectF(0, 0, context.width, kBand), line.dateText, tokens);
        y = kBand;
    }
    painter.setFont(lineFont());
    painter.setPen(tokens.colors.inkMuted);
    const QFontMetricsF metrics(lineFont());
    const QString text = metrics.elidedText(static_cast<const LineLayout&>(base).text, Qt::ElideRight,
                                            std::max(0, context.width - 32));
    painter.drawText(QRectF(16, y, context.width - 32, kLine), Qt::AlignCenter, text);
}

}  // namespace zt
