// The channels panel's views: the title (and a close button in a wide window), the main-chat row
// above the channel rows, each with its drag handle, glyph, name, people count, action button,
// status and tool, the footer's "New channel", and the drag that reorders channel rows.

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "core/layout/window_class.h"
#include "core/navigation/overlays.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "features/chat/presentation/badges/unread_badges.h"
#include "features/chat/presentation/channels/channel_tiles.h"
#include "features/chat/presentation/channels/channels_sheet.h"
#include "features/chat/presentation/widgets/rounded_menu.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// Shared by the drag handle and the main row's blank, so the glyphs of both line up: 4 margin + 36
// + 10 spacing puts them at x = 50 in a list with handles.
constexpr int kHandleWidth = 36;
// Dynamic properties that let one event filter serve the whole list: a row's tap area carries its
// channel id, a handle carries its position.
const char* const kTapId = "channelTapId";
const char* const kHandleIndex = "channelHandleIndex";

// Takes the colour by value, so a theme colour passed in keeps its own alpha.
QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(alpha);
    return c;
}

// The tip doubles as the accessible name, because the button shows no text a screen reader could
// use.
QToolButton* iconButton(Glyph glyph, const QColor& colour, const QString& key, const QString& tip,
                        QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(key);
    button->setIcon(glyphIcon(glyph, colour, 22));
    button->setIconSize(QSize(22, 22));
    button->setAutoRaise(true);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// An entry of a channel's edit menu: its text (and icon) in the entry's colour, 48 high.
class EditMenuRow : public MenuActionRow {
public:
    EditMenuRow(const QString& text, std::optional<Glyph> glyph, const QColor& ink, QAction* action,
                QWidget* parent)
        : MenuActionRow(action, parent) {
        // Derived from the action's name, so the action must be named before this row is built:
        // "channel-edit-rename" gives "channel-edit-rename-row".
        setObjectName(action->objectName() + u"-row"_s);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 4, 16, 4);
        row->setSpacing(12);
        // Without a glyph no room is kept for one: the text starts at 16, against 48 (16 + 20 +
        // 12) beside an icon.
        if (glyph) {
            auto* icon = new QLabel(this);
            icon->setPixmap(glyphIcon(*glyph, ink, 20).pixmap(20, 20));
            icon->setFixedSize(20, 20);
            row->addWidget(icon, 0, Qt::AlignVCenter);
        }
        auto* label = new QLabel(text, this);
        label->setObjectName(u"channel-edit-text"_s);
        label->setTextFormat(Qt::PlainText);
        followRole(label, QPalette::WindowText, ink);
        row->addWidget(label, 1, Qt::AlignVCenter);
    }
};

}  // namespace

// Asks for at least 360 px of width, so short channel names or the loading state don't make the
// panel narrower than that.
QSize ChannelsPanel::sizeHint() const {
    QSize hint = QWidget::sizeHint();
    hint.setWidth(std::max(hint.width(), 360));
    return hint;
}

