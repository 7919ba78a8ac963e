/*
 * Shows a user's direct chats as a searchable, painted list, and a sheet that picks a friend to
 * write to. Each signal from the chats, pins or mutes services, and each new query, leads to
 * rebuild(), which picks the spinner, empty or list page and turns the chats into
 * DirectMessageRowData through directRowOf(). DirectMessageKind then measures a row in layout()
 * and draws it in paint(), and the two must agree on the same pixel sums. The widgets are made by
 * build(), which waits until localized texts can be reached, so stack_ stays null until then.
 * Service calls run as detached coroutines that check a QPointer before touching the view again.
 */
#include "features/chat/presentation/direct/direct_messages_view.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/analytics/analytics.h"
#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/cosmetics/nameplate_art.h"
#include "core/cosmetics/nameplate_decoration.h"
#include "core/navigation/overlays.h"
#include "core/services/chat_mute_service.h"
#include "core/services/chat_places_service.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/display_text.h"
#include "core/utils/top_snackbar.h"
#include "core/utils/username_rules.h"
#include "core/widgets/dressed_views.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/menu_glyph.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/painted_list_model.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/search_field.h"
#include "features/chat/presentation/direct/open_direct_message.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "features/chat/presentation/settings/pinned_chat.h"
#include "features/chat_list/presentation/chat_list_dates.h"
#include "features/chat_list/presentation/chat_row_parts.h"
#include "features/friends/data/direct_messages_service.h"
#include "features/friends/data/friends_service.h"
#include "features/friends/presentation/friend_rows.h"
#include "features/friends/presentation/friends_views.h"
#include "features/friends/presentation/people_pictures.h"
#include "features/friends/presentation/user_profile_modal.h"
#include "features/home/main_navigation_screen.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "l10n/localizations.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

namespace {

// Sizes are in pixels, not points, because the row's text boxes have fixed pixel heights of 20 and
// 22.
QFont pixelFont(int pixels, QFont::Weight weight = QFont::Normal, bool italic = false) {
    QFont f;
    f.setPixelSize(pixels);
    f.setWeight(weight);
    f.setItalic(italic);
    return f;
}

}  // namespace

// The order of the checks decides the result: a deleted message hides its preview, attachment and
// author, and a character name wins over the "you" form even when the user wrote the message. With
// preview "hi" and character "Mira" the row reads "Mira: hi"; without a character, the user's own
// "hi" goes through dmYou(). A chat without a last message gives an empty string.
QString directPreview(const Chat& chat, const QString& userId, const AppLocalizations& texts) {
    if (!chat.direct || !chat.direct->lastMessage) {
        return {};
    }
    const DirectLastMessage& last = *chat.direct->lastMessage;
    if (last.deleted) {
        return texts.dmMessageDeleted();
    }
    QString text = last.preview;
    // The attachment's kind stands in only when the message has no text, so a captioned image
    // shows its caption. A kind not named here reads as a file.
    if (text.isEmpty() && last.attachment) {
        const QString& kind = *last.attachment;
        text = kind == u"image"_s     ? texts.photo()
               : kind == u"gif"_s     ? texts.dmGif()
               : kind == u"sticker"_s ? texts.dmSticker()
               : kind == u"video"_s   ? texts.dmVideo()
               : kind == u"audio"_s   ? texts.dmAudio()
                                      : texts.dmFile();
    }
    // Trimming first makes a name of blanks count as no character, so the row does not start with
    // a bare colon.
    const QString character = last.characterName.value_or(QString()).trimmed();
    if (!character.isEmpty()) {
        return character + u": "_s + text;
    }
    // The check for an empty userId keeps a message without an author from passing as the user's
    // own when nobody is signed in.
    if (!userId.isEmpty() && last.userId == userId) {
        return texts.dmYou(text);
    }
    return text;
}

// Builds the snapshot that both the list rows and the context menu use, so the two agree on name,
// mute and pin state. It reads no service itself: the caller passes muted, pinned and now, and has
// to build the row again when one of them changes.
DirectMessageRowData directRowOf(const Chat& chat, const QString& userId, bool muted, bool pinned,
                                 const QDateTime& now, const AppLocalizations& texts) {
    DirectMessageRowData row;
    row.chat = chat;
    // A chat without direct info still makes a row: default info stands in, and with no other
    // member found, the name falls back to the unknown-user text and otherId stays empty. An empty
    // otherId later turns off the nameplate, the dressed avatar and the profile action.
    const DirectInfo info = chat.direct.value_or(DirectInfo{});
    const std::optional<ChatMember> other = info.otherFor(userId);
    row.otherId = other ? other->id : QString();
    row.name =
        sanitizeUsername(other ? std::optional<QString>(other->name) : std::nullopt, texts.unknownUser());
    row.picture = other ? other->picture : std::nullopt;
    row.preview = directPreview(chat, userId, texts);
    row.unread = info.unread;
    row.deleted = info.lastMessage && info.lastMessage->deleted;
    row.muted = muted;
    row.pinned = pinned;
    // A chat in which nobody has written yet has no message date, so its own updatedAt dates the
    // row.
    const QDateTime at = info.lastMessage ? info.lastMessage->createdAt : chat.updatedAt;
    row.time = formatChatListDate(texts, at, now);
    return row;
}

