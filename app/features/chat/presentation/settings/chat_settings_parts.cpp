/*
 * Builds the shared pieces of the chat settings page: tappable areas, cards of rows, foldable
 * sections, the chat's header and the overlay shown during work. The page hands finished widgets
 * to setters that may be called repeatedly; a widget that is replaced goes to retireWidget, while
 * one handed in again is kept. A foldable section does not open itself: its header reports through
 * onToggle, the owner answers with setExpanded, and the animation that starts there drives
 * place(), which sets the visible height. Click handlers run a copy of their callback, because the
 * callback may rebuild the page and remove the widget that is handling the click.
 */
#include "features/chat/presentation/settings/chat_settings_parts.h"

#include <QEasingCurve>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/theme/zt_tokens.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "core/widgets/timed_animation.h"
#include "features/chat/presentation/badges/thread_labels.h"
#include "features/chat/roles/presentation/roles_ui.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"

namespace zt {

namespace {

// The expand chevron, turned by `turn` half turns.
class Chevron : public QWidget {
public:
    explicit Chevron(QWidget* parent) : QWidget(parent) {
        setFixedSize(24, 24);
        // Clicks on the chevron go to the header beneath it, where CollapsibleSection listens for
        // them.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setTurn(double turn) {
        if (turn != turn_) {
            turn_ = turn;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(12, 12);
        // The glyph points right, so the fixed 90 degrees make it point down when closed; at turn
        // 1 the angle is 270 and it points up. The shifts by 12 before and after make it spin
        // about the middle of its 24 by 24 box.
        painter.rotate(90.0 + 180.0 * turn_);
        painter.translate(-12, -12);
        paintGlyph(painter, Glyph::chevronRight, QRectF(0, 0, 24, 24), zt(this).colors.inkMuted);
    }

private:
    double turn_ = 0;
};

// The chat's mark, drawn large in the primary colour.
class MarkGlyph : public QWidget {
public:
    explicit MarkGlyph(QWidget* parent) : QWidget(parent) { setFixedSize(40, 40); }
    void setGlyph(Glyph glyph) {
        glyph_ = glyph;
        // Also kept as a property, so the current glyph can be read from outside although this
        // class is visible in this file alone.
        setProperty("glyph", static_cast<int>(glyph));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintGlyph(painter, glyph_, QRectF(rect()), zt(this).colors.primary);
    }

private:
    Glyph glyph_ = Glyph::forumOutline;
};

// A rounded pill that runs its action on a click: an icon, one line of text and a chevron.
class LinkPill : public QWidget {
public:
    LinkPill(Glyph glyph, const QString& key, QWidget* parent) : QWidget(parent) {
        setObjectName(key);
        setCursor(Qt::PointingHandCursor);
        const ZtTokens tokens = zt(parent);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 6, 8, 6);
        row->setSpacing(6);
        icon_ = new GlyphIcon(glyph, 16, tokens.colors.secondary, this);
        icon_->setObjectName(key + QStringLiteral("-icon"));
        row->addWidget(icon_);
        text_ = new ElidedLabel(QString(), 13, QFont::Medium, tokens.colors.ink, this);
        text_->setObjectName(key + QStringLiteral("-text"));
        row->addWidget(text_, 1);
        row->addWidget(new GlyphIcon(Glyph::chevronRight, 16, tokens.colors.inkMuted, this));
        // Maximum lets the pill be narrower than its natural width but not wider: it hugs a short
        // text, and a long one is elided instead of pushing the header out.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }
    // An empty action is allowed; the pill then ignores clicks.
    void set(const QString& text, std::function<void()> action) {
        text_->setFullText(text);
        action_ = std::move(action);
    }
    // Another icon in front (a lock for a channel one asks to join), with its spoken label.
    void setIcon(Glyph glyph, const QString& label) {
        // The icon is swapped for a new one only when the glyph differs, so repeated calls with
        // the same glyph leave the widget alone. The label below is set either way, since it can
        // change or be cleared by itself.
        if (icon_->glyph() != glyph) {
            auto* fresh = new GlyphIcon(glyph, 16, zt(this).colors.secondary, this);
            // The new icon takes over the object name given in the constructor, so finding it by
            // name still works after a swap.
            fresh->setObjectName(objectName() + QStringLiteral("-icon"));
            // replaceWidget hands back the old layout item, which the caller must delete. That
            // item does not own its widget, so the old icon needs a delete of its own, and icon_
            // must point to the new one before it is used again.
            delete layout()->replaceWidget(icon_, fresh);
            delete icon_;
            icon_ = fresh;
        }
        icon_->setAccessibleName(label);
    }
    QString text() const { return text_->fullText(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = zt(this).colors.secondary;
        fill.setAlphaF(0.14);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        // Half the height as radius makes the ends full half circles: a pill 28 high gets a radius
        // of 14.
        const qreal r = height() / 2.0;
        painter.drawRoundedRect(QRectF(rect()), r, r);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Acts on release and only inside the pill, so a press can still be called off by moving
        // away before letting go.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && action_) {
            // The action may replace action_ through set() or remove the pill, so the copy is what
            // runs.
            const auto action = action_;
            action();
        }
    }

private:
    GlyphIcon* icon_ = nullptr;
    ElidedLabel* text_ = nullptr;
    std::function<void()> action_;
};

// The card behind a group's rows: radius 16, a thin border in the line colour, children clipped.
class GroupCard : public QWidget {
public:
    explicit GroupCard(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("chat-settings-card"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Colours and radius are read at each paint, so a repaint is enough to show a new theme.
        const ZtTokens tokens = zt(this);
        const qreal r = tokens.borderRadius(16);
        painter.setPen(QPen(tokens.colors.line, 1));
        painter.setBrush(tokens.colors.surface);
        // A pen 1 wide is centred on its path. Moved in by half a pixel, the outline of a card 100
        // wide runs from 0.5 to 99.5 and the stroke stays within the widget instead of losing its
        // outer half.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    }
    void resizeEvent(QResizeEvent*) override {
        // Children are clipped to the rounded corners.
        const qreal r = zt(this).borderRadius(16);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), r, r);
        // The mask cuts off what rows paint in the corners, which the card's own drawing could not
        // do because children are painted over it. It consists of whole pixels and has to be made
        // again for each size.
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
};

}  // namespace

// --- TapArea -------------------------------------------------------------------------------------

TapArea::TapArea(std::function<void()> onTap, QWidget* parent) : QWidget(parent), onTap_(std::move(onTap)) {
    // Without an action the area keeps the normal cursor and does not look as if it could be
    // tapped.
    if (onTap_) {
        setCursor(Qt::PointingHandCursor);
    }
}

void TapArea::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the area does nothing, so a tap can be called off by sliding away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) {
        // A copy: the tap may rebuild the row and take this area away.
        const auto tap = onTap_;
        tap();
    }
}

// --- SettingsGroup -------------------------------------------------------------------------------

SettingsGroup::SettingsGroup(QString id, std::optional<QString> heading, QWidget* parent)
    : QWidget(parent), id_(std::move(id)) {
    setObjectName(QStringLiteral("chat-settings-section-") + id_);
    const ZtTokens tokens = zt(parent ? parent : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 0);
    column->setSpacing(8);
    heading_ = plainLabel(QString(), 14, QFont::Bold, tokens.colors.primary, this);
    heading_->setObjectName(QStringLiteral("chat-settings-heading-") + id_);
    heading_->setAccessibleDescription(QStringLiteral("heading"));
    heading_->setContentsMargins(4, 0, 0, 0);
    column->addWidget(heading_);
    card_ = new GroupCard(this);
    cardLayout_ = new QVBoxLayout(card_);
    cardLayout_->setContentsMargins(0, 0, 0, 0);
    cardLayout_->setSpacing(0);
    column->addWidget(card_);
    setHeading(heading);
    // Leaves a new group without rows and therefore hidden; it appears with the first setRows that
    // brings one.
    setRows({});
}

void SettingsGroup::setHeading(const std::optional<QString>& heading) {
    heading_->setText(heading.value_or(QString()));
    heading_->setAccessibleName(heading.value_or(QString()));
    // An empty heading counts as none, so the label takes no space above the card.
    heading_->setVisible(heading.has_value() && !heading->isEmpty());
}

// Replaces the rows in the order given. A row that was there before may be passed again and keeps
// its state; null entries are skipped, so callers need not filter them.
void SettingsGroup::setRows(const QList<QWidget*>& rows) {
    // Only the layout items are deleted here. They do not own the row widgets, which stay alive as
    // children of the card until the next loop decides about them.
    while (QLayoutItem* item = cardLayout_->takeAt(0)) {
        delete item;
    }
    // The old rows are held weakly, so one destroyed in the meantime reads as null and is passed
    // over. Only those missing from the new list are retired.
    for (const QPointer<QWidget>& old : rows_) {
        if (old && !rows.contains(old.data())) {
            retireWidget(old);
        }
    }
    rows_.clear();
    for (QWidget* row : rows) {
        if (!row) {
            continue;
        }
        // Setting a parent hides a widget, so it is done only for rows that come from elsewhere,
        // and show() below brings them back.
        if (row->parentWidget() != card_) {
            row->setParent(card_);
        }
        cardLayout_->addWidget(row);
        row->show();
        rows_.append(row);
    }
    // Hides the heading together with the card, so no title is left standing over nothing.
    setVisible(!rows_.isEmpty());
}

// --- CollapsibleSection --------------------------------------------------------------------------

CollapsibleSection::CollapsibleSection(Glyph icon, QString title, QWidget* body, async::Clock& clock,
                                       bool expanded, QWidget* parent)
    : QWidget(parent), body_(body), expanded_(expanded) {
    const ZtTokens tokens = zt(parent ? parent : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("collapsible-header"));
    header_->setCursor(Qt::PointingHandCursor);
    // Lets the header take the keyboard focus, without which the key presses handled in
    // eventFilter would not reach it.
    header_->setFocusPolicy(Qt::StrongFocus);
    header_->installEventFilter(this);
    headerRow_ = new QHBoxLayout(header_);
    headerRow_->setContentsMargins(16, 14, 12, 14);
    headerRow_->setSpacing(0);
    icon_ = new GlyphIcon(icon, 20, tokens.colors.primary, header_);
    headerRow_->addWidget(icon_, 0, Qt::AlignVCenter);
    headerRow_->addSpacing(12);
    titleColumn_ = new QVBoxLayout;
    titleColumn_->setSpacing(2);
    title_ = plainLabel(title, 15, QFont::DemiBold, tokens.colors.ink, header_);
    title_->setObjectName(QStringLiteral("collapsible-title"));
    titleColumn_->addWidget(title_);
    headerRow_->addLayout(titleColumn_, 1);
    // 8 between a trailing view and the chevron, and nothing without one: one gap that changes size, so
    // views set again and again never add up spacing.
    trailingGap_ = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    headerRow_->addSpacerItem(trailingGap_);
    chevron_ = new Chevron(header_);
    headerRow_->addWidget(chevron_, 0, Qt::AlignVCenter);
    column->addWidget(header_);

    // The body keeps its full height inside this strip, and only the strip's height changes.
    // Because Qt cuts children off at their parent's edge, the content is uncovered from the top
    // and not squeezed.
    clip_ = new QWidget(this);
    clip_->setObjectName(QStringLiteral("collapsible-clip"));
    // From here the section owns the body. No layout holds it, so place() has to set its geometry,
    // and the two filters below report when that is due.
    body_->setParent(clip_);
    body_->installEventFilter(this);
    clip_->installEventFilter(this);
    column->addWidget(clip_);

    auto* divider = new QWidget(this);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    paintRole(divider, QPalette::Window, &ThemeColors::line);
    column->addWidget(divider);

    // Starts at its end value, so a section created open is open at once, without an animation.
    animation_ = new TimedAnimation(clock, expanded ? 1.0 : 0.0, this);
    connect(animation_, &TimedAnimation::valueChanged, this, [this] { place(); });
    // Comes last because it uses the chevron, the strip, the body and the animation.
    place();
}

CollapsibleSection::~CollapsibleSection() = default;

double CollapsibleSection::heightFactor() const {
    return QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(animation_->value());
}

void CollapsibleSection::setTitle(const QString& title) {
    title_->setText(title);
}

namespace {

// Whether the view was hidden by a call of its own (a count of nothing), not merely never shown.
bool hidByItself(const QWidget* view) {
    return view->testAttribute(Qt::WA_WState_ExplicitShowHide) && view->testAttribute(Qt::WA_WState_Hidden);
}

}  // namespace

// Null clears the place. Passing the view that is already there changes nothing, so it is neither
// retired nor moved.
void CollapsibleSection::setTrailing(QWidget* trailing) {
    if (trailing_ == trailing) {
        return;
    }
    if (trailing_) {
        retireWidget(trailing_);
    }
    trailing_ = trailing;
    // A spacer that changes its size does not tell its layout, hence the invalidate() at the end,
    // which also covers the case of no view.
    trailingGap_->changeSize(trailing ? 8 : 0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    if (trailing) {
        // A count that has nothing to show hid itself; moving it here must not show it again.
        const bool keptHidden = hidByItself(trailing);
        trailing->setParent(header_);
        // After the title column, before the gap and the chevron.
        const int at = headerRow_->indexOf(trailingGap_);
        headerRow_->insertWidget(at, trailing, 0, Qt::AlignVCenter);
        trailing->setVisible(!keptHidden);
    }
    headerRow_->invalidate();
}

void CollapsibleSection::setSubtitle(QWidget* subtitle) {
    if (subtitle_ == subtitle) {
        return;
    }
    if (subtitle_) {
        retireWidget(subtitle_);
    }
    subtitle_ = subtitle;
    if (subtitle) {
        // As with the trailing view, a subtitle that hid itself stays hidden after the move, and
        // the question must come before setParent.
        const bool keptHidden = hidByItself(subtitle);
        subtitle->setParent(header_);
        titleColumn_->addWidget(subtitle);
        subtitle->setVisible(!keptHidden);
    }
}

// Only starts the animation; it does not call onToggle, so the owner can set the state from its
// own flag without getting a report back.
void CollapsibleSection::setExpanded(bool expanded) {
    if (expanded == expanded_) {
        return;
    }
    expanded_ = expanded;
    if (expanded) {
        animation_->forward(kDurationMs);
    } else {
        animation_->reverse(kDurationMs);
    }
}

// Brings the chevron, the body and the strip in line with the animation. It runs for each
// animation value, when the strip is resized and when the body's layout changes, and works from
// current sizes each time, so calling it once more does no harm.
void CollapsibleSection::place() {
    const double factor = heightFactor();
    static_cast<Chevron*>(chevron_)->setTurn(factor);
    // Before the first layout the strip may have no width yet; the section's own width stands in
    // until its resize calls place() again.
    const int width = clip_->width() > 0 ? clip_->width() : this->width();
    // A body with wrapping text needs its height worked out for this width; its size hint alone
    // could be too short or too tall.
    const int full = body_->hasHeightForWidth() ? body_->heightForWidth(width) : body_->sizeHint().height();
    body_->setGeometry(0, 0, width, full);
    // A body 200 high with the animation at 0.25 gives 200 * 0.0625 = 12.5, rounded to 13, so 13
    // pixels show while the body itself stays 200 high.
    const int shown = static_cast<int>(std::lround(full * factor));
    // This can resize the strip and so lead back into place(). The second run arrives at the same
    // height, which changes nothing, and the chain ends there.
    clip_->setFixedHeight(shown);
    // A closed body takes no part in focus or hit tests.
    body_->setVisible(shown > 0);
}

bool CollapsibleSection::eventFilter(QObject* watched, QEvent* event) {
    if (watched == header_) {
        const bool click = event->type() == QEvent::MouseButtonRelease &&
                           static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
                           header_->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint());
        const bool key =
            event->type() == QEvent::KeyPress && (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space ||
                                                  static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return);
        // Without onToggle the event goes on as usual. With it, the event is used up, and the
        // return right after the call means no member is touched once the callback may have
        // removed the section.
        if ((click || key) && onToggle) {
            const auto toggle = onToggle;
            toggle();
            return true;
        }
    } else if (watched == clip_ && event->type() == QEvent::Resize) {
        // A new width can change how the body's text wraps, and with it the height.
        place();
    } else if (watched == body_ && event->type() == QEvent::LayoutRequest) {
        // Sent when something inside the body was added, removed or resized. With no layout around
        // the body, this is how an open section learns that it must grow or shrink.
        place();
    }
    return QWidget::eventFilter(watched, event);
}

// --- ChatInfoHeader ------------------------------------------------------------------------------

ChatInfoHeader::ChatInfoHeader(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("chat-settings-header"));
    setAutoFillBackground(true);
    const ZtTokens tokens = zt(parent ? parent : this);
    paintRole(this, QPalette::Window, &ThemeColors::surface);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 12);
    column->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    mark_ = new MarkGlyph(this);
    mark_->setObjectName(QStringLiteral("chat-settings-mark"));
    top->addWidget(mark_, 0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    title_ = new ElidedLabel(QString(), 20, QFont::Bold, tokens.colors.ink, this);
    title_->setObjectName(QStringLiteral("chat-settings-title"));
    names->addWidget(title_);
    channelName_ = plainLabel(QString(), 14, QFont::Medium, tokens.colors.inkMuted, this);
    channelName_->setObjectName(QStringLiteral("chat-settings-channel-name"));
    names->addWidget(channelName_);
    description_ = plainLabel(QString(), 13, QFont::Normal, tokens.colors.inkMuted, this);
    description_->setObjectName(QStringLiteral("chat-settings-description"));
    description_->setWordWrap(true);
    names->addWidget(description_);
    top->addLayout(names, 1);
    column->addLayout(top);

    threadOf_ = new LinkPill(Glyph::callSplit, QStringLiteral("chat-settings-thread-of"), this);
    column->addWidget(threadOf_, 0, Qt::AlignLeft);
    partOf_ = new LinkPill(Glyph::tag, QStringLiteral("chat-settings-part-of"), this);
    column->addWidget(partOf_, 0, Qt::AlignLeft);
    count_ = plainLabel(QString(), 13, QFont::Normal, tokens.colors.inkMuted, this);
    count_->setObjectName(QStringLiteral("chat-settings-character-count"));
    column->addWidget(count_);
    // Sets up the state for no chat, so that both pills, the channel name and the description are
    // hidden before the first real chat arrives.
    setChat(Chat{}, {});
}