// Replaces the whole body with one made from the current fields (rows_, failed_, creating_,
// busy_). The views keep no state of their own, so a change is shown by setting the fields and
// then calling this. A drag in progress is dropped without a reorder.
void ChannelsPanel::rebuild() {
    // These point into the old body, so they are cleared before it goes; channelRows_ and
    // listHost_ are raw pointers and would dangle.
    drag_.reset();
    channelRows_.clear();
    listHost_ = nullptr;
    // Deleted later, not at once, because the call can come from inside the old body: endDrag()
    // runs in the event of a handle that lives there. Hidden meanwhile, it takes no room in the
    // layout beside the new body.
    if (body_) {
        body_->hide();
        body_->deleteLater();
    }
    // host_ becomes null when the opening screen is destroyed; the panel itself then supplies the
    // language, theme and window width.
    const AppLocalizations& texts = AppLocalizations::of(host_ ? host_.data() : static_cast<QWidget*>(this));
    const ZtTokens tokens = zt(host_ ? host_.data() : static_cast<QWidget*>(this));
    body_ = new QWidget(this);
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 8, 8, 8);
    auto* title = new QLabel(body_);
    followText(title, &AppLocalizations::channels);
    title->setObjectName(u"channels-sheet-title"_s);
    title->setTextFormat(Qt::PlainText);
    QFont titleFont = title->font();
    titleFont.setPixelSize(18);
    titleFont.setWeight(QFont::Bold);
    title->setFont(titleFont);
    header->addWidget(title, 1);
    if (isWideLayout(host_ ? host_.data() : static_cast<QWidget*>(this))) {
        QToolButton* close =
            iconButton(Glyph::clear, tokens.colors.ink, u"channels-close"_s, texts.close(), body_);
        connect(close, &QToolButton::clicked, this, [this] { closePanel(); });
        header->addWidget(close);
    }
    column->addLayout(header);

    // Unset rows_ means that no list has arrived yet. The failure text and the spinner belong to
    // that state alone; once rows exist, failed_ changes nothing here.
    if (!rows_) {
        auto* state = new QVBoxLayout;
        state->setContentsMargins(16, 32, 16, 32);
        state->setAlignment(Qt::AlignCenter);
        if (failed_) {
            auto* text = new QLabel(body_);
            followText(text, &AppLocalizations::somethingWentWrong);
            text->setObjectName(u"channels-failed"_s);
            text->setTextFormat(Qt::PlainText);
            text->setAlignment(Qt::AlignCenter);
            state->addWidget(text);
            auto* retry = new QPushButton(body_);
            followText(retry, &AppLocalizations::retry);
            retry->setObjectName(u"channels-retry"_s);
            // failed_ is still set while this handler starts; the switch from the failure text to
            // the spinner needs a rebuild after the field changes.
            connect(retry, &QPushButton::clicked, this, [this] { async::detach(load(), u"ChannelsLoad"_s); });
            state->addWidget(retry, 0, Qt::AlignCenter);
        } else {
            auto* spinner = new ProgressSpinner(24, 2.5, tokens.colors.primary, body_);
            spinner->setObjectName(u"channels-loading"_s);
            state->addWidget(spinner, 0, Qt::AlignCenter);
        }
        column->addLayout(state);
    } else {
        const bool handles = managesChannels();
        auto* list = new QWidget(body_);
        list->setObjectName(u"channels-list"_s);
        auto* listColumn = new QVBoxLayout(list);
        listColumn->setContentsMargins(0, 0, 0, 0);
        listColumn->setSpacing(0);
        // rows_ must hold the main chat as its first element whenever it is set, since first() on
        // an empty list is undefined. This row sits outside the scroll area, so it stays in view
        // while the channels scroll and takes no part in dragging.
        listColumn->addWidget(buildRow(rows_->first(), handles));
        auto* scroll = new QScrollArea(list);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        listHost_ = new QWidget(scroll);
        listHost_->setObjectName(u"channels-rows"_s);
        auto* rowsColumn = new QVBoxLayout(listHost_);
        rowsColumn->setContentsMargins(0, 0, 0, 0);
        rowsColumn->setSpacing(0);
        // Starts after the main row, so channelRows_[i - 1] shows rows_[i]. The row is built
        // before it is appended because buildRow() reads the size of channelRows_ as the handle's
        // index: for i = 3 the size is 2, the third channel's position.
        for (int i = 1; i < rows_->size(); ++i) {
            QWidget* row = buildRow(rows_->at(i), handles);
            channelRows_.append(row);
            rowsColumn->addWidget(row);
        }
        // Takes up spare height, so a few rows stay together at the top instead of spreading over
        // the area.
        rowsColumn->addStretch(1);
        // The container gets its layout and rows before it is handed over, so the size hint read
        // next already counts them.
        scroll->setWidget(listHost_);
        // The scroll area is as tall as its rows, within the surface's limit.
        scroll->setMinimumHeight(std::min(listHost_->sizeHint().height(), 420));
        listColumn->addWidget(scroll, 1);
        column->addWidget(list, 1);
    }

    // Added for people who aren't the owner too; left empty, it still gives 8 + 12 px of space
    // below the list.
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(16, 8, 16, 12);
    if (isOwner()) {
        // The spinner takes the button's place, so a second creation can't be started from here
        // while one is running.
        if (creating_) {
            auto* spinner = new ProgressSpinner(20, 2, tokens.colors.primary, body_);
            spinner->setObjectName(u"channels-creating"_s);
            footer->addWidget(spinner, 0, Qt::AlignCenter);
        } else {
            // A filled button: the plus is drawn in the face's ink, not in the face's own colour.
            auto* add = new QPushButton(texts.newChannel(), body_);
            setThemedIcon(add, Glyph::add, &ThemeColors::onPrimary, 20);
            add->setObjectName(u"channels-new"_s);
            add->setCursor(Qt::PointingHandCursor);
            connect(add, &QPushButton::clicked, this,
                    [this] { async::detach(newChannel(), u"ChannelsNew"_s); });
            footer->addWidget(add, 0, Qt::AlignCenter);
        }
    }
    column->addLayout(footer);
    column_->addWidget(body_);
    updateGeometry();
    // Sent last, when the new body is in the layout, so a listener finds the new widgets and not
    // the ones awaiting deletion.
    Q_EMIT rebuilt();
}