// ---- DirectMessageKind ----

DirectMessageKind::DirectMessageKind(PeoplePictures* pictures, DressedRows* dressed, const QWidget* list)
    : pictures_(pictures), dressed_(dressed), list_(list) {}

QMargins DirectMessageKind::overhang(const PaintedRow&, const PaintedRowLayout&) const {
    // A dressed avatar's border and effect reach past its box (0.75 r + 6 around a 48 px avatar).
    return dressed_ ? QMargins(0, 20, 0, 20) : QMargins();
}

namespace {

// What a row's paint needs measured: the fonts and the texts cut to the row's width.
struct DirectRowLayout : PaintedRowLayout {
    QFont nameFont;
    QFont previewFont;
    QFont timeFont;
    QString name;
    QString preview;
    double timeWidth = 0;
};

}  // namespace

// Cuts the name and preview once per layout, so that paint() only draws finished strings. The
// numbers mirror paint(): at width 400 the text starts at 84 and ends at 376. Changing an inset,
// the avatar size or a mark's size in one method needs the same change in the other, or texts
// overlap.
std::shared_ptr<PaintedRowLayout> DirectMessageKind::layout(const PaintedRow& row,
                                                            const RowLayoutContext& c) const {
    const auto& d = dataAs<DirectMessageRowData>(row);
    auto l = std::make_shared<DirectRowLayout>();
    l->height = kHeight;
    l->nameFont = pixelFont(15, d.unread ? QFont::Bold : QFont::DemiBold);
    l->previewFont = pixelFont(14, d.unread ? QFont::DemiBold : QFont::Normal, d.deleted);
    l->timeFont = pixelFont(12, d.unread ? QFont::Bold : QFont::Normal);
    l->timeWidth = QFontMetricsF(l->timeFont).horizontalAdvance(d.time);
    // Card inset 12, padding 12, avatar 48 and gap 12 make 84, the same x that paint() reaches
    // from avatar.right() + 12.
    const double left = 12 + 12 + 48 + 12;
    const double right = c.width - 12 - 12;
    // Each mark takes 22 px, which paint() spends as an 18 px step and a 4 px gap.
    const double icons = (d.pinned ? 22 : 0) + (d.muted ? 22 : 0);
    // The name gets what the time and the marks leave. At width 400, with a 40 px time and both
    // marks, that is 376 - 40 - 8 - 44 - 84 = 200. The floor of 20 keeps the width positive in a
    // very narrow list.
    const double nameWidth = std::max(20.0, right - l->timeWidth - 8 - icons - left);
    // The unread dot takes 14 px and a gap of 8. At width 400 the preview has 292 px when read and
    // 270 when unread.
    const double previewWidth = right - left - (d.unread ? 22 : 0);
    l->name = QFontMetricsF(l->nameFont).elidedText(d.name, Qt::ElideRight, nameWidth);
    l->preview =
        QFontMetricsF(l->previewFont).elidedText(d.preview, Qt::ElideRight, std::max(20.0, previewWidth));
    return l;
}

