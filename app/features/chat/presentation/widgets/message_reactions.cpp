/*
 * Draws a reaction key as a small glyph and builds the sheet that lists who reacted with what. A
 * glyph binds its key when it is made and when the key changes: a plain emoji needs no picture,
 * while a custom code is looked up in the emoji service and fetched if unknown, and the service's
 * signal then binds it again. Painting only chooses between text, picture and placeholder by what
 * the binding left behind. The sheet works on rows and names gathered before it opens, so later
 * reactions do not alter it.
 */
#include "features/chat/presentation/widgets/message_reactions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "core/images/app_images.h"
#include "core/images/instant_image.h"
#include "core/navigation/overlays.h"
#include "core/services/emoji_service.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/user_profile_avatar.h"
#include "features/chat/presentation/widgets/message_spans.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"

namespace zt {

namespace {

// Looked up at each use and null when no service is registered. Plain emoji are still drawn then,
// and custom codes keep the placeholder.
EmojiService* emojiService() {
    locator::Locator& registry = locator::locator();
    return registry.isRegistered<EmojiService>() ? &registry.get<EmojiService>() : nullptr;
}

}  // namespace

ReactionGlyph::ReactionGlyph(QString key, int size, QWidget* parent)
    : QWidget(parent), key_(std::move(key)), size_(size) {
    setFixedSize(size_, size_);
    // Clicks pass through to the widget beneath, so a tap on the glyph in the reactors sheet
    // counts as a tap on its row.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    bind();
}

ReactionGlyph::~ReactionGlyph() {
    // Ends the connection before the members its handler reads are destroyed; QObject's own
    // cleanup would come after that. Disconnecting a connection that was never made does nothing.
    QObject::disconnect(updates_);
}

void ReactionGlyph::setKey(const QString& key) {
    // Binding the same key again would drop the picture and load it anew.
    if (key == key_) {
        return;
    }
    key_ = key;
    bind();
}

void ReactionGlyph::bind() {
    // Dropped first, so a change to a plain emoji or an unknown code cannot leave the previous
    // key's picture on show.
    picture_.reset();
    const std::optional<QString> id = reactionEmojiId(key_);
    EmojiService* emojis = emojiService();
    if (id && emojis) {
        // Codes come in any case, so the lookup, the fetch and the comparison in the signal's
        // handler all use the lower-case id.
        const std::optional<CustomEmoji> emoji = emojis->getEmojiById(id->toLower());
        if (emoji && !emoji->url.isEmpty()) {
            InstantImageOptions options;
            options.fit = ImageFit::contain;
            options.width = size_;
            options.height = size_;
            picture_ = std::make_shared<InstantImagePaint>(AppImages::emoji(emoji->url), options,
                                                           async::defaultClock());
            // The picture calls back when it changes, and the guarded pointer turns a call that
            // comes after the widget's end into nothing.
            const QPointer<ReactionGlyph> self(this);
            picture_->setOnChanged([self] {
                if (self) {
                    self->update();
                }
            });
            // Started after the callback is set, so a change reported during the start still
            // repaints.
            picture_->start(nullptr, false);
        } else {
            askIfMissing(id->toLower());
        }
    }
    update();
}

void ReactionGlyph::askIfMissing(const QString& emojiId) {
    EmojiService* emojis = emojiService();
    if (!emojis) {
        return;
    }
    if (!updates_) {
        // Once per glyph: a fetch that ends for the current key's emoji binds it again.
        updates_ = connect(emojis, &EmojiService::emojiLoadUpdates, this, [this](const QString& loaded) {
            // Reads the key as it is now, not the id once asked for. If the key went from one
            // emoji to another during a fetch, the first one's arrival is ignored, and the same
            // connection serves the second.
            const std::optional<QString> current = reactionEmojiId(key_);
            if (current && current->toLower() == loaded) {
                bind();
            }
        });
    }
    // The handler is connected by now, so even an immediate answer is heard. When another glyph
    // already has this emoji loading, this one just waits for the signal.
    if (!emojis->isLoading(emojiId)) {
        async::detach(emojis->fetchEmojiById(emojiId), QStringLiteral("ReactionGlyph"));
    }
}

void ReactionGlyph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto theme = ThemeScope::of(this);
    const QColor muted =
        theme->scheme.onSurfaceVariant.isValid() ? theme->scheme.onSurfaceVariant : theme->scheme.onSurface;
    const QRectF box(0, 0, size_, size_);
    if (!reactionEmojiId(key_)) {
        // Drawn large and shrunk into the box, whatever the user's text size.
        QFont font = painter.font();
        // Measured at 160 pixels, then scaled by the tighter side. For a 26 pixel box and a key
        // 200 wide and 188 high, the height counts as 216.2, the scale is about 0.12 and the font
        // becomes 19 pixels.
        font.setPixelSize(160);
        font.setFamilies(colourEmojiFamilies());
        const QFontMetricsF metrics(font);
        // At least 1, so a key without any width does not divide by zero.
        const double wide = std::max(1.0, metrics.horizontalAdvance(key_));
        const double tall = metrics.height() * 1.15;
        const double scale = std::min(box.width() / wide, box.height() / tall);
        font.setPixelSize(std::max(1, int(160 * scale)));
        painter.setFont(font);
        painter.setPen(theme->scheme.onSurface);
        painter.drawText(box, Qt::AlignCenter, key_);
        return;
    }
    if (picture_) {
        picture_->paint(
            painter, box, async::defaultClock().monotonicMs(), {}, [muted](QPainter& p, const QRectF& b) {
                // The mark for a failed picture, centred: in a box of 26 it is 20.8 wide and
                // starts 2.6 from the edge.
                const double side = b.width() * 0.8;
                paintGlyph(p, Glyph::brokenImage,
                           QRectF(b.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), muted);
            });
        return;
    }
    // Left for a custom code without a picture, because the emoji is not known yet or there is no
    // service.
    paintGlyph(painter, Glyph::emojiEmotionsOutline, box, muted);
}

