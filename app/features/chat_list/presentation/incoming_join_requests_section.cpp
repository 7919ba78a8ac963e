/*
 * Turns the service's pending join requests into painted list rows (a header with the count, a
 * card per request, a button for the rest) and carries out the clicks on them. The section
 * rebuilds its rows when the service, the language or its own state changes, then emits changed().
 * The row kind computes the rectangles in its layout step, and painting and hit testing read the
 * same ones. click() takes a row key with the part that hitTest() names. Requests being answered
 * are kept by key in answering_, so a rebuild in the meantime still shows their spinner.
 */
#include "features/chat_list/presentation/incoming_join_requests_section.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "core/cosmetics/avatar_decoration.h"
#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/services/chat_service_types.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/date_formats.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/avatar_size.h"
#include "core/widgets/dressed_views.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/painted_list.h"
#include "features/chat/data/services/incoming_join_requests_service.h"
#include "features/chat/domain/feature_switches.h"
#include "features/chat/presentation/widgets/conversation_cards.h"
#include "features/friends/presentation/people_pictures.h"
#include "features/friends/presentation/user_profile_modal.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

// Counts elapsed periods of 24 hours, not calendar days: a request made 23 hours ago still shows
// its time, one of 30 hours ago gives 1 and shows the weekday, and from 7 full days on the date
// appears, since by then a weekday would be ambiguous.
QString incomingRequestWhen(const QDateTime& createdAt, const QDateTime& now, const QString& localeName) {
    const qint64 days = createdAt.msecsTo(now) / (24LL * 3600 * 1000);
    const QString pattern = days == 0  ? QStringLiteral("HH:mm")
                            : days > 6 ? QStringLiteral("MMM d")
                                       : QStringLiteral("EEEE");
    // QLocale spells the weekday "dddd".
    const QString qtPattern = pattern == QLatin1String("EEEE") ? QStringLiteral("dddd") : pattern;
    return dateFormat(qtPattern, localeName).format(createdAt.toLocalTime());
}