// Draws from back to front: the swipe strip, the card, the nameplate, the hover tint, the unread
// accent, the avatar and the texts. The order matters, because the nameplate covers the card's
// fill and also replaces the colours that everything after it uses.
void DirectMessageKind::paint(QPainter& p, const PaintedRow& row, const PaintedRowLayout& layout,
                              const RowPaintContext& c) const {
    const auto& d = dataAs<DirectMessageRowData>(row);
    // A copy, since a nameplate may swap in its own inks for this row; the list's shared tokens
    // must stay as they are.
    ZtTokens t = *c.tokens;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card(12, 4, c.width - 24, layout.height - 8);
    DressedRowTime time;
    // The scope is looked up from the list widget, so a row without dressed looks or without a
    // list is painted with no clock.
    time.scope = dressed_ && list_ ? CosmeticClockScope::of(list_) : nullptr;
    time.pixelRatio = c.pixelRatio;
    const double radius = t.borderRadius(12);
    if (c.swipeOffset < 0) {
        // What the drag reveals behind the card.
        const QRectF revealed(card.right() + 4, card.top(), -c.swipeOffset - 4, card.height());
        p.setPen(Qt::NoPen);
        p.setBrush(t.colors.surfaceMuted);
        p.drawRoundedRect(revealed, radius, radius);
        p.setPen(t.colors.ink);
        p.setFont(pixelFont(13, QFont::DemiBold));
        p.drawText(revealed.adjusted(8, 0, -8, 0), Qt::AlignCenter | Qt::TextWordWrap,
                   d.chat.id.isEmpty() ? QString() : QStringLiteral("\u2715"));
    }
    if (t.isDark()) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 60));
        p.drawRoundedRect(card.translated(0, 1.5), radius, radius);
        p.setBrush(t.colors.surface);
        p.drawRoundedRect(card, radius, radius);
    } else {
        p.setPen(QPen(t.colors.line, 1));
        p.setBrush(t.colors.surface);
        // The half-pixel inset puts the centre of the 1 px outline on pixel centres, so the line
        // stays crisp under antialiasing and inside the card.
        p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }
    // The card's content lies on the other person's nameplate and reads in its inks.
    bool onPlate = false;
    if (dressed_ && !d.otherId.isEmpty()) {
        const WornLook worn = dressed_->wornBy(d.otherId);
        NameplateArt* art = worn.nameplate ? dressed_->plateOf(worn.nameplate) : nullptr;
        // The inks change only once the plate has really been painted. If there is no art or
        // paintNameplate() returns false, the plain card shows, and the theme's own colours must
        // stay to be readable on it.
        if (art && dressed_->paintNameplate(p, card, d.otherId, radius, time)) {
            t = NameplateDecoration::inkedTokens(t, *art);
            onPlate = true;
        }
    }
    if (c.hovered || c.current) {
        // Taken after the nameplate step, so the tint comes from the plate's ink where there is a
        // plate. The keyboard's current row gets the same tint as the hovered one.
        QColor hover = t.colors.ink;
        hover.setAlphaF(0.04);
        p.setPen(Qt::NoPen);
        p.setBrush(hover);
        p.drawRoundedRect(card, radius, radius);
    }
    // Read only now so that it comes from the re-inked tokens when the row has a nameplate.
    const QColor notice = t.notice();
    if (d.unread) {
        // The unread accent along the card's leading edge.
        QPainterPath clip;
        // Clipping to the card's rounded shape lets the 4 px bar follow the corners instead of
        // sticking out of them.
        clip.addRoundedRect(card, radius, radius);
        p.setClipPath(clip);
        p.fillRect(QRectF(card.left(), card.top(), 4, card.height()), d.muted ? t.colors.inkMuted : notice);
        p.setClipping(false);
    }
    const QRectF avatar(card.left() + 12, card.center().y() - 24, 48, 48);
    // Without a picture, or before it has arrived, this image is null and paintFace() is given the
    // name as well. The view repaints the list when a picture arrives, so nothing has to wait
    // here.
    const QImage picture = d.picture && pictures_ ? pictures_->picture(*d.picture, 48) : QImage();
    // Holds t by reference and therefore uses the nameplate's inks if they were swapped in above.
    const auto face = [&](QPainter& painter) { paintFace(painter, avatar, d.name, &picture, t); };
    // The face goes in as a callback, so the dressed avatar decides when to draw it between its
    // own parts. A row without a known other person draws the bare face.
    if (dressed_ && !d.otherId.isEmpty()) {
        dressed_->paintAvatar(p, avatar, d.otherId, avatar.width() / 2, time, face);
    } else {
        face(p);
    }

    const auto& m = static_cast<const DirectRowLayout&>(layout);
    const double left = avatar.right() + 12;
    const double right = card.right() - 12;
    double nameRight = right - m.timeWidth - 8;
    const QRectF timeBox(right - m.timeWidth, card.top() + 14, m.timeWidth, 20);
    p.setFont(m.timeFont);
    // An unread time normally takes the notice colour. On a muted chat it would call for
    // attention, and on a nameplate it might not read well, so both use plain ink.
    p.setPen(d.unread ? (d.muted || onPlate ? t.colors.ink : notice) : t.colors.inkMuted);
    p.drawText(timeBox, Qt::AlignRight | Qt::AlignVCenter, d.time);
    // The chat list's own pinned and muted marks, so a direct chat reads like any other chat.
    using Mark = void (*)(QPainter&, const QRectF&, const QColor&);
    // The marks are placed from right to left, so the pin sits next to the time and the mute mark
    // to its left. Without a pin, the mute mark takes the pin's place.
    for (const auto& [on, mark] : {std::pair<bool, Mark>{d.pinned, &paintPinnedChatIcon},
                                   std::pair<bool, Mark>{d.muted, &paintMutedChatIcon}}) {
        if (on) {
            nameRight -= 18;
            mark(p, QRectF(nameRight, card.top() + 16, 16, 16), t.colors.inkMuted);
            nameRight -= 4;
        }
    }
    p.setFont(m.nameFont);
    p.setPen(t.colors.ink);
    // At width 400, with a 40 px time and both marks, nameRight falls from 328 to 284, which
    // leaves the 200 px that layout() cut the name to.
    const QRectF nameBox(left, card.top() + 12, std::max(20.0, nameRight - left), 22);
    p.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter, m.name);

    const double dot = d.unread ? 14 : 0;
    const QRectF previewBox(left, card.top() + 38, right - left - (dot > 0 ? dot + 8 : 0), 22);
    p.setFont(m.previewFont);
    p.setPen(d.unread ? t.colors.ink : t.colors.inkMuted);
    p.drawText(previewBox, Qt::AlignLeft | Qt::AlignVCenter, m.preview);
    if (d.unread) {
        p.setPen(Qt::NoPen);
        p.setBrush(d.muted ? t.colors.inkMuted : notice);
        p.drawEllipse(QRectF(right - dot, previewBox.center().y() - dot / 2, dot, dot));
    }
    p.restore();
}

