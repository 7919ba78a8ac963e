#include "features/chat/presentation/widgets/message_reactions.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/navigation/overlays.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"

namespace zt {

QList<ReactorRow> MessageReactions::reactorRows(const ReactionMap& reactions,
                                                const std::optional<QString>& me) {
    QList<ReactorRow> rows;
    if (me)
        for (const QString& key : reactions.value(*me))
            rows.append({key, *me, true});
    for (const ReactionGroup& group : groupReactions(reactions))
        for (const QString& user : group.userIds)
            if (!me || user != *me)
                rows.append({group.reaction, user, false});
    return rows;
}

void showReactors(QWidget* context, const std::optional<QString>& me,
                  std::function<void(const QString&)> onRemove, const ReactionMap& reactions,
                  const Reactor& reactor) {
    const QList<ReactorRow> rows = MessageReactions::reactorRows(reactions, me);
    QList<std::pair<QString, std::optional<QString>>> who;
    for (const ReactorRow& r : rows)
        who.append(reactor ? reactor(r.userId)
                           : std::pair<QString, std::optional<QString>>{r.userId, std::nullopt});
    BottomSheetOptions options;
    options.showDragHandle = true;
    options.scrollControlled = true;
    showAppBottomSheet(
        context,
        [rows, who, onRemove] {
            auto* sheet = new QWidget;
            sheet->setObjectName(QStringLiteral("reactors-sheet"));
            const AppLocalizations& l10n = AppLocalizations::of(sheet);
            auto* column = new QVBoxLayout(sheet);
            auto* title = new QLabel(sheet);
            followText(title, &AppLocalizations::reactionsTitle);
            title->setTextFormat(Qt::PlainText);
            column->addWidget(title);
            for (qsizetype i = 0; i < rows.size(); ++i) {
                const ReactorRow& r = rows[i];
                QString text = who[i].first + QStringLiteral("  ") + r.reaction;
                if (r.mine && onRemove)
                    text += QStringLiteral(" · ") + l10n.reactionTapToRemove();
                auto* row = new QPushButton(text, sheet);
                row->setObjectName(QStringLiteral("reactor-") + r.userId + QLatin1Char('-') + r.reaction);
                row->setFlat(true);
                if (r.mine && onRemove)
                    QObject::connect(row, &QPushButton::clicked, sheet, [sheet, onRemove, key = r.reaction] {
                        closeRoute(sheet);
                        onRemove(key);
                    });
                column->addWidget(row);
            }
            return sheet;
        },
        options, QStringLiteral("reactors"));
}

}  // namespace zt