QList<ReactorRow> MessageReactions::reactorRows(const ReactionMap& reactions,
                                                const std::optional<QString>& me) {
    QList<ReactorRow> rows;
    // A reader who has not reacted yields an empty list here. Without a reader this pass is
    // skipped and the next one lists everybody.
    if (me)
        for (const QString& key : reactions.value(*me))
            rows.append({key, *me, true});
    // The reader is left out here to avoid a second listing. With the reader on 👍 and 😀 and u2 on
    // 👍, the rows are the reader's two and then u2's one; a person with several keys gets a row
    // for each.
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
    // Runs parallel to the rows, so both must keep the same order and length. Names are resolved
    // now because the builder below does not capture the resolver; without one, the user id stands
    // in as the name.
    QList<std::pair<QString, std::optional<QString>>> who;
    for (const ReactorRow& r : rows)
        who.append(reactor ? reactor(r.userId)
                           : std::pair<QString, std::optional<QString>>{r.userId, std::nullopt});
    BottomSheetOptions options;
    options.showDragHandle = true;
    options.scrollControlled = true;
    showAppBottomSheet(
        context,
        [rows, who, onRemove, removeHint = AppLocalizations::of(context).reactionTapToRemove()] {
            auto* sheet = new QWidget;
            sheet->setObjectName(QStringLiteral("reactors-sheet"));
            auto* column = new QVBoxLayout(sheet);
            auto* title = new QLabel(sheet);
            followText(title, &AppLocalizations::reactionsTitle);
            title->setTextFormat(Qt::PlainText);
            column->addWidget(title);
            for (qsizetype i = 0; i < rows.size(); ++i) {
                const ReactorRow& r = rows[i];
                // Needs both an own row and a handler. Other rows are still buttons, but nothing
                // is connected to their click.
                const bool removable = r.mine && onRemove;
                // One row: the person's plain avatar, the name (and "Tap to remove" on the reader's own
                // rows), the reaction's glyph at the end.
                auto* row = new QPushButton(sheet);
                row->setObjectName(QStringLiteral("reactor-") + r.userId + QLatin1Char('-') + r.reaction);
                row->setFlat(true);
                row->setAccessibleName(who[i].first + QStringLiteral(", ") + r.reaction);
                row->setCursor(removable ? Qt::PointingHandCursor : Qt::ArrowCursor);
                row->setMinimumHeight(removable ? 64 : 56);
                auto* line = new QHBoxLayout(row);
                line->setContentsMargins(16, 8, 16, 8);
                line->setSpacing(16);
                auto* avatar = new UserProfileAvatar(AvatarSize::small, row);
                avatar->setUser(who[i].first, who[i].second);
                // The avatar and the labels let the mouse through, so the button under them gets
                // the tap wherever it lands in the row.
                avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
                line->addWidget(avatar);
                auto* texts = new QVBoxLayout;
                texts->setSpacing(2);
                auto* name = new QLabel(who[i].first, row);
                name->setObjectName(QStringLiteral("reactor-name"));
                // QLabel otherwise guesses whether text is rich, and a name that looks like markup
                // would be rendered instead of shown as written.
                name->setTextFormat(Qt::PlainText);
                name->setAttribute(Qt::WA_TransparentForMouseEvents);
                texts->addWidget(name);
                if (removable) {
                    auto* hint = new QLabel(removeHint, row);
                    hint->setObjectName(QStringLiteral("reactor-remove-hint"));
                    hint->setTextFormat(Qt::PlainText);
                    hint->setAttribute(Qt::WA_TransparentForMouseEvents);
                    texts->addWidget(hint);
                }
                line->addLayout(texts, 1);
                line->addWidget(new ReactionGlyph(r.reaction, 26, row));
                if (removable)
                    QObject::connect(row, &QPushButton::clicked, sheet, [sheet, onRemove, key = r.reaction] {
                        // The sheet closes before the handler runs, and the handler gets this
                        // row's key alone, so the reader's other reactions stay.
                        closeRoute(sheet);
                        onRemove(key);
                    });
                column->addWidget(row);
            }
            // Takes up spare height, so a short list stays at the top instead of spreading out.
            column->addStretch(1);
            // At most 0.6 of the screen's height; a longer list scrolls in the sheet.
            if (const QScreen* screen = sheet->screen())
                sheet->setMaximumHeight(int(screen->availableGeometry().height() * 0.6));
            return sheet;
        },
        options, QStringLiteral("reactors"));
}

}  // namespace zt