// ---- DirectMessagesView ----

DirectMessagesView::DirectMessagesView(PeopleServices services, ChatMuteService* mutes,
                                       ChatPlacesService* places, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), mutes_(mutes), places_(places) {
    setObjectName(u"direct-messages-view"_s);
    // A view made without a parent may have no localization scope yet; event() then builds it
    // later.
    if (LocalizationScope::nearest(this)) {
        build();
    }
}

bool DirectMessagesView::event(QEvent* event) {
    // Made before it is placed: the texts come with the place.
    if (!stack_ && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) &&
        LocalizationScope::nearest(this)) {
        build();
    }
    return QWidget::event(event);
}

// Runs once, when the localized texts can be reached. The pages go into the stack in the order
// spinner, empty, list, and rebuild() selects them by the indexes 0, 1 and 2, so a new page has to
// be added at the end or the indexes changed with it.
void DirectMessagesView::build() {
    const AppLocalizations& texts = AppLocalizations::of(this);
    pictures_ = new PeoplePictures(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    column->addWidget(stack_);

    auto* spinnerPage = new QWidget(stack_);
    auto* spinnerColumn = new QVBoxLayout(spinnerPage);
    spinnerColumn->addStretch(1);
    spinnerColumn->addWidget(new ProgressSpinner(32, 3, std::nullopt, spinnerPage), 0, Qt::AlignHCenter);
    spinnerColumn->addStretch(1);
    stack_->addWidget(spinnerPage);

    emptyHolder_ = new QWidget(stack_);
    new QVBoxLayout(emptyHolder_);
    emptyHolder_->layout()->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(emptyHolder_);

    auto* listPage = new QWidget(stack_);
    auto* listColumn = new QVBoxLayout(listPage);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    search_ = followMadeText(new SearchField(texts.dmSearchHint(), QMargins(16, 12, 16, 8), listPage),
                             &AppLocalizations::dmSearchHint);
    followPlaceholder(search_->lineEdit(), &AppLocalizations::dmSearchHint);
    search_->setObjectName(u"dm-search"_s);
    search_->setOnChanged([this](const QString& text) { setQuery(text); });
    listColumn->addWidget(search_);
    list_ = new PaintedList(services_.clockOrDefault(), listPage);
    list_->setObjectName(u"direct-messages-list"_s);
    list_->setFrameShape(QFrame::NoFrame);
    list_->viewport()->setAutoFillBackground(false);
    list_->setAutoFillBackground(false);
    model_ = new PaintedListModel(list_);
    dressed_ = new DressedRows(DressedLooks::fromLocator(), this);
    // Looks and pictures arrive after the rows are laid out. They do not change a row's size, so a
    // repaint is enough and the model stays untouched.
    connect(dressed_, &DressedRows::lookChanged, list_, [this] { list_->viewport()->update(); });
    list_->setDelegate(kDirectMessageKind, std::make_shared<DirectMessageKind>(pictures_, dressed_, list_));
    // The list needs this second kind for the empty spacer row that rebuild() adds at the end.
    list_->setDelegate(kFriendsTextKind, std::make_shared<FriendsTextKind>());
    list_->setModel(model_);
    // Lets eventFilter() see context-menu events, which reach the scroll area's viewport and not
    // this view.
    list_->viewport()->installEventFilter(this);
    listColumn->addWidget(list_, 1);
    stack_->addWidget(listPage);

    connect(pictures_, &PeoplePictures::arrived, list_, [this] { list_->viewport()->update(); });
    connect(list_, &PaintedList::rowActivated, this, [this](qsizetype index) {
        const PaintedRow& row = model_->at(index);
        // The spacer row carries a different data type, so the kind must be checked before
        // dataAs().
        if (row.kind == kDirectMessageKind) {
            openChat(this, dataAs<DirectMessageRowData>(row).chat);
        }
    });
    connect(list_, &PaintedList::rowSwiped, this, [this](qsizetype index, double offset) {
        const PaintedRow& row = model_->at(index);
        // A swipe to the left has a negative offset, so the limit is negated too: the row is
        // removed when it was dragged at least the kRemoveAt share of the viewport's width.
        if (row.kind == kDirectMessageKind &&
            offset <= -DirectMessageKind::kRemoveAt * list_->viewport()->width()) {
            // The row stays (the swipe springs back); it leaves when the list changes.
            async::detach(remove(dataAs<DirectMessageRowData>(row).chat.id), u"DirectMessages"_s);
        }
    });
    auto* f5 = new QShortcut(QKeySequence::Refresh, this);
    // F5 works only while the focus is in this view or one of its children, so other panes can
    // keep their own refresh key.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, [this] {
        if (services_.direct) {
            services_.direct->refresh();
        }
    });
    if (DirectMessagesService* direct = services_.direct) {
        // Connected before the refresh is asked for, so no change that it causes can be missed.
        // The rebuild() at the end of build() covers chats that are already there.
        connect(direct, &DirectMessagesService::chatsChanged, this, &DirectMessagesView::rebuild);
        connect(direct, &DirectMessagesService::loadedChanged, this, &DirectMessagesView::rebuild);
        direct->refreshIfOlderThan();
    }
    if (places_) {
        connect(&chatPins(places_), &ChatPinsSource::changed, this, &DirectMessagesView::rebuild);
    }
    if (mutes_) {
        connect(mutes_, &ChatMuteService::mutesChanged, this, &DirectMessagesView::rebuild);
    }
    // Runs at once up to its first wait and may call rebuild() before build() has finished. That
    // works because the stack, the pages, the list and the model exist by now; keep this call
    // after them.
    async::detach(loadFriends(), u"DirectMessages"_s);
    fab_ = new QPushButton(this);
    fab_->setObjectName(u"new-message-fab"_s);
    followText(fab_, &AppLocalizations::dmNewMessage);
    dressChatListFab(fab_, Glyph::editNote);
    connect(fab_, &QPushButton::clicked, this,
            [this] { async::detach(showNewMessageSheet(this, services_), u"DirectMessages"_s); });
    rebuild();
    // The button lies outside the layout, so it must be placed by hand here and again on each
    // resize.
    placeChatListFab(fab_);
    fab_->show();  // outside the layout: the view may be on screen already when it builds itself
}