// Sets each part on every call, the hidden ones too, so the header can go from a channel to a
// plain chat without keeping anything of the former. Where both links are given, partOf decides
// the title.
void ChatInfoHeader::setChat(const Chat& chat, const ChatInfoHeaderLinks& links) {
    const AppLocalizations& texts = AppLocalizations::of(this);
    // Needs both the link to the main chat and the channel data; a chat with channel data but no
    // link gets the ordinary speech mark. `ask` builds on this, so the channel data is read only
    // when present.
    const bool channel = links.partOf.has_value() && chat.channel.has_value();
    const bool ask = channel && chat.channel->access == ChannelAccess::ask;
    // The mark: a lock for a channel one asks to join, a tag for another channel, else speech.
    static_cast<MarkGlyph*>(mark_)->setGlyph(ask ? Glyph::lock
                                                 : (channel ? Glyph::tag : Glyph::forumOutline));
    // Cleared for the other marks, or a chat shown after a locked channel would still be read out
    // as one.
    mark_->setAccessibleName(ask ? texts.channelAccessAsk() : QString());

    QString title = chat.title;
    if (links.partOf) {
        // For a channel the large title names the main chat and the channel's own name goes on the
        // line below. With partOf "Harbour" and a channel called "trade", the header reads
        // "Harbour" and then "trade"; a channel with an empty name shows the chat's title there.
        title = *links.partOf;
    } else if (links.threadOf) {
        title = threadTitle(chat, texts);
    }
    title_->setFullText(title);
    title_->setToolTip(title);
    channelName_->setVisible(links.partOf.has_value());
    if (links.partOf) {
        channelName_->setText(chat.channel && !chat.channel->name.isEmpty() ? chat.channel->name
                                                                            : chat.title);
    }
    const QString description = chat.description.value_or(QString()).trimmed();
    // The trimmed text only decides whether the line shows, so a description of blanks is hidden;
    // the label itself gets the text as it was written.
    description_->setVisible(!description.isEmpty());
    description_->setText(chat.description.value_or(QString()));
    // Leaves room for two lines: with a line spacing of 16 the limit is 34, and further lines are
    // cut off.
    description_->setMaximumHeight(description_->fontMetrics().lineSpacing() * 2 + 2);

    auto* threadPill = static_cast<LinkPill*>(threadOf_);
    threadPill->set(links.threadOf.value_or(QString()), links.onThreadOf);
    // Depends on its own link alone, so this pill can show even when partOf has taken the title.
    threadOf_->setVisible(links.threadOf.has_value());
    auto* partPill = static_cast<LinkPill*>(partOf_);
    partPill->set(links.partOf ? texts.channelPartOf(*links.partOf) : QString(), links.onPartOf);
    // Called for chats that are not locked too, which turns a lock left from an earlier channel
    // back into the tag and clears its spoken label.
    partPill->setIcon(ask ? Glyph::lock : Glyph::tag, ask ? texts.channelAccessAsk() : QString());
    partOf_->setVisible(links.partOf.has_value());
}

