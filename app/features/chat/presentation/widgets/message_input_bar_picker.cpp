// The composer's emoji picker space (below the bar, sized from the room left in the chat column,
// animated over 200 ms), the choices the picker hands back, and the inline ":name" search above the pill.

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "core/services/emoji_service.h"
#include "core/theme/theme_scope.h"
#include "core/utils/bool_notifier.h"
#include "core/widgets/timed_animation.h"
#include "features/chat/presentation/cubit/message_composer_cubit.h"
#include "features/chat/presentation/mentions/mention_text_field.h"
#include "features/chat/presentation/widgets/composer_pill.h"
#include "features/chat/presentation/widgets/emoji_picker_panel.h"
#include "features/chat/presentation/widgets/emoji_search_overlay.h"
#include "features/chat/presentation/widgets/fit_above_keyboard.h"
#include "features/chat/presentation/widgets/message_input_bar.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

namespace {

// Opens, sizes and closes the emoji picker below the bar, and runs the inline emoji search above
// the pill. Opening, closing and changes of room all pass through applyPickerSpace, which
// measures, rebuilds the panel if its height or tightness changed, and animates the space; while
// the picker is open a timer keeps measuring. Picks either go into the text at the caret or are
// sent at once as an attachment. The inline search follows the text field, and its query, start
// position and overlay have to be reset together. Infinity stands for room that is not limited or
// cannot be measured yet.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

}  // namespace

// pickerOpen_ has to change before applyPickerSpace, which reads it to choose the target height.
// Closing returns the focus to the field; opening takes it away and also closes the speaker
// chooser, so the two are not open together.
void MessageInputBarState::toggleEmojiPicker() {
    hideEmojiSearchOverlay();
    if (pickerOpen_) {
        pickerSearchFocused_ = false;
        pickerOpen_ = false;
        applyPickerSpace();
        if (view_.onEmojiPickerChanged) {
            view_.onEmojiPickerChanged(false);
        }
        field_->setFocus(Qt::OtherFocusReason);
        return;
    }
    openInset_ = 0;  // a desktop window has no on-screen keyboard
    pickerSearchFocused_ = false;
    // Opening moves the focus away from the field, which would otherwise close the picker again.
    pickerOpen_ = true;
    field_->clearFocus();
    if (speakerOpen_) {
        speakerOpen_ = false;
        speakerSlot_->setChild(nullptr);
        refreshSpeakerButton();
        watchBackNavigation();
    }
    applyPickerSpace();
    if (view_.onEmojiPickerChanged) {
        view_.onEmojiPickerChanged(true);
    }
}

// Returns the height the picker space could take, with the space's present height added back so
// that the answer does not shrink as the picker opens. Without a chat column, a window 800 high
// and a bar of 300 that includes 240 of picker give 800 - (300 - 240) = 740; with the picker
// closed the bar is 60 and the result is again 740. Before layout, or while hidden, it is
// infinite.
double MessageInputBarState::pickerRoom(bool withKeyboard) const {
    Q_UNUSED(withKeyboard);  // no on-screen keyboard: its inset is 0
    const QWidget* scaffold = window();
    if (scaffold == nullptr || !isVisible() || pickerSpace_ == nullptr) {
        return kInfinity;
    }
    if (!laidOutTop(this)) {
        return kInfinity;
    }
    const std::optional<double> scaffoldTop = laidOutTop(scaffold);
    if (!scaffoldTop) {
        return kInfinity;
    }
    const double bottom = *scaffoldTop + scaffold->height();
    const double space = pickerSpace_->height();
    if (const std::optional<ChatColumn> column = chatColumnAbove(this, true, scaffold)) {
        return bottom - column->top - column->fixedHeights + space;
    }
    return bottom - *scaffoldTop - (height() - space);
}

// While the picker is closed the room is passed as infinite and no widget is measured. The zt::
// prefix is needed: this method hides the free function of the same name.
PickerMeasure MessageInputBarState::measurePickerSpace() const {
    const double roomWithout = pickerOpen_ ? pickerRoom(false) : kInfinity;
    const double roomWith = pickerOpen_ ? pickerRoom(true) : kInfinity;
    return zt::measurePickerSpace(pickerOpen_, pickerSearchFocused_, 0, 0, openInset_, roomWithout, roomWith,
                                  0);
}