void DirectMessagesView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeChatListFab(fab_);
}

DirectMessagesView::~DirectMessagesView() = default;

// Returns the index of the page on show: 0 spinner, 1 empty, 2 list. Before build() it reports 0,
// as if still loading.
int DirectMessagesView::shown() const {
    return stack_ ? stack_->currentIndex() : 0;
}

void DirectMessagesView::setQuery(const QString& query) {
    query_ = query;
    rebuild();
}

// Gives the chats in the order in which they show: the service's visible ones, cut down by the
// query, then with the pinned ones first. Without a places service the order stays as the service
// gave it.
QList<Chat> DirectMessagesView::items() const {
    if (!services_.direct) {
        return {};
    }
    const QString me = services_.me();
    QList<Chat> shown;
    for (const Chat& chat : services_.direct->visible()) {
        if (!query_.trimmed().isEmpty()) {
            const std::optional<ChatMember> other = chat.direct ? chat.direct->otherFor(me) : std::nullopt;
            // A chat whose other person is unknown is matched by an empty name, not by the
            // unknown-user text that its row shows.
            if (!matchesSearch(other ? other->name : QString(), query_)) {
                continue;
            }
        }
        shown.append(chat);
    }
    return places_ ? ChatPlacesService::sortPinnedFirst(shown, chatPins(places_).value()) : shown;
}