// Builds one row from the summary and the panel's state. body_ must exist already, and a channel
// row must be appended to channelRows_ straight after the call, or the next handle gets the same
// index.
QWidget* ChannelsPanel::buildRow(const ChannelSummary& row, bool dragHandles) {
    const QWidget* lookup = host_ ? host_.data() : static_cast<QWidget*>(this);
    const AppLocalizations& texts = AppLocalizations::of(lookup);
    const ZtTokens tokens = zt(lookup);
    const bool current = row.id == chat_.id;
    // The chat shown now is drawn at full strength even when its row isn't marked as joined.
    const bool dimmed = !row.mine && !current;
    const bool busy = busy_.contains(row.id);

    // Under the body from the start: the row's views read the catalogue as they are made.
    auto* outer = new QWidget(body_);
    // The name does work: eventFilter() finds the row to drag by climbing to a parent whose name
    // has this prefix. Renaming it here alone would stop dragging.
    outer->setObjectName(u"channel-row-"_s + row.id);
    auto* outerLayout = new QVBoxLayout(outer);
    outerLayout->setContentsMargins(0, 0, 0, 0);
    auto* tap = new QWidget(outer);
    tap->setObjectName(u"channel-row-tap-"_s + row.id);
    tap->setAutoFillBackground(true);
    // A busy row changes its cursor but keeps its event filter, so its taps still reach tapRow().
    tap->setCursor(busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
    tap->setProperty(kTapId, row.id);
    tap->installEventFilter(this);
    outerLayout->addWidget(tap);
    auto* line = new QHBoxLayout(tap);
    line->setContentsMargins(dragHandles ? 4 : 16, 8, 8, 8);
    line->setSpacing(10);

    if (dragHandles) {
        if (row.isMain) {
            // A blank of the handle's width, not a spacer: the layout leaves out its gap beside spacers.
            auto* gap = new QWidget(tap);
            gap->setFixedWidth(kHandleWidth);
            line->addWidget(gap);
        } else {
            auto* handle = new GlyphIcon(Glyph::dragHandle, 24, tokens.colors.inkMuted, tap);
            handle->setObjectName(u"channel-handle-"_s + row.id);
            handle->setFixedWidth(kHandleWidth);
            handle->setCursor(Qt::OpenHandCursor);
            followToolTip(handle, &AppLocalizations::threadReorder);
            // Counts channel rows without the main one, so the first channel has index 0 though it
            // is rows_[1]. startDrag() and reorder() use the same counting.
            handle->setProperty(kHandleIndex, int(channelRows_.size()));
            handle->installEventFilter(this);
            line->addWidget(handle);
        }
    }
    auto* glyph = new ChannelGlyph(36, dimmed, !row.isMain && row.access == ChannelAccess::ask, tap);
    glyph->setObjectName(u"channel-glyph-"_s + row.id);
    line->addWidget(glyph);

    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    const QColor ink = dimmed ? withAlpha(tokens.colors.ink, 0.6) : tokens.colors.ink;
    auto* name =
        new ClampedText(row.isMain ? texts.threadGroupMain() : row.name, 1, 15, QFont::DemiBold, ink);
    name->setObjectName(u"channel-name-"_s + row.id);
    // A channel is marked when it is mature itself or its main chat is. The main row never carries
    // the badge, and mainMature() is asked just for a channel that isn't flagged itself.
    const bool mature = !row.isMain && (row.mature || mainMature());
    names->addWidget(new NameWithNsfwBadge(name, mature, u"channel-nsfw-"_s + row.id, {}, false, tap));
    // With a count of zero the line is left out, not shown as "0".
    if (row.people > 0) {
        // The lambda keeps its own copy of the count to make the text again in another language;
        // `row` refers into rows_, which may have been replaced by then.
        auto* count =
            followMadeText(new ClampedText(texts.channelPeopleCount(row.people), 1, 12, QFont::Normal,
                                           withAlpha(tokens.colors.ink, 0.6), tap),
                           [a = row.people](const AppLocalizations& t) { return t.channelPeopleCount(a); });
        count->setObjectName(u"channel-people-"_s + row.id);
        names->addWidget(count);
    }
    line->addLayout(names, 1);

    if (!current && !row.mine) {
        // A pending request is tested first, since such a channel is usually still a private one
        // and would otherwise offer to ask again.
        const QString label = row.requested                      ? texts.channelRequested()
                              : row.access == ChannelAccess::ask ? texts.channelAskToJoin()
                                                                 : texts.channelJoin();
        // Copied for the click handler, which runs long after the `row` reference has stopped
        // being valid.
        const QString id = row.id;
        auto* action = new ChannelActionButton(
            label, [this, id] { tapRow(id); }, row.requested, busy, tap);
        action->setObjectName(u"channel-action-"_s + row.id);
        line->addWidget(action);
    }

    // At most one status: the check for the chat shown now, even if it is joined as well, else the
    // unread dot for a joined one. Other rows have none.
    QWidget* status = nullptr;
    if (current) {
        status = new GlyphIcon(Glyph::check, 22, tokens.colors.primary, tap);
        status->setObjectName(u"channel-current-"_s + row.id);
    } else if (row.mine) {
        const QString id = row.id;
        status = new UnreadChat(
            row.id,
            [id](QWidget* parent, bool unread) -> QWidget* {
                // A read chat gets an empty widget, not null. The slot below stays either way, so
                // the row doesn't shift when the dot comes or goes.
                if (!unread) {
                    return new QWidget(parent);
                }
                auto* dot = new UnreadMarker(std::nullopt, std::nullopt, false, parent);
                dot->setObjectName(u"channel-unread-"_s + id);
                return dot;
            },
            tap);
    }
    QWidget* tool = nullptr;
    switch (toolOf(row)) {
        case Tool::menu: {
            QToolButton* edit = iconButton(Glyph::editNote, tokens.colors.ink, u"channel-edit-"_s + row.id,
                                           texts.channelEditTooltip(), tap);
            const QString id = row.id;
            connect(edit, &QToolButton::clicked, this, [this, id, edit] {
                // Looks the row up again at the click, as it may have changed or gone since it was
                // drawn. A vanished channel opens no menu.
                const std::optional<ChannelSummary> now = rowOf(id);
                if (!now) {
                    return;
                }
                const AppLocalizations& t = AppLocalizations::of(this);
                const ZtTokens k = zt(this);
                const auto theme = ThemeScope::of(this);
                auto* menu = new RoundedMenu(u"channel-edit-menu"_s, this);
                // Entries are rows of their own, so the destructive ones read in their colour.
                auto item = [&](const QString& text, const QString& key,
                                std::function<QCoro::Task<void>()> run,
                                std::optional<Glyph> glyph = std::nullopt, QColor colour = {}) {
                    auto* action = new QWidgetAction(menu);
                    // Set before the EditMenuRow below is made, which reads it in its constructor.
                    action->setObjectName(key);
                    action->setText(text);
                    // A default-made QColor is invalid, which stands for "no colour given" and
                    // falls back to the normal text colour.
                    const QColor ink = colour.isValid() ? colour : theme->scheme.onSurface;
                    action->setDefaultWidget(new EditMenuRow(text, glyph, ink, action, menu));
                    // `run` is captured by copy: popup() returns at once, so an entry is triggered
                    // after this handler and its locals are gone.
                    connect(action, &QAction::triggered, this,
                            [run] { async::detach(run(), u"ChannelsEdit"_s); });
                    menu->addAction(action);
                };
                item(t.channelRename(), u"channel-edit-rename"_s, [this, id] { return rename(id); });
                item(t.channelWhoCanJoin(), u"channel-edit-access"_s,
                     [this, id] { return changeAccess(id); });
                item(t.channelMembersEdit(), u"channel-edit-members"_s, [this, id] { return people(id); });
                // The owner may delete but isn't offered to leave. Another manager may leave if
                // joined; a manager who hasn't joined gets neither entry.
                if (isOwner()) {
                    item(
                        t.channelDelete(), u"channel-edit-delete"_s, [this, id] { return remove(id); },
                        Glyph::deleteOutline, theme->scheme.error);
                } else if (now->mine) {
                    item(
                        t.leave(), u"channel-edit-leave"_s, [this, id] { return leave(id); }, Glyph::logout,
                        k.colors.warning);
                }
                menu->popup(edit->mapToGlobal(QPoint(0, edit->height())));
            });
            tool = edit;
            break;
        }
        case Tool::leave: {
            QToolButton* out = iconButton(Glyph::logout, tokens.colors.warning, u"channel-leave-"_s + row.id,
                                          texts.leave(), tap);
            const QString id = row.id;
            connect(out, &QToolButton::clicked, this,
                    [this, id] { async::detach(leave(id), u"ChannelsLeave"_s); });
            tool = out;
            break;
        }
        case Tool::none:
            break;
    }
    // Fixed slots at the end keep the rows aligned.
    auto slot = [&](QWidget* w, int width) {
        auto* box = new QWidget(tap);
        box->setFixedWidth(width);
        auto* l = new QHBoxLayout(box);
        l->setContentsMargins(0, 0, 0, 0);
        l->setAlignment(Qt::AlignCenter);
        w->setParent(box);
        l->addWidget(w);
        line->addWidget(box);
    };
    // The last slot is 48 wide whether it holds a tool or a lone status, so a check without a tool
    // lines up under the other rows' menu buttons. With both, the status moves into a narrower
    // slot before it.
    if (status && tool) {
        slot(status, 32);
        slot(tool, 48);
    } else if (status) {
        slot(status, 48);
    } else if (tool) {
        slot(tool, 48);
    }
    return outer;
}

// Handles presses, moves and releases for the drag handles and taps for the rows. Returning true
// ends the event here; whatever isn't consumed goes on to the base class.
bool ChannelsPanel::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) {
        return QWidget::eventFilter(watched, event);
    }
    const QVariant handle = widget->property(kHandleIndex);
    // Tests whether the property exists, not its value, because 0 is the first channel's index.
    if (handle.isValid()) {
        // The handle starts a drag as soon as it is pressed and swallows taps and its own tip.
        switch (event->type()) {
            case QEvent::MouseButtonPress: {
                auto* mouse = static_cast<QMouseEvent*>(event);
                if (mouse->button() == Qt::LeftButton) {
                    // Climbs in two steps because the tap area's name also begins with
                    // "channel-row-". For channel c1 the first loop stops at channel-row-tap-c1
                    // and the second goes on to channel-row-c1, the whole row. If neither is
                    // found, startDrag() gets null and does nothing.
                    QWidget* row = widget;
                    while (row && !row->objectName().startsWith(u"channel-row-"_s)) {
                        row = row->parentWidget();
                    }
                    while (row && row->objectName().startsWith(u"channel-row-tap-"_s)) {
                        row = row->parentWidget();
                    }
                    // Screen coordinates, because the handle moves along with its row and
                    // positions relative to it would shift during the drag.
                    startDrag(row, handle.toInt(), int(mouse->globalPosition().y()));
                }
                // Consumed for the other mouse buttons too, so the press doesn't travel up to the
                // tap area. Qt then sends the moves and the release to the handle even when the
                // pointer leaves it.
                return true;
            }
            case QEvent::MouseMove:
                dragTo(int(static_cast<QMouseEvent*>(event)->globalPosition().y()));
                return true;
            case QEvent::MouseButtonRelease:
                endDrag();
                return true;
            // Held back during a drag; at other times the tip goes on to Qt and shows as usual.
            case QEvent::ToolTip:
                if (drag_) {
                    return true;
                }
                break;
            default:
                break;
        }
        return QWidget::eventFilter(watched, event);
    }
    // A widget without the property gives an empty id, which leaves its events alone.
    const QString id = widget->property(kTapId).toString();
    // A tap counts on release and inside the row, so pressing and then sliding off the row cancels
    // it.
    if (!id.isEmpty() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        widget->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        tapRow(id);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Lifts the row out for dragging: remembers where it was grabbed and paints it above its
// neighbours. A press at screen y 430 on a row whose top is at 400 gives a grabOffset of 30.
void ChannelsPanel::startDrag(QWidget* row, int index, int pressY) {
    if (!row || !listHost_) {
        return;
    }
    drag_ = Drag{row, index, pressY - row->mapToGlobal(QPoint(0, 0)).y()};
    row->raise();
    // Drawn raised on the surface colour while dragged.
    row->setAutoFillBackground(true);
    followRole(row, QPalette::Window, zt(this).colors.surface);
    auto* shadow = new QGraphicsDropShadowEffect(row);
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 2);
    row->setGraphicsEffect(shadow);
}

