/*
 * Builds the details of one chat event, with its sentence, its time and a tappable tile for each
 * person and character involved, and shows them in a scrolling bottom sheet. showChatLineDetails
 * opens the sheet and hands buildChatLineDetails a close callback; the builder gets names and
 * pictures through the lookups in the sources. A tap on a tile closes the sheet first and then
 * opens the person or character. Lookups and open callbacks may be empty, and each is checked
 * before it is called.
 */
#include "features/chat/presentation/lines/chat_line_details_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/images/instant_image.h"
#include "core/navigation/overlays.h"
#include "core/navigation/route.h"
#include "core/services/media_service.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/theme_follow.h"
#include "core/widgets/user_profile_avatar.h"
#include "features/character/presentation/widgets/character_avatar.h"
#include "features/chat/presentation/lines/chat_line_text.h"
#include "l10n/app_localizations.h"
#include "libs/locator/locator.h"

namespace zt {

namespace {

QLabel* plainLabel(const QString& text, const QString& key, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(key);
    label->setTextFormat(Qt::PlainText);  // names and sentences are shown as written
    label->setWordWrap(true);
    return label;
}

// A tile that takes taps: the leading avatar, the title on one line (cut with an ellipsis) over an
// optional subtitle, and a chevron at the end.
QPushButton* tile(QWidget* leading, const QString& title, const QString& subtitle, const QString& key,
                  QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(key);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // The button has no text of its own, so a screen reader gets the title and, when there is one,
    // the subtitle, as in "Ann, 12:30".
    button->setAccessibleName(subtitle.isEmpty() ? title : title + QStringLiteral(", ") + subtitle);
    button->setMinimumHeight(subtitle.isEmpty() ? 56 : 64);
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(4, 6, 4, 6);
    row->setSpacing(16);
    // The avatar arrives without a parent; from here the button owns and deletes it.
    leading->setParent(button);
    // Child widgets would otherwise take the press themselves; letting it through makes the whole
    // tile one click target. The title, subtitle and chevron do the same.
    leading->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(leading);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new ClampedText(title, 1, 15, QFont::Normal, std::nullopt, button);
    name->setObjectName(QStringLiteral("chat-line-tile-title"));
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(name);
    if (!subtitle.isEmpty()) {
        auto* below = plainLabel(subtitle, QStringLiteral("chat-line-tile-subtitle"), button);
        below->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(below);
    }
    row->addLayout(texts, 1);
    auto* chevron = new QLabel(button);
    chevron->setObjectName(QStringLiteral("chat-line-tile-chevron"));
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    setThemedPixmap(chevron, Glyph::chevronRight, &ThemeColors::inkMuted, 20);
    row->addWidget(chevron);
    return button;
}

}  // namespace

// The returned sheet belongs to parent, or to the caller when parent is null. The tap handlers
// outlive this call, so they hold copies of the callbacks and ids and no references to sources or
// details.
QWidget* buildChatLineDetails(const std::optional<QString>& me, const Message& message,
                              const std::optional<QList<Message>>& run, const ChatLineDetailsSources& sources,
                              std::function<void(QWidget* sheet)> close, QWidget* parent) {
    auto* sheet = new QWidget(parent);
    sheet->setObjectName(QStringLiteral("chat-line-details"));
    const AppLocalizations& l10n = AppLocalizations::of(parent ? parent : sheet);
    // The participant lookup is copied into the lambda. Without a lookup, or for an id it does not
    // know, the lambda returns no name and ChatLineText settles what to write.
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
    // Same choice as the row in the list: a run, when set, replaces the single message, so the
    // title matches the capsule that was tapped.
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
    // Closing may destroy the sheet, so the handlers hold a guarded pointer and skip close once it
    // is gone.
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
            // The reader's own tile has a special title, but the avatar and the open callback
            // still get the name from text.person, so that title never travels on as a user name.
            const QString name = reader ? l10n.tourSampleYou() : text.person(person.userId, person.username);
            const QString shown = text.person(person.userId, person.username);
            const std::optional<QString> picture = p ? p->profilePicture : std::nullopt;
            auto* avatar = new UserProfileAvatar(AvatarSize::medium);
            avatar->setUser(shown, picture);
            // A person without a time gets an empty subtitle, which makes a lower tile of a single
            // line.
            QPushButton* row = tile(avatar, name, person.at ? text.when(*person.at) : QString(),
                                    QStringLiteral("chat-line-person-") + person.userId, sheet);
            // With the sheet as context, the connection ends with it. Close runs before open, so
            // the profile is opened only after the sheet was told to go; open still runs when
            // there is no close callback.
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
    // The service is optional here: get is called only when it is registered, otherwise the
    // character avatars are made with a null one.
    MediaService* media =
        locator::locator().isRegistered<MediaService>() ? &locator::locator().get<MediaService>() : nullptr;
    if (!details.characters.isEmpty()) {
        column->addSpacing(12);
        column->addWidget(plainLabel(
            l10n.mentionTabCharacters() + QStringLiteral(" · ") + QString::number(details.characters.size()),
            QStringLiteral("chat-line-details-characters"), sheet));
        for (const ChatEventCharacter& c : details.characters) {
            // The name stored with the event wins, then the lookup by id, then the general word
            // for a character. An empty string counts as missing at each step, so a tile always
            // has a title to try next.
            QString name = c.name.value_or(QString());
            if (name.isEmpty() && sources.characterName)
                name = sources.characterName(c.id).value_or(QString());
            if (name.isEmpty())
                name = l10n.character();
            auto* avatar = new MediaAvatar(media);
            // The image id is looked up separately from the name and may be absent, in which case
            // the avatar has just the name to work with.
            avatar->setAvatar(
                {name, sources.characterAvatarImageId ? sources.characterAvatarImageId(c.id) : std::nullopt});
            QPushButton* row = tile(avatar, name, c.ai ? l10n.aiCharacterBadge() : QString(),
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
    // Takes up spare height at the bottom, so a short list stays at the top and its tiles are not
    // spread apart.
    column->addStretch();
    return sheet;
}

void showChatLineDetails(QWidget* context, const std::optional<QString>& me, const Message& message,
                         const std::optional<QList<Message>>& run, ChatLineDetailsSources sources) {
    BottomSheetOptions options;
    options.showDragHandle = true;
    options.scrollControlled = true;
    // The builder captures everything by value, so it does not depend on the caller's arguments
    // staying alive. The context is held by a guarded pointer: if it is gone, the area is simply
    // made without a parent.
    showAppBottomSheet(
        context,
        [me, message, run, sources, host = QPointer<QWidget>(context)] {
            // Made under the asking widget for its texts (the route takes it over); at most 80 % of the
            // screen's height, the rest scrolls.
            auto* area = new QScrollArea(host);
            area->setObjectName(QStringLiteral("chat-line-details-area"));
            area->setFrameShape(QFrame::NoFrame);
            // The sheet follows the area's width, so long sentences wrap; as there is no
            // horizontal scroll bar, only the height scrolls.
            area->setWidgetResizable(true);
            area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            QPointer<QScrollArea> holder(area);
            // The area takes ownership of the sheet. The close callback ignores the sheet it is
            // passed and closes the route through the area, which is the widget handed to the
            // route; once the area is gone it does nothing.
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