// The single way to refresh the view, called for each change of chats, pins, mutes, query or
// friends. It makes all rows anew from the services' present state, so callers need not say what
// changed, and before build() it does nothing.
void DirectMessagesView::rebuild() {
    if (!stack_) {
        return;
    }
    DirectMessagesService* direct = services_.direct;
    // Tests the unfiltered chats, not items(): a search without a match stays on the list page,
    // where the search field is, and does not fall back to the "no chats" page.
    if (!direct || direct->visible().isEmpty()) {
        // The spinner shows only while nothing is loaded and nothing is there to show; chats that
        // are known already appear before loading ends. Without a service there is nothing to wait
        // for, so the empty page shows.
        if (direct && !direct->loaded()) {
            stack_->setCurrentIndex(0);
            return;
        }
        rebuildEmpty();
        stack_->setCurrentIndex(1);
        return;
    }
    const AppLocalizations& texts = AppLocalizations::of(this);
    const QString me = services_.me();
    const QDateTime now = services_.clockOrDefault().now();
    QList<PaintedRow> rows;
    for (const Chat& chat : items()) {
        auto data = std::make_shared<DirectMessageRowData>(
            directRowOf(chat, me, mutes_ && mutes_->isMuted(chat.id),
                        chatPins(places_).value().contains(chat.id), now, texts));
        rows.append({u"dm-"_s + chat.id, kDirectMessageKind, data});
    }
    // A blank row of 96 px ends the list, also when the query matches no chat.
    auto room = std::make_shared<FriendsTextRow>();
    room->height = 96;
    rows.append({u"dm-room-below"_s, kFriendsTextKind, room});
    model_->update(rows);
    stack_->setCurrentIndex(2);
}

// Makes the empty page's content anew each time, because its body text and its button depend on
// hasFriends_, which can change while the page shows.
void DirectMessagesView::rebuildEmpty() {
    const AppLocalizations& texts = AppLocalizations::of(this);
    // Deleting the old widget also takes it out of the holder's layout, so two empty states are
    // never stacked.
    delete empty_;
    // While the friends are asked for, and with friends: the way to a new message.
    const bool friends = hasFriends_.value_or(true);
    auto* empty =
        followMadeText(new FriendsEmptyState(Glyph::forumOutline, texts.dmEmptyTitle(),
                                             friends ? texts.dmEmptyBody() : texts.dmNoFriendsBody()),
                       &AppLocalizations::dmEmptyTitle);
    if (friends) {
        empty
            ->setAction(Glyph::editNote, texts.dmMessageAFriend(), true,
                        [this] { async::detach(showNewMessageSheet(this, services_), u"DirectMessages"_s); })
            ->setObjectName(u"dm-empty-message-friend"_s);
    } else {
        empty
            ->setAction(Glyph::personAdd, texts.dmFindFriends(), false,
                        [] {
                            if (MainNavigationScreen* main = MainNavigationScreen::globalKey()) {
                                main->switchToTab(2);
                            }
                        })
            ->setObjectName(u"dm-empty-find-friends"_s);
    }
    empty_ = empty;
    emptyHolder_->layout()->addWidget(empty);
}

// Finds out whether the empty page should offer a new message or the search for friends. Without a
// friends service, or after an error, the answer is "no friends".
QCoro::Task<void> DirectMessagesView::loadFriends() {
    QPointer<DirectMessagesView> self(this);
    FriendsService* friends = services_.friends;
    bool any = false;
    try {
        if (friends) {
            const QList<Friend> list = co_await friends->getFriends();
            any = !list.isEmpty();
        }
    } catch (...) {
        // A failure counts as no friends.
    }
    // The view may be destroyed during the wait, so members are reached only through the guarded
    // pointer.
    if (self) {
        self->hasFriends_ = any;
        self->rebuild();
    }
}

// Hides the chat and tells the user how it went. The id is taken by value because the coroutine
// can outlive the row or the menu that it came from.
QCoro::Task<void> DirectMessagesView::remove(QString chatId) {
    QPointer<DirectMessagesView> self(this);
    DirectMessagesService* direct = services_.direct;
    if (!direct) {
        co_return;
    }
    try {
        co_await direct->hide(chatId);
        // Runs only after hide() has succeeded, so a failure leaves the open chat alone. It needs
        // no view, so the pane closes even if this list is gone by then.
        ChatPaneController::instance().closeIf(chatId);
        if (self) {
            showTopSnackBar(self, AppLocalizations::of(self).dmRemovedFromList());
        }
    } catch (...) {
        if (self) {
            showTopErrorSnackBar(self, AppLocalizations::of(self).somethingWentWrong());
        }
    }
}