// Can be called repeatedly: the panel is rebuilt only when its rounded height or tightness
// differs, and the animation restarts only for a new target. pickerTight_ must be stored before
// buildPickerPanel, which reads it.
void MessageInputBarState::applyPickerSpace() {
    watchBackNavigation();
    const PickerMeasure measure = measurePickerSpace();
    pickerTight_ = measure.tight;
    pickerHeight_ = int(std::lround(measure.panelHeight));
    const double panelHeight = pickerPanelHeight(measure, pickerOpen_, pickerSearchFocused_);
    if (pickerOpen_) {
        if (!pickerPanel_ || pickerPanel_->height() != int(std::lround(panelHeight)) ||
            pickerPanel_->property("tight").toBool() != (pickerTight_ && pickerOpen_)) {
            buildPickerPanel();
        }
        scheduleRoomCheck();
    }
    tellPickerSearchUp();
    const double target = measure.spaceHeight;
    // Already there, or on the way there. Without this return, a call that only had to rebuild the
    // panel would restart a running animation.
    if (std::abs(target - spaceTo_) <= kPickerSpaceSlack &&
        (spaceAnimation_->isRunning() || std::abs(pickerSpace_->height() - target) <= kPickerSpaceSlack)) {
        return;
    }
    // Starts from the height on screen, not from the old target, so closing halfway through
    // opening, at 120 of 240, shrinks from 120 without a jump.
    spaceFrom_ = pickerSpace_->height();
    spaceTo_ = target;
    if (measure.instant || composerAnimationsDisabled()) {
        // The animation is stopped and put at its end before the height is set directly, so that
        // no running frame overwrites it.
        spaceAnimation_->stop();
        spaceAnimation_->setValue(1);
        setPickerSpaceHeight(int(std::lround(target)));
    } else {
        spaceAnimation_->setValue(0);
        spaceAnimation_->forward(kPickerSpaceMs);
    }
    if (!pickerOpen_ && pickerPanel_) {
        // The panel leaves once the space has closed.
        const QPointer<QWidget> panel(pickerPanel_);
        const QPointer<MessageInputBarState> self(this);
        QTimer::singleShot(composerAnimationsDisabled() ? 0 : kPickerSpaceMs + 20, this, [self, panel] {
            // pickerOpen_ is looked at again when the timer fires: if the picker was reopened
            // meanwhile, the panel is in use and stays. The QPointer is null if a rebuild has
            // already deleted that panel.
            if (self && panel && !self->pickerOpen_) {
                panel->hide();
                panel->deleteLater();
            }
        });
    }
}

// Replaces the panel as a whole instead of resizing it. The old one is hidden first, since
// deleteLater leaves it in place until the event loop runs. The height is measured afresh, but
// tightness comes from pickerTight_, so the caller must have updated that.
void MessageInputBarState::buildPickerPanel() {
    if (pickerPanel_) {
        pickerPanel_->hide();
        pickerPanel_->deleteLater();
    }
    const PickerMeasure measure = measurePickerSpace();
    const double panelHeight = pickerPanelHeight(measure, pickerOpen_, pickerSearchFocused_);
    const QPointer<MessageInputBarState> self(this);
    EmojiPickerHooks hooks;
    // This hook and the three after it hold the composer weakly, so a pick that arrives after its
    // destruction is dropped.
    hooks.onEmojiSelected = [self](const QString& emoji) {
        if (self) {
            self->onEmojiSelected(emoji);
        }
    };
    hooks.onCustomEmojiSelected = [self](const CustomEmoji& emoji) {
        if (self) {
            self->onCustomEmojiSelected(emoji);
        }
    };
    hooks.onGifSelected = [self](const GifResult& gif) {
        if (self) {
            self->onGifSelected(gif);
        }
    };
    hooks.onStickerSelected = [self](const CustomEmoji& emoji) {
        if (self) {
            self->onStickerSelected(emoji);
        }
    };
    hooks.chatId = view_.chatId;
    hooks.height = int(std::lround(panelHeight));
    hooks.tight = pickerOpen_ && pickerTight_;
    hooks.searchHasKeyboard = false;
    // The focus scope round the panel never takes the focus itself.
    auto* scope = new QWidget(pickerSpace_);
    scope->setObjectName(u"composer-picker-focus"_s);
    scope->setFocusPolicy(Qt::NoFocus);
    auto* column = new QVBoxLayout(scope);
    column->setContentsMargins(0, 0, 0, 0);
    QWidget* panel = nullptr;
    // A factory in the context replaces the built-in panel and receives the same hooks; both
    // variants are parented to the scope and are deleted with it.
    if (context_.emojiPickerPanel) {
        panel = context_.emojiPickerPanel(hooks, scope);
    } else {
        EmojiPickerPanel::Callbacks picks{hooks.onEmojiSelected, hooks.onCustomEmojiSelected,
                                          hooks.onGifSelected, hooks.onStickerSelected};
        EmojiPickerPanel::Options options;
        options.height = hooks.height;
        options.compact = hooks.tight;
        options.keyboardOpen = hooks.searchHasKeyboard;
        PickerServices services = PickerServices::fromLocator();
        services.clock = &clock_;
        panel = new EmojiPickerPanel(std::move(picks), options, std::move(services), scope);
        panel->setObjectName(u"emoji-picker-panel"_s);
    }
    column->addWidget(panel);
    // Exactly the panel's height whatever the space's own height: cut at the bottom while smaller.
    scope->setGeometry(0, 0, pickerSpace_->width(), hooks.height);
    // Remembers the tightness this panel was built with; applyPickerSpace compares it to decide on
    // a rebuild.
    scope->setProperty("tight", hooks.tight);
    scope->show();
    pickerPanel_ = scope;
    pickerFocus_ = scope;
    // Runs on each rebuild, but Qt keeps a filter object only once per watched object, so events
    // are not delivered twice.
    pickerSpace_->installEventFilter(this);
}