// Keeps the grabbed point under the pointer: with a grabOffset of 30 and the pointer at screen y
// 500, the row's top goes to 470, converted to the list's coordinates. Just the widget moves; the
// layout's order and rows_ stay as they were until the drop.
void ChannelsPanel::dragTo(int globalY) {
    if (!drag_ || !drag_->row || !listHost_) {
        return;
    }
    const int top = listHost_->mapFromGlobal(QPoint(0, globalY - drag_->grabOffset)).y();
    drag_->row->move(drag_->row->x(), top);
}

void ChannelsPanel::endDrag() {
    if (!drag_) {
        return;
    }
    // Copied out and cleared first, so the drag is already over when rebuild() or reorder() runs.
    const Drag drag = *drag_;
    drag_.reset();
    if (!drag.row) {
        return;
    }
    // The target is the number of other rows whose centre lies above the dropped row's. With
    // centres at 24, 74, 124 and 174, dropping row 0 at 130 passes 74 and 124, so `to` is 2 and
    // the order becomes 1, 2, 0, 3. Past either end it gives 0 or the last index.
    const int centre = drag.row->geometry().center().y();
    int to = 0;
    for (int i = 0; i < channelRows_.size(); ++i) {
        if (i != drag.from && centre > channelRows_[i]->geometry().center().y()) {
            ++to;
        }
    }
    // Qt deletes the shadow when the effect is replaced, so there is nothing more to free.
    drag.row->setGraphicsEffect(nullptr);
    // Dropped back in its own place: no request is needed, but the row was moved by hand, so a
    // rebuild puts it back in line and removes the raised look.
    if (to == drag.from) {
        rebuild();
        return;
    }
    async::detach(reorder(drag.from, to), u"ChannelsReorder"_s);
}

}  // namespace zt