// Builds the menu from the service's current chat, not from the painted row. A chat that has left
// the service since opens no menu.
void DirectMessagesView::openMenu(const QString& chatId, QPoint globalPos) {
    if (!services_.direct) {
        return;
    }
    const std::optional<Chat> chat = services_.direct->byId(chatId);
    if (!chat) {
        return;
    }
    const AppLocalizations& texts = AppLocalizations::of(this);
    const ZtTokens t = zt(this);
    const DirectMessageRowData row =
        directRowOf(*chat, services_.me(), mutes_ && mutes_->isMuted(chatId),
                    chatPins(places_).value().contains(chatId), services_.clockOrDefault().now(), texts);
    auto* menu = new QMenu(this);
    menu->setObjectName(u"dm-hold-menu"_s);
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (row.unread) {
        menu->addAction(menuGlyphIcon(Glyph::markChatRead, 18), texts.chatMarkRead(), this,
                        [this, chatId] { services_.direct->markRead(chatId); });
    }
    if (places_) {
        QPointer<ChatPlacesService> places = places_;
        // The action can run long after this method has returned, so it holds its own copy of the
        // chat, not the local optional.
        const Chat c = *chat;
        menu->addAction(
            menuGlyphIcon(row.pinned ? Glyph::pushPinFilled : Glyph::pushPin, 18),
            row.pinned ? texts.chatUnpin() : texts.chatPin(), this, [places, c, pinned = row.pinned] {
                if (places) {
                    async::detach(pinned ? places->unpin(c) : places->pin(c), u"DirectMessages"_s);
                }
            });
    }
    if (mutes_) {
        QPointer<ChatMuteService> mutes = mutes_;
        menu->addAction(
            menuGlyphIcon(row.muted ? Glyph::notificationsActive : Glyph::notificationsOff, 18),
            row.muted ? texts.chatUnmute() : texts.chatMute(), this, [mutes, chatId, muted = row.muted] {
                if (mutes) {
                    async::detach(muted ? mutes->unmute(chatId, true, u"hold"_s)
                                        : mutes->mute(chatId, MuteDuration::always, true, u"hold"_s),
                                  u"DirectMessages"_s);
                }
            });
    }
    if (!row.otherId.isEmpty()) {
        menu->addAction(menuGlyphIcon(Glyph::person, 18), texts.dmViewProfile(), this,
                        [this, row] {
                            Analytics::chatHoldOption(u"profile"_s, true);
                            async::detach(showUserProfile(this, row.name, row.picture, row.otherId),
                                          u"DirectMessages"_s);
                        })
            ->setObjectName(u"chat-hold-profile"_s);
    }
    menu->addAction(menuGlyphIcon(Glyph::visibilityOff, 18), texts.dmRemoveFromList(), this,
                    [this, chatId] {
                        Analytics::chatHoldOption(u"remove"_s, true);
                        async::detach(remove(chatId), u"DirectMessages"_s);
                    })
        ->setObjectName(u"chat-hold-remove"_s);
    menu->popup(globalPos);
}