namespace {

using Piece = IncomingJoinRequestRowData::Piece;

constexpr double kSide = 16;   // the section's inset from the list's sides
constexpr double kBottom = 8;  // below the section's last row
constexpr double kGap = 10;    // between the section's rows
constexpr double kPadX = 14;   // inside a card
constexpr double kPadY = 12;
constexpr double kInner = 10;  // between a card's parts
constexpr double kAvatar = diameterOf(AvatarSize::large);
// From the card's left edge to the avatar: the padding, or the ring's reach when that is more.
constexpr double kAvatarInset = std::max(kPadX, cosmetics::AvatarDecoration::reach(kAvatar / 2));
constexpr double kHeaderHeight = 28;
constexpr double kShowAllHeight = 36;
constexpr double kSpinner = 18;

QFont font(int px, QFont::Weight weight) {
    QFont f;
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}

QFont buttonFont() {
    return font(14, QFont::DemiBold);
}

// The 48 pixels are room around the label, 24 on each side. paintButton() elides only at 8 pixels
// from each side, so a button that is at least this wide shows its whole label.
double buttonWidth(const QString& label) {
    return QFontMetricsF(buttonFont()).horizontalAdvance(label) + 48;
}

QColor alpha(QColor colour, double a) {
    colour.setAlphaF(a);
    return colour;
}

// One layout type serves all three pieces, in the row's own coordinates. Rectangles that a piece
// does not set stay null, and a null QRectF contains no point, so hit testing finds nothing there.
struct CardLayout : PaintedRowLayout {
    QRectF card;
    QRectF avatar;
    QRectF who;  // the avatar and the texts: the profile's tap target
    QRectF name;
    QRectF what;
    QRectF when;
    QRectF message;
    QRectF decline;
    QRectF approve;
    QRectF spinner;
    QRectF showAll;
    QString nameText;
    std::shared_ptr<QTextLayout> whatLayout;
};

// A layout of `text` wrapped at `width`, lines one under the other, at most `maxLines` of them (all
// while 0).
std::shared_ptr<QTextLayout> wrapped(const QString& text, const QFont& f, double width, int maxLines) {
    auto layout = std::make_shared<QTextLayout>(text, f);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->beginLayout();
    double y = 0;
    for (int i = 0; maxLines == 0 || i < maxLines; ++i) {
        // An invalid line means that the text is used up, which is what ends the loop when
        // maxLines is 0.
        QTextLine line = layout->createLine();
        if (!line.isValid()) {
            break;
        }
        // At least one pixel, so that a list squeezed to nothing still gives the line a positive
        // width.
        line.setLineWidth(std::max(1.0, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    return layout;
}

// The "what" line wrapped at `width`, at most two lines, the second cut with an ellipsis.
std::shared_ptr<QTextLayout> whatLayoutOf(const QString& text, double width) {
    const QFont f = font(13, QFont::Normal);
    std::shared_ptr<QTextLayout> layout = wrapped(text, f, width, 2);
    const int shown = layout->lineCount();
    // Two lines alone do not mean that the text was cut, so the end of the second line is compared
    // with the text's length: with 120 characters, 50 on the first line and 45 on the second, 95 <
    // 120 and the ellipsis is needed.
    if (shown == 2 && layout->lineAt(1).textStart() + layout->lineAt(1).textLength() < text.size()) {
        // More than two lines: the second ends in an ellipsis.
        const QString first = text.left(layout->lineAt(0).textLength());
        // Elides everything after the first line as one run, so the second line is filled up to
        // the width before the ellipsis.
        const QString rest = QFontMetricsF(f).elidedText(text.mid(first.size()), Qt::ElideRight, width);
        // The separator forces the break to stay where the first pass put it. Without it the
        // shortened text would be wrapped afresh and could break elsewhere.
        layout = wrapped(first + QChar::LineSeparator + rest, f, width, 0);
    }
    return layout;
}

double heightOf(const QTextLayout& layout) {
    return layout.lineCount() == 0 ? 0 : layout.boundingRect().height();
}

void paintButton(QPainter& p, const QRectF& box, const QString& label, bool filled, bool hovered,
                 const ZtTokens& t) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double radius = box.height() / 2;
    QColor ink = t.colors.primary;
    if (filled) {
        p.setPen(Qt::NoPen);
        p.setBrush(hovered ? t.colors.primary.lighter(108) : t.colors.primary);
        p.drawRoundedRect(box, radius, radius);
        ink = t.colors.onPrimary;
    } else {
        p.setPen(QPen(t.colors.line, 1));
        p.setBrush(hovered ? alpha(t.colors.primary, 0.06) : QColor(Qt::transparent));
        // Moved in by half the pen's width, so the one-pixel outline falls on whole pixels and
        // stays inside the box.
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }
    p.setPen(ink);
    p.setFont(buttonFont());
    p.drawText(box, Qt::AlignCenter,
               QFontMetricsF(buttonFont()).elidedText(label, Qt::ElideRight, box.width() - 16));
    p.restore();
}

// Whether two rows show the same (the request's own equality looks at its ids and status only).
bool sameRow(const IncomingJoinRequestRowData& a, const IncomingJoinRequestRowData& b) {
    // A click takes its request from the row's data, and rebuild() may keep the old data object,
    // so the ids and the avatar that a click or the painting uses have to match as well as the
    // visible texts.
    const JoinRequest& x = a.request;
    const JoinRequest& y = b.request;
    return a.piece == b.piece && a.label == b.label && a.count == b.count && a.name == b.name &&
           a.what == b.what && a.when == b.when && a.message == b.message && a.decline == b.decline &&
           a.approve == b.approve && a.busy == b.busy && a.last == b.last && x.chatId == y.chatId &&
           x.invitedUserId == y.invitedUserId && x.invitedAvatar == y.invitedAvatar;
}

}  // namespace

// --- the row kind ------------------------------------------------------------------------------------

PaintedRow IncomingJoinRequestCard::row(IncomingJoinRequestRowData data) {
    // The key has to be worked out before the data is moved into the shared object below. A card's
    // key derives from the service's key for its request, so a card keeps its identity across
    // rebuilds; the other two pieces have fixed keys.
    QString key;
    switch (data.piece) {
        case Piece::header:
            key = QString::fromLatin1(IncomingJoinRequestsSection::kHeaderKey);
            break;
        case Piece::showAll:
            key = QString::fromLatin1(IncomingJoinRequestsSection::kShowAllKey);
            break;
        case Piece::card:
            key = keyFor(IncomingJoinRequestsService::keyOf(data.request));
            break;
    }
    return PaintedRow{key, kKind, std::make_shared<IncomingJoinRequestRowData>(std::move(data))};
}

// Keeps bare pointers and owns none of them. Painting copes with null for each: no picture, no
// dressed avatar, no clock scope.
IncomingJoinRequestCardKind::IncomingJoinRequestCardKind(PeoplePictures* pictures, DressedRows* dressed,
                                                         const PaintedList* list)
    : pictures_(pictures), dressed_(dressed), list_(list) {}

// Both labels must fit into an equal half of the width left after the spacing. One long label is
// enough to stack the two buttons, so they keep equal widths in either arrangement.
bool IncomingJoinRequestCardKind::buttonsSideBySide(const QString& decline, const QString& approve,
                                                    double width) {
    const double each = (width - kButtonSpacing) / 2;
    return buttonWidth(decline) <= each && buttonWidth(approve) <= each;
}

// Works from top to bottom with y as the running edge; each block starts where the one before it
// ended plus kInner. For a list 400 wide the card is 400 - 32 = 368 wide and its content 368 - 28
// = 340.
std::shared_ptr<PaintedRowLayout> IncomingJoinRequestCardKind::layout(const PaintedRow& row,
                                                                      const RowLayoutContext& c) const {
    const auto& d = dataAs<IncomingJoinRequestRowData>(row);
    auto l = std::make_shared<CardLayout>();
    const double width = std::max(0.0, double(c.width) - 2 * kSide);
    // Only the section's last row carries the space below it, so the section ends the same way
    // whether that row is a card or the show-all button.
    const double below = d.last ? kBottom : 0;
    if (d.piece == Piece::header) {
        l->card = QRectF(kSide, kBottom, width, kHeaderHeight);
        // The header brings its own space above and the gap below: 8 + 28 + 10 = 46 pixels when it
        // is not the last row.
        l->height = kBottom + kHeaderHeight + kGap + below;
        return l;
    }
    if (d.piece == Piece::showAll) {
        const double w = QFontMetricsF(buttonFont()).horizontalAdvance(d.label) + 24;
        l->showAll = QRectF(kSide, 0, std::min(width, w), kShowAllHeight);
        l->height = kShowAllHeight + below;
        return l;
    }
    // The lower bounds here and for the text column keep widths positive in a very narrow list;
    // the content may then be wider than the card.
    const double inner = std::max(40.0, width - 2 * kPadX);
    const double left = kSide + kPadX;
    double y = kPadY;
    // The dressed avatar's ring stays inside the card, clear of its left edge and of the list's.
    l->avatar = QRectF(kSide + kAvatarInset, y, kAvatar, kAvatar);
    const double textX = l->avatar.right() + 12;
    const double textW = std::max(20.0, left + inner - textX);
    l->nameText = QFontMetricsF(font(15, QFont::Bold)).elidedText(d.name, Qt::ElideRight, textW);
    l->name = QRectF(textX, y, textW, 20);
    l->whatLayout = whatLayoutOf(d.what, textW);
    l->what = QRectF(textX, l->name.bottom() + 2, textW, heightOf(*l->whatLayout));
    l->when = QRectF(textX, l->what.bottom() + 2, textW, 16);
    // Spans from the avatar to the content's right edge and is as tall as the taller of avatar and
    // texts, so a two-line request pushes the message and buttons down instead of running into
    // them.
    l->who = QRectF(l->avatar.left(), y, left + inner - l->avatar.left(),
                    std::max(l->avatar.height(), l->when.bottom() - y));
    y = l->who.bottom() + kInner;
    if (!d.message.isEmpty()) {
        l->message = QRectF(left, y, inner, JoinRequestMessage::heightFor(d.message, inner));
        y = l->message.bottom() + kInner;
    }
    // While an answer is under way the spinner takes the place of the buttons, whose rectangles
    // stay null. The card's height may change with this, which is why busy is part of the row's
    // data and of sameRow().
    if (d.busy) {
        l->spinner = QRectF(left + inner / 2 - kSpinner / 2, y, kSpinner, kSpinner);
        y = l->spinner.bottom();
    } else if (buttonsSideBySide(d.decline, d.approve, inner)) {
        const double each = (inner - kButtonSpacing) / 2;
        l->decline = QRectF(left, y, each, kButtonHeight);
        l->approve = QRectF(left + each + kButtonSpacing, y, each, kButtonHeight);
        y = l->approve.bottom();
    } else {
        l->decline = QRectF(left, y, inner, kButtonHeight);
        l->approve = QRectF(left, l->decline.bottom() + kRunSpacing, inner, kButtonHeight);
        y = l->approve.bottom();
    }
    y += kPadY;
    l->card = QRectF(kSide, 0, width, y);
    l->height = y + kGap + below;
    // The last card has kBottom below it instead of the gap: with y at 150 the row is 150 + 10 + 8
    // - 10 = 158 high, against 160 for a card in the middle.
    if (d.last) {
        l->height -= kGap;
    }
    return l;
}

// Measures no text, so it is cheap for rows that are not laid out yet. It assumes one row of
// buttons and a flat 48 pixels for a message; layout() gives the real height.
double IncomingJoinRequestCardKind::estimatedHeight(const PaintedRow& row, int) const {
    const auto& d = dataAs<IncomingJoinRequestRowData>(row);
    switch (d.piece) {
        case Piece::header:
            return kBottom + kHeaderHeight + kGap;
        case Piece::showAll:
            return kShowAllHeight + kBottom;
        case Piece::card:
            break;
    }
    return 2 * kPadY + kAvatar + kInner + kButtonHeight + kGap + (d.message.isEmpty() ? 0 : 48);
}

QMargins IncomingJoinRequestCardKind::overhang(const PaintedRow& row, const PaintedRowLayout&) const {
    // A dressed avatar's border and effect reach past its box.
    const auto& d = dataAs<IncomingJoinRequestRowData>(row);
    if (d.piece != Piece::card) {
        return {};
    }
    // Above and below the avatar it reaches into the neighbouring rows; the card leaves room beside it.
    const int reach = int(std::ceil(cosmetics::AvatarDecoration::reach(kAvatar / 2)));
    // Rounded up to whole pixels, since rounding down could cut the outermost edge of the ring.
    return QMargins(0, reach, 0, reach);
}

// The spinner's angle comes from the clock, so a busy row is the one kind of row here that has to
// be redrawn as time passes.
bool IncomingJoinRequestCardKind::movingAt(const PaintedRow& row, const PaintedRowLayout&, qint64) const {
    return dataAs<IncomingJoinRequestRowData>(row).busy;
}

// Answers the part under the point, or -1 for none. The buttons are out of reach while the request
// is being answered, but the avatar and texts still lead to the profile.
int IncomingJoinRequestCardKind::hitTest(const PaintedRow& row, const PaintedRowLayout& layout,
                                         QPointF local) const {
    const auto& d = dataAs<IncomingJoinRequestRowData>(row);
    const auto& l = static_cast<const CardLayout&>(layout);
    switch (d.piece) {
        case Piece::header:
            return -1;
        case Piece::showAll:
            return l.showAll.contains(local) ? IncomingJoinRequestCard::kShowAllPart : -1;
        case Piece::card:
            break;
    }
    if (!d.busy && l.decline.contains(local)) {
        return IncomingJoinRequestCard::kDeclinePart;
    }
    if (!d.busy && l.approve.contains(local)) {
        return IncomingJoinRequestCard::kApprovePart;
    }
    if (l.who.contains(local)) {
        return IncomingJoinRequestCard::kProfilePart;
    }
    return -1;
}

std::optional<Qt::CursorShape> IncomingJoinRequestCardKind::cursorAt(const PaintedRow& row,
                                                                     const PaintedRowLayout& layout,
                                                                     QPointF local) const {
    // Relies on the clickable parts having ids above zero; -1 keeps the arrow.
    if (hitTest(row, layout, local) > 0) {
        return Qt::PointingHandCursor;
    }
    return Qt::ArrowCursor;
}

// Cards and the header cannot become the current row. The show-all row can, and click() then
// accepts part 0 for it.
bool IncomingJoinRequestCardKind::selectable(const PaintedRow& row) const {
    return dataAs<IncomingJoinRequestRowData>(row).piece == Piece::showAll;
}

void IncomingJoinRequestCardKind::paint(QPainter& p, const PaintedRow& row, const PaintedRowLayout& layout,
                                        const RowPaintContext& c) const {
    const auto& d = dataAs<IncomingJoinRequestRowData>(row);
    const auto& l = static_cast<const CardLayout&>(layout);
    const ZtTokens& t = *c.tokens;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (d.piece == Piece::header) {
        const QRectF icon(l.card.left(), l.card.center().y() - 10, 20, 20);
        paintGlyph(p, Glyph::howToReg, icon, t.colors.primary);
        const QFont title = font(15, QFont::Bold);
        p.setFont(title);
        p.setPen(t.colors.ink);
        const double titleW = QFontMetricsF(title).horizontalAdvance(d.label);
        const QRectF titleBox(icon.right() + 8, l.card.top(), titleW, l.card.height());
        p.drawText(titleBox, Qt::AlignVCenter | Qt::AlignLeft, d.label);
        const QFont small = font(12, QFont::Bold);
        const QString number = QString::number(d.count);
        // A short number gets a badge of at least 22 pixels, a longer one grows it: 9 pixels of
        // digits give 21 and so 22, 30 pixels give 42.
        const double badgeW = std::max(22.0, QFontMetricsF(small).horizontalAdvance(number) + 12);
        const QRectF badge(titleBox.right() + 8, l.card.center().y() - 9, badgeW, 18);
        p.setPen(Qt::NoPen);
        p.setBrush(t.colors.primary);
        p.drawRoundedRect(badge, 9, 9);
        p.setFont(small);
        p.setPen(t.colors.onPrimary);
        p.drawText(badge, Qt::AlignCenter, number);
        p.restore();
        return;
    }
    if (d.piece == Piece::showAll) {
        // The current row gets the same tint as a hovered one, so keyboard users see where they
        // are.
        if (c.hovered || c.current) {
            p.setPen(Qt::NoPen);
            p.setBrush(alpha(t.colors.primary, 0.08));
            p.drawRoundedRect(l.showAll, l.showAll.height() / 2, l.showAll.height() / 2);
        }
        p.setFont(buttonFont());
        p.setPen(t.colors.primary);
        p.drawText(l.showAll, Qt::AlignCenter, d.label);
        p.restore();
        return;
    }
    // The card: a primary-container tint with a primary outline, flat.
    const bool dark = t.isDark();
    const qreal radius = t.borderRadius(14);
    p.setPen(QPen(alpha(t.colors.primary, dark ? 0.25 : 0.30), 1));
    p.setBrush(alpha(t.colors.primaryContainer, dark ? 0.22 : 0.35));
    p.drawRoundedRect(l.card.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);

    const std::optional<QString>& picture = d.request.invitedAvatar;
    // Stays a null image when there is no picture store or the request has no picture address.
    // Once a picture arrives the section repaints its rows, and this line asks again.
    const QImage face =
        pictures_ && picture && !picture->isEmpty() ? pictures_->picture(*picture, kAvatar) : QImage();
    // The undressed face, painted directly below or handed to the dressed rows as a callback, so
    // both ways draw the same face in the same box.
    auto paintPlain = [&](QPainter& painter) { paintFace(painter, l.avatar, d.name, &face, t); };
    if (dressed_ && !d.request.invitedUserId.isEmpty()) {
        DressedRowTime time;
        time.scope = list_ ? CosmeticClockScope::of(list_) : nullptr;
        time.pixelRatio = c.pixelRatio;
        dressed_->paintAvatar(p, l.avatar, d.request.invitedUserId, kAvatar / 2, time, paintPlain);
    } else {
        paintPlain(p);
    }

    p.setFont(font(15, QFont::Bold));
    p.setPen(t.colors.ink);
    p.drawText(l.name, Qt::AlignVCenter | Qt::AlignLeft, l.nameText);
    if (l.whatLayout) {
        p.setPen(t.colors.ink);
        l.whatLayout->draw(&p, l.what.topLeft());
    }
    p.setFont(font(12, QFont::Normal));
    p.setPen(t.colors.inkMuted);
    p.drawText(l.when, Qt::AlignVCenter | Qt::AlignLeft, d.when);
    if (!l.message.isEmpty()) {
        JoinRequestMessage::paintBubble(p, l.message, d.message, t);
    }
    if (d.busy) {
        p.setPen(QPen(t.colors.primary, 2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree. The start makes one turn per second: 250
        // ms into a second it is 250 * 360 * 16 / 1000 = 1440, a quarter turn. The arc itself
        // spans 270 degrees.
        p.drawArc(l.spinner.adjusted(1, 1, -1, -1), int((c.nowMs % 1000) * 360 * 16 / 1000), 270 * 16);
    } else {
        paintButton(p, l.decline, d.decline, false, false, t);
        paintButton(p, l.approve, d.approve, true, false, t);
    }
    p.restore();
}

// --- the section -------------------------------------------------------------------------------------

IncomingJoinRequestsSection::IncomingJoinRequestsSection(IncomingJoinRequestsService& service,
                                                         std::function<void()> onApproved,
                                                         IncomingRequestsServices services, QWidget* context)
    : QObject(context),
      service_(&service),
      onApproved_(std::move(onApproved)),
      services_(std::move(services)),
      context_(context),
      pictures_(std::make_unique<PeoplePictures>()),
      dressed_(std::make_unique<DressedRows>()) {
    setObjectName(QString::fromLatin1(kHeaderKey));
    connect(&service, &IncomingJoinRequestsService::requestsChanged, this, [this] { rebuild(); });
    // A picture or a look arriving changes no layout: the cards are only drawn again.
    connect(pictures_.get(), &PeoplePictures::arrived, this, [this] { repaint(); });
    connect(dressed_.get(), &DressedRows::lookChanged, this, [this] { repaint(); });
    // Fills the rows at once, so requests the service already holds are there before its next
    // change signal.
    rebuild();
    // The cards carry the language's words and its way of saying when: made again in a new one.
    followLanguageChanges(
        this, [this] { rebuild(); }, "cards");
}

// Defined here, where PeoplePictures and DressedRows are complete types, as the unique_ptr members
// need for deleting them.
IncomingJoinRequestsSection::~IncomingJoinRequestsSection() = default;

// Hands the list a row kind that points at the pictures and looks owned by this section, so the
// section has to live as long as the list paints with that kind. The list is also remembered for
// repaint(), which does nothing without one.
void IncomingJoinRequestsSection::install(PaintedList& list) {
    list_ = &list;
    list.setDelegate(IncomingJoinRequestCard::kKind,
                     std::make_shared<IncomingJoinRequestCardKind>(pictures_.get(), dressed_.get(), &list));
}

// The requests in display order as the rows have them; those still behind the show-all button are
// left out.
QList<JoinRequest> IncomingJoinRequestsSection::shownRequests() const {
    QList<JoinRequest> out;
    for (const PaintedRow& row : rows_) {
        const auto& d = dataAs<IncomingJoinRequestRowData>(row);
        if (d.piece == Piece::card) {
            out.append(d.request);
        }
    }
    return out;
}

bool IncomingJoinRequestsSection::owns(const QString& key) const {
    return std::any_of(rows_.cbegin(), rows_.cend(), [&](const PaintedRow& row) { return row.key == key; });
}

// Makes the rows anew from the service's requests, showAll_ and answering_, and emits changed()
// even when nothing differs. Without requests, or once the service is gone, there are no rows at
// all and the header goes too.
void IncomingJoinRequestsSection::rebuild() {
    const QList<JoinRequest> requests = service_ ? service_->requests() : QList<JoinRequest>();
    QList<PaintedRow> rows;
    if (!requests.isEmpty()) {
        const AppLocalizations& texts = context_ ? AppLocalizations::of(context_.data())
                                                 : AppLocalizations::of(static_cast<QObject*>(this));
        const QDateTime now = services_.now ? services_.now() : QDateTime::currentDateTime();
        IncomingJoinRequestRowData header;
        header.piece = Piece::header;
        header.label = texts.pendingJoinRequests();
        // Counts all pending requests, including those that the show-all button still hides.
        header.count = int(requests.size());
        rows.append(IncomingJoinRequestCard::row(std::move(header)));
        // With exactly kShownFirst requests all of them are shown and no button follows; one more
        // leaves the last hidden and adds the button.
        const qsizetype shown = showAll_ || requests.size() <= kShownFirst ? requests.size() : kShownFirst;
        const bool channelsOn = ChannelsSwitch::on().value();
        for (qsizetype i = 0; i < shown; ++i) {
            IncomingJoinRequestRowData d;
            d.piece = Piece::card;
            d.request = requests[i];
            d.name = d.request.invitedUsername.isEmpty() ? texts.unknownUser() : d.request.invitedUsername;
            // With the channels switch off, a request for a channel is worded as one for its chat.
            d.what = channelsOn && d.request.channel
                         ? texts.joinRequestWantsToJoinChannel(d.request.channel->name,
                                                               d.request.channel->parentTitle)
                         : texts.joinRequestWantsToJoinChat(d.request.chatTitle);
            d.when = incomingRequestWhen(d.request.createdAt, now, texts.localeName());
            // A missing message and one of only whitespace both end up empty, and the layout then
            // leaves the bubble out.
            d.message = d.request.message.value_or(QString()).trimmed();
            d.decline = texts.familyRequestDecline();
            d.approve = texts.approve();
            // Read from answering_ at each rebuild, so a change signal from the service during an
            // answer does not bring the buttons back too early.
            d.busy = answering_.contains(IncomingJoinRequestsService::keyOf(d.request));
            rows.append(IncomingJoinRequestCard::row(std::move(d)));
        }
        if (!showAll_ && requests.size() > kShownFirst) {
            IncomingJoinRequestRowData more;
            more.piece = Piece::showAll;
            more.label = texts.joinRequestsShowAll(static_cast<int>(requests.size()));
            rows.append(IncomingJoinRequestCard::row(std::move(more)));
        }
        // Row data is shared and treated as fixed once made, so the flag goes onto a copy. The
        // header has been appended by now, so there is a last row.
        auto last =
            std::make_shared<IncomingJoinRequestRowData>(dataAs<IncomingJoinRequestRowData>(rows.last()));
        last->last = true;
        rows.last().data = last;
    }
    // Rows that show the same keep their data objects, so the list keeps their layouts.
    for (PaintedRow& row : rows) {
        // Must run before rows_ is replaced, as it compares with the previous rows. The last flag
        // takes part in the comparison, so a card that stops being the last gets new data and with
        // it a new height.
        for (const PaintedRow& old : std::as_const(rows_)) {
            if (old.key == row.key &&
                sameRow(dataAs<IncomingJoinRequestRowData>(old), dataAs<IncomingJoinRequestRowData>(row))) {
                row.data = old.data;
            }
        }
    }
    rows_ = rows;
    Q_EMIT changed();
}

void IncomingJoinRequestsSection::repaint() {
    if (list_) {
        for (const PaintedRow& row : std::as_const(rows_)) {
            list_->updateRow(row.key);
        }
    }
}

// Answers whether the key belongs to this section, not whether something happened: the header and
// a miss inside a card also give true. False tells the caller that the row is not one of these.
bool IncomingJoinRequestsSection::click(const QString& key, int part) {
    for (const PaintedRow& row : std::as_const(rows_)) {
        if (row.key != key) {
            continue;
        }
        const auto& d = dataAs<IncomingJoinRequestRowData>(row);
        if (d.piece == Piece::showAll) {
            // A click anywhere on it, or Enter while it is the current row.
            if (part == IncomingJoinRequestCard::kShowAllPart || part == 0) {
                showAll();
            }
            return true;
        }
        if (d.piece != Piece::card) {
            return true;
        }
        // A copy, because answer() starts running at once and rebuilds the rows before it first
        // waits; the row and its data may be gone after that. For the same reason the loop is left
        // right after a handled row.
        const JoinRequest request = d.request;
        if (part == IncomingJoinRequestCard::kApprovePart) {
            async::detach(answer(request, true), QStringLiteral("IncomingApprove"));
        } else if (part == IncomingJoinRequestCard::kDeclinePart) {
            async::detach(answer(request, false), QStringLiteral("IncomingDecline"));
        } else if (part == IncomingJoinRequestCard::kProfilePart && context_) {
            // A supplied opener takes precedence over the built-in profile dialog.
            if (services_.openProfile) {
                services_.openProfile(context_, d.name, request.invitedAvatar, request.invitedUserId);
            } else {
                async::detach(showUserProfile(context_, d.name, request.invitedAvatar, request.invitedUserId),
                              QStringLiteral("IncomingProfile"));
            }
        }
        return true;
    }
    return false;
}

// Works one way: nothing here collapses the list again, and a second call costs no rebuild.
void IncomingJoinRequestsSection::showAll() {
    if (!showAll_) {
        showAll_ = true;
        rebuild();
    }
}

// Runs one answer from spinner to notice. The request is taken by value because the coroutine
// outlives the click that started it. Failures are kept and reported at the end, so success,
// refusal and a dismissed approval share one way out that clears the busy mark.
QCoro::Task<> IncomingJoinRequestsSection::answer(JoinRequest request, bool approve) {
    const QString key = IncomingJoinRequestsService::keyOf(request);
    // A second click on the same request is dropped while the first answer runs; other requests
    // can be answered at the same time.
    if (answering_.contains(key)) {
        co_return;
    }
    answering_.insert(key);
    rebuild();
    // The section, its context widget or the service may be destroyed during a wait. After the
    // first co_await only these guarded copies are used, not the members through this.
    const QPointer<IncomingJoinRequestsSection> self(this);
    const QPointer<QWidget> context = context_;
    QPointer<IncomingJoinRequestsService> service = service_;
    std::exception_ptr failure;
    bool approved = false;
    try {
        if (!service) {
            // Thrown into the handler below, so a missing service shows the same notice as a
            // failed call.
            throw std::runtime_error("no incoming join requests service");
        }
        if (approve) {
            ApproveCall call =
                [service, request](std::optional<ApproveInto> into) -> QCoro::Task<std::optional<QString>> {
                // Checked again because the approval flow decides when this runs, and the service
                // may have gone since the check above.
                if (!service) {
                    throw std::runtime_error("no incoming join requests service");
                }
                QCoro::Task<std::optional<QString>> approving = service->approve(request, std::move(into));
                std::optional<QString> placed = co_await std::move(approving);
                co_return placed;
            };
            QCoro::Task<bool> flow = approveJoinRequestFlow(context, call, request.chatId,
                                                            request.invitedUsername, services_.approval);
            // False when the flow ends without an approval. Then neither the callback nor a notice
            // follows, and the buttons return.
            approved = co_await std::move(flow);
        } else {
            QCoro::Task<> declining = service->decline(request);
            co_await std::move(declining);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (approved && self && self->onApproved_) {
        // Called through a copy because the callback may destroy the section, and with it the
        // stored function, while it runs. That is also why self is checked again right after.
        const auto done = self->onApproved_;
        done();
    }
    if (!self) {
        co_return;
    }
    if (context) {
        const AppLocalizations& texts = AppLocalizations::of(context.data());
        if (failure) {
            // The stored exception is thrown again only to learn its type: a full chat gets its
            // own message, anything else the general one.
            bool full = false;
            try {
                std::rethrow_exception(failure);
            } catch (const ChatFullException&) {
                full = true;
            } catch (...) {
            }
            showTopErrorSnackBar(context,
                                 full ? texts.joinRequestChatFullSnack() : texts.somethingWentWrong());
        } else if (!approve) {
            showTopSnackBar(context, texts.joinRequestRejected());
        }
    }
    // Lifted on success and failure alike. If the service still lists the request, the rebuild
    // shows its buttons again; if not, the card is simply gone.
    self->answering_.remove(key);
    self->rebuild();
}

}  // namespace zt