void ChatInfoHeader::setCharacterCount(int count) {
    if (count == shownCount_) {
        return;
    }
    shownCount_ = count;
    // Hands over a function and not a finished string, so the text can be made again in another
    // language; it captures the number by value. The test above keeps the same number from being
    // set up twice.
    followText(count_, [count](const AppLocalizations& t) { return t.chatCharacterCount(count); });
}

// --- ProcessingOverlay ---------------------------------------------------------------------------

ProcessingOverlay::ProcessingOverlay(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("chat-settings-processing"));
    setAttribute(Qt::WA_NoSystemBackground);
    const ZtTokens tokens = zt(parent);
    auto* centre = new QVBoxLayout(this);
    centre->setAlignment(Qt::AlignCenter);
    auto* card = new QWidget(this);
    card->setAutoFillBackground(true);
    followRole(card, QPalette::Window, tokens.overlay());
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(24, 20, 24, 20);
    cardColumn->setSpacing(12);
    cardColumn->addWidget(new ProgressSpinner(28, 3, std::nullopt, card), 0, Qt::AlignHCenter);
    cardColumn->addWidget(
        plainLabel(AppLocalizations::of(parent).processing(), 14, QFont::Medium, tokens.colors.ink, card), 0,
        Qt::AlignHCenter);
    centre->addWidget(card);
    // The overlay is in no layout of the parent, so it watches the parent's resizes and copies the
    // size itself, beginning with the call below.
    parent->installEventFilter(this);
    setGeometry(parent->rect());
    // Puts it above the siblings that exist now, where it gets the mouse before they do; a sibling
    // raised later would cover it.
    raise();
}

void ProcessingOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // An alpha of 77 out of 255 is about 30 percent black, so the page stays visible but dimmed.
    painter.fillRect(rect(), QColor(0, 0, 0, 77));
}

bool ProcessingOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        // The event is only observed and then passed on, so the parent still handles its own
        // resize.
        setGeometry(parentWidget()->rect());
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace zt