bool DirectMessagesView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_->viewport() && event->type() == QEvent::ContextMenu) {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        const qsizetype index = list_->indexAt(menuEvent->pos());
        // The index is below zero where no row lies, so it is tested before the model is read.
        // Clicks beside the rows or on the spacer fall through to the default handling.
        if (index >= 0 && model_->at(index).kind == kDirectMessageKind) {
            openMenu(dataAs<DirectMessageRowData>(model_->at(index)).chat.id, menuEvent->globalPos());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- New-message sheet ----

namespace {

// Lists the user's friends under a search field and opens a direct chat with the one clicked.
// load() fetches the friends once; after that each keystroke filters the kept list in rebuild(),
// without asking the service again.
class NewMessageSheet : public QWidget {
public:
    // Made under the opener for its texts; the route takes it over.
    NewMessageSheet(QWidget* opener, PeopleServices services)
        : QWidget(opener), opener_(opener), services_(std::move(services)) {
        setObjectName(u"new-message-sheet"_s);
        const AppLocalizations& texts = AppLocalizations::of(this);
        // Its own clock for the friends' dressed avatars and nameplates.
        new CosmeticClockScope(this, 30);
        pictures_ = new PeoplePictures(this);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 8, 0, 0);
        auto* title = new QLabel(this);
        followText(title, &AppLocalizations::dmNewMessage);
        QFont f = title->font();
        f.setPixelSize(18);
        f.setWeight(QFont::DemiBold);
        title->setFont(f);
        title->setContentsMargins(16, 0, 16, 0);
        column->addWidget(title);
        search_ = followMadeText(new SearchField(texts.dmSearchFriends(), QMargins(16, 8, 16, 8), this),
                                 &AppLocalizations::dmSearchFriends);
        followPlaceholder(search_->lineEdit(), &AppLocalizations::dmSearchFriends);
        search_->setOnChanged([this](const QString& text) {
            query_ = text;
            rebuild();
        });
        column->addWidget(search_);
        page_ = new FriendsListPage(services_.clockOrDefault(), pictures_, this);
        column->addWidget(page_, 1);
        connect(page_->list(), &PaintedList::rowClicked, this, [this](qsizetype index, int part, QPointF) {
            const FriendHit hit = FriendHit::of(part);
            const PaintedRow& row = page_->model()->at(index);
            // Only a click on a friend's card counts; the page can hold rows of other kinds, and
            // their data must not be read as a grid row.
            if (row.kind != kFriendsGridKind || hit.part != FriendHit::Part::card) {
                return;
            }
            const auto& grid = dataAs<FriendsGridRow>(row);
            if (hit.column < grid.cells.size()) {
                // The id, the opener and the services are copied out before closeRoute(), since
                // closing can destroy the sheet and the row data with it. The chat is then opened
                // from the opener's context, if that still exists.
                const QString id = grid.cells[hit.column].userId;
                QPointer<QWidget> opener = opener_;
                PeopleServices services = services_;
                closeRoute(this);
                if (opener) {
                    async::detach(openDirectMessage(opener, services.direct, id, u"messages"_s),
                                  u"NewMessage"_s);
                }
            }
        });
        // Shown before load() starts, because load() may reach rebuild() without waiting, and the
        // spinner would then cover its result.
        page_->showSpinner();
        async::detach(load(this), u"NewMessage"_s);
    }

private:
    // Static with a guarded pointer, so that closing the sheet during the wait is harmless.
    // Members are read directly only before the wait, while the constructor is still running.
    static QCoro::Task<void> load(QPointer<NewMessageSheet> self) {
        FriendsService* friends = self->services_.friends;
        std::optional<QList<Friend>> list;
        try {
            if (friends) {
                list = co_await friends->getFriends();
            }
        } catch (...) {
        }
        if (self) {
            self->friends_ = list;
            // Having no list means failure, which includes a missing friends service. An empty
            // list is a valid answer and leads to the "no friends" page.
            self->failed_ = !list.has_value();
            self->rebuild();
        }
    }

    void rebuild() {
        const AppLocalizations& texts = AppLocalizations::of(this);
        if (failed_) {
            page_->showEmpty(
                followMadeText(new FriendsEmptyState(Glyph::errorOutline, texts.somethingWentWrong()),
                               &AppLocalizations::somethingWentWrong));
            return;
        }
        // Typing while the friends still load ends here and leaves the spinner up. The query is
        // kept and applied when load() calls rebuild().
        if (!friends_) {
            return;
        }
        // Filters into a new list and leaves friends_ whole, so clearing the search brings
        // everyone back.
        QList<Friend> sorted;
        for (const Friend& f : *friends_) {
            if (query_.trimmed().isEmpty() || matchesSearch(f.username, query_)) {
                sorted.append(f);
            }
        }
        // The stable sort keeps friends with equal sort keys in the service's order, so they do
        // not swap places between keystrokes.
        std::stable_sort(sorted.begin(), sorted.end(), [](const Friend& a, const Friend& b) {
            return sortKey(a.username) < sortKey(b.username);
        });
        if (sorted.isEmpty()) {
            page_->showEmpty(followMadeText(new FriendsEmptyState(Glyph::people, texts.noFriendsYet()),
                                            &AppLocalizations::noFriendsYet));
            return;
        }
        QList<FriendCell> cells;
        for (const Friend& f : sorted) {
            FriendCell cell;
            cell.key = u"new-message-"_s + f.userId;
            cell.userId = f.userId;
            cell.name = sanitizeUsername(f.username, texts.unknownUser());
            cell.picture = f.picture;
            cell.tappable = true;
            cell.nameplateUserId = f.userId;
            cell.dressedAvatar = true;
            cell.trailingIcon = Glyph::chatBubbleOutline;
            cells.append(cell);
        }
        QList<PaintedRow> rows;
        // With one column each grid row holds a single friend, so the first cell's key can name
        // the whole row. More columns would also fit the click handler, which looks the cell up by
        // hit.column.
        for (const auto& grid : inGridRows(cells, 1)) {
            rows.append({grid->cells.first().key, kFriendsGridKind, grid});
        }
        page_->showRows(rows);
    }

    QPointer<QWidget> opener_;
    PeopleServices services_;
    PeoplePictures* pictures_ = nullptr;
    SearchField* search_ = nullptr;
    FriendsListPage* page_ = nullptr;
    QString query_;
    std::optional<QList<Friend>> friends_;
    bool failed_ = false;
};

}  // namespace

// Completes when the sheet closes, not when a chat opens.
QCoro::Task<void> showNewMessageSheet(QWidget* context, PeopleServices services) {
    BottomSheetOptions options;
    options.scrollControlled = true;
    options.showDragHandle = true;
    options.heightFactor = 0.85;
    QPointer<QWidget> opener(context);
    // The builder holds the opener through a guarded pointer and the services by value, so it does
    // not depend on this function's own variables.
    const async::SharedResult<QVariant> closed = showAppBottomSheet(
        context, [opener, services] { return new NewMessageSheet(opener, services); }, options);
    co_await closed;
}

}  // namespace zt
