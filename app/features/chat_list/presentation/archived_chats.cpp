/*
 * Shows the archive as an entry row painted in the chat list and as a page of its own. The entry's
 * kind computes a card rectangle in layout() and paints icon, label, count and chevron into it. On
 * the page, show() does all the rebuilding: it reads the archived ids, filters and sorts the
 * listed chats, passes them to ChatListRows and switches between the list and the empty view.
 * Changes of the ids or chats call it, and so does event() until the rows exist, which requires a
 * localization scope around the page.
 */
#include "features/chat_list/presentation/archived_chats.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

#include "core/layout/content_box.h"
#include "core/navigation/navigator_utils.h"
#include "core/services/chat_places_service.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/effects.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/theme_follow.h"
#include "features/chat/presentation/bloc/chats_bloc.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "features/chat_list/presentation/chat_list_rows.h"
#include "features/chat_list/presentation/chat_row_parts.h"
#include "features/chat_list/presentation/list_page_bar.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "l10n/localizations.h"

namespace zt {

namespace {

// The page bar and the list get the same limit, so they stay equally wide.
constexpr double kMaxWidth = 720;

QDateTime activityOf(const Chat& chat) {
    return chat.lastMessageAt.value_or(chat.updatedAt);
}

// Carries the card from layout() to paint(), which casts to this type without a check, so the two
// must stay paired.
struct EntryLayout : PaintedRowLayout {
    QRectF card;
};

}  // namespace

ChatList archivedAmong(const ChatList& chats, const QSet<QString>& archivedIds) {
    QList<SharedChat> out;
    for (const SharedChat& chat : chats.shared()) {
        if (archivedIds.contains(chat->id)) {
            out.append(chat);
        }
    }
    // Stable, so chats with equal times keep their listed order. The comparison must stay strict
    // for the sort to be valid.
    std::stable_sort(out.begin(), out.end(),
                     [](const SharedChat& a, const SharedChat& b) { return activityOf(a) > activityOf(b); });
    return ChatList(std::move(out));
}

PaintedRow ArchivedChatsEntry::row(int count, QString label) {
    auto data = std::make_shared<ArchivedChatsEntryData>();
    data->count = count;
    data->label = std::move(label);
    return PaintedRow{kKey, kKind, data};
}

std::shared_ptr<PaintedRowLayout> ArchivedChatsEntryKind::layout(const PaintedRow&,
                                                                 const RowLayoutContext& context) const {
    auto l = std::make_shared<EntryLayout>();
    // 76 px of card plus 4 px above and below make a row of 84, the figure estimatedHeight()
    // returns; change them together.
    const double height = 14 + 48 + 14;
    // A row narrower than the two 12 px margins gets an empty card instead of a negative width.
    l->card = QRectF(12, 4, std::max(0, context.width - 24), height);
    l->height = height + 8;
    return l;
}

void ArchivedChatsEntryKind::paint(QPainter& painter, const PaintedRow& row, const PaintedRowLayout& layout,
                                   const RowPaintContext& c) const {
    const auto& d = dataAs<ArchivedChatsEntryData>(row);
    const auto& l = static_cast<const EntryLayout&>(layout);
    const ZtTokens& tokens = *c.tokens;
    const qreal radius = tokens.borderRadius(12);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (tokens.isDark()) {
        // Dark: no border, lifted by elevation 1.
        effects::paintBoxShadows(painter, l.card, radius, effects::elevationOneShadows());
    }
    painter.setPen(tokens.isDark() ? QPen(Qt::NoPen) : QPen(tokens.colors.line, 1));
    painter.setBrush(tokens.colors.surface);
    // The half-pixel inset centres the 1 px outline on pixels, which keeps it sharp and inside the
    // card.
    painter.drawRoundedRect(l.card.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    if (c.hovered || c.current) {
        QColor shade = tokens.colors.ink;
        shade.setAlphaF(0.05);
        painter.setBrush(shade);
        painter.drawRoundedRect(l.card, radius, radius);
    }
    // A theme may leave the muted ink unset, which shows as an invalid colour; the normal ink
    // stands in.
    const QColor quiet = tokens.colors.inkMuted.isValid() ? tokens.colors.inkMuted : tokens.colors.ink;
    const QRectF inner = l.card.adjusted(16, 14, -16, -14);
    // The 24 px glyph is centred in a 48 px column, the same 48 that the label's offset counts.
    paintGlyph(painter, Glyph::archive, QRectF(inner.left() + 12, inner.center().y() - 12, 24, 24), quiet);
    QFont title;
    title.setPixelSize(15);
    title.setWeight(QFont::DemiBold);
    QFont count;
    count.setPixelSize(13);
    const QString number = QString::number(d.count);
    const double countW = QFontMetricsF(count).horizontalAdvance(number) + 1;
    // Placed from the right: chevron, count, then the label in what is left, so a longer number
    // shortens the label.
    const QRectF chevron(inner.right() - 20, inner.center().y() - 10, 20, 20);
    const QRectF countBox(chevron.left() - 4 - countW, inner.top(), countW, inner.height());
    // The label starts 60 px in and ends 8 px before the count. With 300 px inside the card and a
    // count box of 10, that box starts at 266 and the label gets 266 − 68 = 198.
    const QRectF label(inner.left() + 48 + 12, inner.top(), countBox.left() - inner.left() - 60 - 8,
                       inner.height());
    painter.setFont(title);
    painter.setPen(tokens.colors.ink);
    painter.drawText(label, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetricsF(title).elidedText(d.label, Qt::ElideRight, label.width()));
    painter.setFont(count);
    painter.setPen(quiet);
    painter.drawText(countBox, Qt::AlignVCenter | Qt::AlignRight, number);
    paintGlyph(painter, Glyph::chevronRight, chevron, quiet);
    painter.restore();
}

ArchivedChatsScreen::ArchivedChatsScreen(ChatListContext context, QWidget* from, QWidget* parent)
    : QWidget(parent), context_(std::move(context)) {
    setObjectName(QStringLiteral("archived-chats-screen"));
    // Texts and theme are looked up from the opener, because the page may not stand under a scope
    // yet while it is being built.
    const AppLocalizations& texts = AppLocalizations::of(from);
    const ZtTokens tokens = zt(from);
    setAutoFillBackground(true);
    paintRole(this, QPalette::Window, &ThemeColors::bg);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(listPageBar(this, texts.chatsArchived(), QStringLiteral("archived-chats"), kMaxWidth));

    list_ = new PaintedList(context_.clockOrDefault(), this);
    list_->setObjectName(QStringLiteral("archived-chats-list"));
    // The row cards stand on the page itself, not on a panel of their own.
    list_->viewport()->setAutoFillBackground(false);
    column->addWidget(new ContentBox(kMaxWidth, list_, this), 1);

    empty_ = new QWidget(this);
    empty_->setObjectName(QStringLiteral("archived-chats-empty-view"));
    auto* emptyColumn = new QVBoxLayout(empty_);
    emptyColumn->setContentsMargins(32, 32, 32, 32);
    emptyColumn->addStretch(1);
    const QColor quiet = tokens.colors.inkMuted.isValid() ? tokens.colors.inkMuted : tokens.colors.ink;
    emptyColumn->addWidget(new GlyphIcon(Glyph::archive, 56, quiet, empty_), 0, Qt::AlignHCenter);
    emptyColumn->addSpacing(16);
    auto* emptyText = new QLabel(empty_);
    followText(emptyText, &AppLocalizations::chatsArchivedEmpty);
    emptyText->setObjectName(QStringLiteral("archived-chats-empty"));
    // Keeps a translation from being interpreted as markup.
    emptyText->setTextFormat(Qt::PlainText);
    emptyText->setAlignment(Qt::AlignCenter);
    QFont f = emptyText->font();
    f.setPixelSize(16);
    f.setWeight(QFont::Medium);
    emptyText->setFont(f);
    followRole(emptyText, QPalette::WindowText, quiet);
    emptyColumn->addWidget(emptyText);
    emptyColumn->addStretch(1);
    // Has the same stretch as the list, so whichever of the two show() leaves visible fills the
    // page.
    column->addWidget(empty_, 1);

    // Both sources are optional. Either may report before the page has a scope, and show() then
    // returns without building anything.
    if (context_.places) {
        connect(context_.places, &ChatPlacesService::archivedIdsChanged, this, [this] { show(); });
    }
    if (context_.chats) {
        context_.chats->listen(this, [this](const ChatsState&) { show(); });
    }
}

bool ArchivedChatsScreen::event(QEvent* event) {
    // The rows read the catalogue of where the page stands: they come once it has a place.
    if (!rows_ && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) &&
        LocalizationScope::nearest(this)) {
        show();
    }
    return QWidget::event(event);
}

ArchivedChatsScreen::~ArchivedChatsScreen() {
    // The list is a child widget that the QWidget destructor deletes later, so the rows go while
    // their list still exists.
    rows_.reset();
}

// Inside this class the name hides QWidget::show(): a call here rebuilds the content and does not
// make the page visible.
void ArchivedChatsScreen::show() {
    if (!rows_) {
        if (!LocalizationScope::nearest(this)) {
            return;
        }
        // Created once and kept; later calls only replace the entries.
        rows_ = std::make_unique<ChatListRows>(list_, context_);
    }
    // Without the service nothing counts as archived and the empty view appears.
    const QSet<QString> archived = context_.places ? context_.places->archivedIds() : QSet<QString>();
    const QString userId = context_.currentUserId();
    QList<ChatListRows::Entry> entries;
    // Tap handlers are stored in the entries, so they test this pointer in case the page is gone
    // by then.
    const QPointer<ArchivedChatsScreen> self(this);
    // Held in a local so that the list outlives the loop over it.
    const ChatList shown = archivedAmong(context_.listedChats(), archived);
    for (const SharedChat& shared : shown.shared()) {
        const Chat& chat = shared;
        ChatListRows::Entry entry;
        entry.chat = shared;
        // With nobody signed in the id is empty; the first test keeps it from matching a chat with
        // an empty creator.
        entry.isOwner = !userId.isEmpty() && chat.createdBy == userId;
        entry.onTap = [self, shared] {
            if (self) {
                // In the two-pane layout the archive gives way to the chat in the pane.
                openChat(self, shared, ChatPaneController::instance().isShowingPane());
            }
        };
        entries.append(entry);
    }
    rows_->setEntries(entries);
    // The two visibilities are exact opposites, so one view shows at a time.
    list_->setVisible(!entries.isEmpty());
    empty_->setVisible(entries.isEmpty());
}

void openArchivedChats(QWidget* context, const ChatListContext& env) {
    const QPointer<QWidget> from(context);
    // The factory captures its own copy of env, so it does not rely on the caller's reference when
    // it runs.
    NavigatorUtils::pushPage(context, QStringLiteral("archived_chats"),
                             [env, from] { return new ArchivedChatsScreen(env, from.data()); });
}

}  // namespace zt