// A self-renewing 16 ms check that follows changes of the window or chat column.
// roomCheckScheduled_ keeps at most one timer pending, however often this is called. The chain
// ends at the first tick that finds the picker closed.
void MessageInputBarState::scheduleRoomCheck() {
    lastSpace_ = pickerSpace_->height();
    if (roomCheckScheduled_) {
        return;
    }
    roomCheckScheduled_ = true;
    const QPointer<MessageInputBarState> self(this);
    // After the next frame: the room is checked again after every frame while the picker is open.
    QTimer::singleShot(16, this, [self] {
        if (!self) {
            return;
        }
        // Cleared before anything else, otherwise the calls below, which schedule the next check,
        // would return early and the chain would stop.
        self->roomCheckScheduled_ = false;
        if (!self->pickerOpen_) {
            return;
        }
        const PickerMeasure measure = self->measurePickerSpace();
        // Either a new target height or a panel of the wrong height leads to a full apply. A
        // missing panel counts as -1, which matches no real height, so it gets built.
        if (std::abs(measure.spaceHeight - self->spaceTo_) > kPickerSpaceSlack ||
            int(std::lround(pickerPanelHeight(measure, true, self->pickerSearchFocused_))) !=
                (self->pickerPanel_ ? self->pickerPanel_->height() : -1)) {
            self->applyPickerSpace();
        } else {
            self->scheduleRoomCheck();
        }
    });
}

void MessageInputBarState::tellPickerSearchUp() {
    BoolNotifier* up = view_.pickerSearchUp;
    // No on-screen keyboard here: the picker's search never holds one.
    if (up != nullptr && up->value()) {
        up->setValue(false);
    }
}

void MessageInputBarState::onEmojiSelected(const QString& emoji) {
    insertTextAtCursor(emoji);
}

// The name is registered with its id as well as inserted: send() passes the text through
// customEmojiCodes_.rewrite, which relies on the stored codes. An emoji named "wave" appears in
// the field as ":wave:".
void MessageInputBarState::onCustomEmojiSelected(const CustomEmoji& emoji) {
    customEmojiCodes_.put(emoji.name, u"e"_s, emoji.id);
    insertTextAtCursor(u':' + emoji.name + u':');
}

// Sends at once instead of inserting text. A sticker without a stated width or height gets
// kStickerSide for that side.
void MessageInputBarState::onStickerSelected(const CustomEmoji& emoji) {
    sendWithAttachment(Attachment::sticker(emoji.id, emoji.url, emoji.name,
                                           emoji.width.value_or(kStickerSide),
                                           emoji.height.value_or(kStickerSide)));
}

// Also sent at once. An unknown file size is passed as 0, and the last argument joins source and
// id, so "src" and "42" give "src:42".
void MessageInputBarState::onGifSelected(const GifResult& gif) {
    sendWithAttachment(Attachment::gif(gif.id, gif.url, gif.title, gif.fileSize.value_or(0), gif.previewUrl,
                                       gif.thumbnailUrl, gif.width, gif.height, gif.source + u':' + gif.id));
}

// Replaces the selection, or inserts at the caret when it is empty. A selection dragged backwards
// has its base after its extent, hence min and max: in "hello" with base 4 and extent 1, inserting
// "X" gives "hXo" with the caret at 2. Lengths are UTF-16 units, so many emoji move the caret by
// two. Without a valid selection the text is appended.
void MessageInputBarState::insertTextAtCursor(const QString& text) {
    const TextEditingValue value = view_.controller->value();
    const TextSelection selection = value.selection;
    QString next = value.text;
    int caret = 0;
    if (selection.isValid()) {
        const int start = std::min(selection.base, selection.extent);
        const int end = std::max(selection.base, selection.extent);
        next.replace(start, end - start, text);
        caret = start + int(text.size());
    } else {
        next.append(text);
        caret = int(next.size());
    }
    view_.controller->setValue({next, TextSelection::collapsed(caret), {}});
}

