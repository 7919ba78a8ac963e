#include "features/chat/presentation/lines/chat_line_details_sheet.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/navigation/overlays.h"
#include "core/navigation/route.h"
#include "features/chat/presentation/lines/chat_line_text.h"
#include "l10n/app_localizations.h"

namespace zt {

namespace {

QLabel* plainLabel(const QString& text, const QString& key, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(key);
    label->setTextFormat(Qt::PlainText);  // names and sentences are shown as written
    label->setWordWrap(true);
    return label;
}

// A tile of two lines (the title and an optional subtitle) that takes taps.
QPushButton* tile(const QString& title, const QString& subtitle, const QString& key, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(key);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setText(subtitle.isEmpty() ? title : title + QLatin1Char('\n') + subtitle);
    button->setStyleSheet(QStringLiteral("text-align: left; padding: 6px 4px;"));
    return button;
}

}  // namespace

QWidget* buildChatLineDetails(const std::optional<QString>& me, const Message& message,
                              const std::optional<QList<Message>>& run, const ChatLineDetailsSources& sources,
                              std::function<void(QWidget* sheet)> close, QWidget* parent) {
    auto* sheet = new QWidget(parent);
    sheet->setObjectName(QStringLiteral("chat-line-details"));
    const AppLocalizations& l10n = AppLocalizations::of(parent ? parent : sheet);
    const ChatLineText text{l10n,
                            me,
                            l10n.localeName(),
                            [participant = sources.participant](const QString& id) -> std::optional<QString> {
                                const std::optional<ChatParticipant> p =
                                    participant ? participant(id) : std::nullopt;
                                return p ? std::optional<QString>(p->username) : std::nullopt;
                            },
                            sources.characterName,
                            {}};
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(4);
    const std::optional<QString> sentence = run ? text.ofRun(*run) : text.of(message);
    QLabel* title =
        plainLabel(sentence.value_or(QString()), QStringLiteral("chat-line-details-sentence"), sheet);
    QFont big = title->font();
    big.setPixelSize(16);
    big.setWeight(QFont::Medium);
    title->setFont(big);
    column->addWidget(title);
    column->addWidget(
        plainLabel(text.when(message.createdAt), QStringLiteral("chat-line-details-when"), sheet));

    const ChatLineDetails details = ChatLineDetails::of(message, run);
    QPointer<QWidget> guard(sheet);
    if (!details.people.isEmpty()) {
        column->addSpacing(12);
        column->addWidget(
            plainLabel(l10n.participants() + QStringLiteral(" · ") + QString::number(details.people.size()),
                       QStringLiteral("chat-line-details-people"), sheet));
        for (const ChatLinePerson& person : details.people) {
            const std::optional<ChatParticipant> p =
                sources.participant ? sources.participant(person.userId) : std::nullopt;
            const bool reader = me && *me == person.userId;
            const QString name = reader ? l10n.tourSampleYou() : text.person(person.userId, person.username);
            const QString shown = text.person(person.userId, person.username);
            QPushButton* row = tile(name, person.at ? text.when(*person.at) : QString(),
                                    QStringLiteral("chat-line-person-") + person.userId, sheet);
            const std::optional<QString> picture = p ? p->profilePicture : std::nullopt;
            QObject::connect(row, &QPushButton::clicked, sheet,
                             [guard, close, open = sources.openPerson, id = person.userId, shown, picture] {
                                 if (close && guard)
                                     close(guard);
                                 if (open)
                                     open(id, shown, picture);
                             });
            column->addWidget(row);
        }
    }
    if (!details.characters.isEmpty()) {
        column->addSpacing(12);
        column->addWidget(plainLabel(
            l10n.mentionTabCharacters() + QStringLiteral(" · ") + QString::number(details.characters.size()),
            QStringLiteral("chat-line-details-characters"), sheet));
        for (const ChatEventCharacter& c : details.characters) {
            QString name = c.name.value_or(QString());
            if (name.isEmpty() && sources.characterName)
                name = sources.characterName(c.id).value_or(QString());
            if (name.isEmpty())
                name = l10n.character();
            QPushButton* row = tile(name, c.ai ? l10n.aiCharacterBadge() : QString(),
                                    QStringLiteral("chat-line-character-") + c.id, sheet);
            QObject::connect(row, &QPushButton::clicked, sheet,
                             [guard, close, open = sources.openCharacter, id = c.id] {
                                 if (close && guard)
                                     close(guard);
                                 if (open)
                                     open(id);
                             });
            column->addWidget(row);
        }
    }
    column->addStretch();
    return sheet;
}

void showChatLineDetails(QWidget* context, const std::optional<QString>& me, const Message& message,
                         const std::optional<QList<Message>>& run, ChatLineDetailsSources sources) {
    BottomSheetOptions options;
    options.showDragHandle = true;
    options.scrollControlled = true;
    showAppBottomSheet(
        context,
        [me, message, run, sources, host = QPointer<QWidget>(context)] {
            // Made under the asking widget for its texts (the route takes it over); at most 80 % of the
            // screen's height, the rest scrolls.
            auto* area = new QScrollArea(host);
            area->setObjectName(QStringLiteral("chat-line-details-area"));
            area->setFrameShape(QFrame::NoFrame);
            area->setWidgetResizable(true);
            area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            QPointer<QScrollArea> holder(area);
            area->setWidget(buildChatLineDetails(
                me, message, run, sources,
                [holder](QWidget*) {
                    if (holder)
                        closeRoute(holder);
                },
                area));
            return area;
        },
        options, QStringLiteral("chat-line-details"));
}

}  // namespace zt