// An active mention query takes precedence over the emoji search, so followMention runs before the
// check. The search is also hidden when there is no caret or no ":name" at it.
void MessageInputBarState::onEmojiTextChanged() {
    followMention();
    if (mentionQuery_) {
        hideEmojiSearchOverlay();
        return;
    }
    const TextEditingValue value = view_.controller->value();
    if (value.selection.base < 0) {
        hideEmojiSearchOverlay();
        return;
    }
    if (const std::optional<InlineEmojiQuery> query = inlineEmojiQuery(value.text, value.selection.base)) {
        // Stored on every change, even when the query text is the same and the overlay is kept,
        // because the pick replaces text from this position.
        emojiQueryStart_ = query->start;
        showEmojiSearchOverlayWithQuery(query->text);
    } else {
        hideEmojiSearchOverlay();
    }
}

// The same query with a live overlay is left alone, which avoids rebuilding the list on mere caret
// changes. A new query replaces the overlay.
void MessageInputBarState::showEmojiSearchOverlayWithQuery(const QString& query) {
    if (emojiQuery_ == query && emojiSearchEntry_) {
        return;
    }
    emojiQuery_ = query;
    // Must be the remove variant: hideEmojiSearchOverlay would also wipe the query and the start
    // position that were just stored.
    removeEmojiSearchOverlay();
    const QPointer<MessageInputBarState> self(this);
    auto onSelect = [self](const CustomEmoji& emoji) {
        if (self) {
            self->onEmojiSearchSelect(emoji);
        }
    };
    // The window is the parent, not the bar, so that the card can lie over the chat above it
    // without being clipped.
    QWidget* host = window();
    QWidget* overlay = context_.emojiSearchOverlay ? context_.emojiSearchOverlay(query, onSelect, host)
                                                   : new EmojiSearchOverlay(query, onSelect, host, nullptr,
                                                                            context_.emojiService, &clock_);
    emojiSearchEntry_ = overlay;
    placeEmojiSearchOverlay();
    // The list fills in as the emoji holder answers: placed again once it has.
    QTimer::singleShot(150, this, [self] {
        if (self) {
            self->placeEmojiSearchOverlay();
        }
    });
}

// The width is fixed before adjustSize so that the height fits it. With the pill at (20, 500), a
// gap of 8, a shadow of 10 on each side and an overlay 200 high, the overlay goes to x = 10 and y
// = 500 - 8 - 200 + 10 = 302. It ends at 502, and the card inside it at 492, 8 above the pill. An
// overlay of another type has no shadow room.
void MessageInputBarState::placeEmojiSearchOverlay() {
    QWidget* overlay = emojiSearchEntry_;
    if (overlay == nullptr || pill_ == nullptr) {
        return;
    }
    QWidget* host = overlay->parentWidget();
    if (host == nullptr || !pill_->isVisible()) {
        overlay->hide();
        return;
    }
    // The card's bottom-left corner 8 px above the pill's top-left corner; its shadow lies around it.
    const auto* card = qobject_cast<EmojiSearchOverlay*>(overlay);
    const QMargins room = card ? EmojiSearchOverlay::shadowRoom() : QMargins();
    overlay->setFixedWidth(kEmojiSearchWidth + room.left() + room.right());
    overlay->adjustSize();
    const QPoint pillTopLeft = pill_->mapTo(host, QPoint(0, 0));
    overlay->move(pillTopLeft.x() - room.left(),
                  pillTopLeft.y() - kEmojiSearchGap - overlay->height() + room.bottom());
    overlay->show();
    overlay->raise();
}

// Replaces the typed query up to the caret with the chosen emoji. A start of -1 means that no
// search is active, and the pick is ignored. Hiding comes last because it resets the start
// position used here.
void MessageInputBarState::onEmojiSearchSelect(const CustomEmoji& emoji) {
    if (emojiQueryStart_ < 0) {
        return;
    }
    const TextEditingValue value = view_.controller->value();
    const EmojiSearchPick pick =
        applyEmojiSearchPick(value.text, emojiQueryStart_, value.selection.base, emoji.name);
    customEmojiCodes_.put(emoji.name, u"e"_s, emoji.id);
    view_.controller->setValue({pick.text, TextSelection::collapsed(pick.caret), {}});
    hideEmojiSearchOverlay();
}

void MessageInputBarState::hideEmojiSearchOverlay() {
    emojiQuery_.reset();
    emojiQueryStart_ = -1;
    removeEmojiSearchOverlay();
}

// Takes down only the widget and keeps the query state. The pointer is cleared before hide(), so
// code reached from there finds no entry. deleteLater is required: a pick calls this from within
// the overlay's own callback, and deleting at once would destroy the widget while it is still
// running.
void MessageInputBarState::removeEmojiSearchOverlay() {
    if (emojiSearchEntry_) {
        QWidget* entry = emojiSearchEntry_;
        emojiSearchEntry_.clear();
        entry->hide();
        entry->deleteLater();
    }
}

}  // namespace zt
