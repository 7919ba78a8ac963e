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
#include "features/chat/presentation/widgets/fit_above_keyboard.h"
#include "features/chat/presentation/widgets/message_input_bar.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// What fills the picker space until the emoji picker panel is wired: a grid of common emoji and the
// user's own custom emojis.
QWidget* standInPickerPanel(const EmojiPickerHooks& hooks, EmojiService* emojis, QWidget* parent) {
    auto* panel = new QScrollArea(parent);
    panel->setObjectName(u"emoji-picker-panel"_s);
    panel->setFrameShape(QFrame::NoFrame);
    panel->setWidgetResizable(true);
    panel->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* grid = new QWidget;
    auto* cells = new QGridLayout(grid);
    cells->setContentsMargins(8, 8, 8, 8);
    cells->setSpacing(2);
    static const QStringList common = {u"😀"_s, u"😂"_s, u"🙂"_s,   u"😉"_s,       u"😍"_s,      u"🤔"_s,
                                       u"😎"_s, u"😢"_s, u"😡"_s,      u"😱"_s,       u"👍"_s,      u"👎"_s,
                                       u"👏"_s, u"🙏"_s, u"💪"_s,      u"👋"_s,       u"❤️"_s, u"🔥"_s,
                                       u"✨"_s, u"🎉"_s, u"⚔️"_s, u"🛡️"_s, u"🏹"_s,   u"🧙"_s,
                                       u"🐉"_s, u"🎲"_s, u"🍺"_s,      u"🌙"_s,       u"⭐"_s,      u"💀"_s};
    int at = 0;
    const int columns = 10;
    for (const QString& emoji : common) {
        auto* cell = new QToolButton(grid);
        cell->setText(emoji);
        cell->setAutoRaise(true);
        cell->setFixedSize(40, 40);
        QFont font = cell->font();
        font.setPointSizeF(font.pointSizeF() * 1.6);
        cell->setFont(font);
        cell->setCursor(Qt::PointingHandCursor);
        const auto pick = hooks.onEmojiSelected;
        QObject::connect(cell, &QToolButton::clicked, cell, [pick, emoji] {
            if (pick) {
                pick(emoji);
            }
        });
        cells->addWidget(cell, at / columns, at % columns);
        ++at;
    }
    if (emojis != nullptr && emojis->userEmojis()) {
        for (const CustomEmoji& custom : *emojis->userEmojis()) {
            auto* cell = new QToolButton(grid);
            cell->setObjectName(u"emoji-picker-custom-"_s + custom.id);
            cell->setText(u':' + custom.name + u':');
            cell->setAutoRaise(true);
            cell->setCursor(Qt::PointingHandCursor);
            const auto pick = hooks.onCustomEmojiSelected;
            QObject::connect(cell, &QToolButton::clicked, cell, [pick, custom] {
                if (pick) {
                    pick(custom);
                }
            });
            cells->addWidget(cell, at / columns, at % columns, 1, 2);
            at += 2;
        }
    }
    cells->setRowStretch(at / columns + 1, 1);
    panel->setWidget(grid);
    panel->setFixedHeight(hooks.height);
    return panel;
}

// The inline search list until the emoji picker's is wired: the user's custom emojis whose name holds
// the query (the recent ones for an empty query).
QWidget* standInSearchOverlay(const QString& query, std::function<void(const CustomEmoji&)> onSelect,
                              EmojiService* emojis, QWidget* parent) {
    auto* overlay = new QWidget(parent);
    overlay->setObjectName(u"emoji-search-overlay"_s);
    overlay->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(overlay);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(0);
    QList<CustomEmoji> matches;
    if (emojis != nullptr && emojis->userEmojis()) {
        for (const CustomEmoji& e : *emojis->userEmojis()) {
            if (query.isEmpty() ? emojis->recentIds().contains(e.id)
                                : e.name.contains(query, Qt::CaseInsensitive)) {
                matches.append(e);
            }
        }
    }
    const QList<CustomEmoji> shown = matches.mid(0, 6);
    for (const CustomEmoji& e : shown) {
        auto* row = new QToolButton(overlay);
        row->setObjectName(u"emoji-search-"_s + e.id);
        row->setText(u':' + e.name + u':');
        row->setAutoRaise(true);
        row->setToolButtonStyle(Qt::ToolButtonTextOnly);
        row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        QObject::connect(row, &QToolButton::clicked, row, [onSelect, e] {
            if (onSelect) {
                onSelect(e);
            }
        });
        column->addWidget(row);
    }
    if (matches.isEmpty()) {
        overlay->hide();
    }
    return overlay;
}

}  // namespace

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

PickerMeasure MessageInputBarState::measurePickerSpace() const {
    const double roomWithout = pickerOpen_ ? pickerRoom(false) : kInfinity;
    const double roomWith = pickerOpen_ ? pickerRoom(true) : kInfinity;
    return zt::measurePickerSpace(pickerOpen_, pickerSearchFocused_, 0, 0, openInset_, roomWithout, roomWith,
                                  0);
}

void MessageInputBarState::applyPickerSpace() {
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
    if (std::abs(target - spaceTo_) <= kPickerSpaceSlack &&
        (spaceAnimation_->isRunning() || std::abs(pickerSpace_->height() - target) <= kPickerSpaceSlack)) {
        return;
    }
    spaceFrom_ = pickerSpace_->height();
    spaceTo_ = target;
    if (measure.instant || composerAnimationsDisabled()) {
        spaceAnimation_->stop();
        spaceAnimation_->setValue(1);
        pickerSpace_->setFixedHeight(int(std::lround(target)));
    } else {
        spaceAnimation_->setValue(0);
        spaceAnimation_->forward(kPickerSpaceMs);
    }
    if (!pickerOpen_ && pickerPanel_) {
        // The panel leaves once the space has closed.
        const QPointer<QWidget> panel(pickerPanel_);
        const QPointer<MessageInputBarState> self(this);
        QTimer::singleShot(composerAnimationsDisabled() ? 0 : kPickerSpaceMs + 20, this, [self, panel] {
            if (self && panel && !self->pickerOpen_) {
                panel->hide();
                panel->deleteLater();
            }
        });
    }
}

void MessageInputBarState::buildPickerPanel() {
    if (pickerPanel_) {
        pickerPanel_->hide();
        pickerPanel_->deleteLater();
    }
    const PickerMeasure measure = measurePickerSpace();
    const double panelHeight = pickerPanelHeight(measure, pickerOpen_, pickerSearchFocused_);
    const QPointer<MessageInputBarState> self(this);
    EmojiPickerHooks hooks;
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
    QWidget* panel = context_.emojiPickerPanel ? context_.emojiPickerPanel(hooks, scope)
                                               : standInPickerPanel(hooks, context_.emojiService, scope);
    column->addWidget(panel);
    // Exactly the panel's height whatever the space's own height: cut at the bottom while smaller.
    scope->setGeometry(0, 0, pickerSpace_->width(), hooks.height);
    scope->setProperty("tight", hooks.tight);
    scope->show();
    pickerPanel_ = scope;
    pickerFocus_ = scope;
    pickerSpace_->installEventFilter(this);
}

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
        self->roomCheckScheduled_ = false;
        if (!self->pickerOpen_) {
            return;
        }
        const PickerMeasure measure = self->measurePickerSpace();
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

void MessageInputBarState::onCustomEmojiSelected(const CustomEmoji& emoji) {
    customEmojiCodes_.put(emoji.name, u"e"_s, emoji.id);
    insertTextAtCursor(u':' + emoji.name + u':');
}

void MessageInputBarState::onStickerSelected(const CustomEmoji& emoji) {
    sendWithAttachment(Attachment::sticker(emoji.id, emoji.url, emoji.name,
                                           emoji.width.value_or(kStickerSide),
                                           emoji.height.value_or(kStickerSide)));
}

void MessageInputBarState::onGifSelected(const GifResult& gif) {
    sendWithAttachment(Attachment::gif(gif.id, gif.url, gif.title, gif.fileSize.value_or(0), gif.previewUrl,
                                       gif.thumbnailUrl, gif.width, gif.height, gif.source + u':' + gif.id));
}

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
        emojiQueryStart_ = query->start;
        showEmojiSearchOverlayWithQuery(query->text);
    } else {
        hideEmojiSearchOverlay();
    }
}

void MessageInputBarState::showEmojiSearchOverlayWithQuery(const QString& query) {
    if (emojiQuery_ == query && emojiSearchEntry_) {
        return;
    }
    emojiQuery_ = query;
    removeEmojiSearchOverlay();
    const QPointer<MessageInputBarState> self(this);
    auto onSelect = [self](const CustomEmoji& emoji) {
        if (self) {
            self->onEmojiSearchSelect(emoji);
        }
    };
    QWidget* host = window();
    QWidget* overlay = context_.emojiSearchOverlay
                           ? context_.emojiSearchOverlay(query, onSelect, host)
                           : standInSearchOverlay(query, onSelect, context_.emojiService, host);
    emojiSearchEntry_ = overlay;
    placeEmojiSearchOverlay();
}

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
    overlay->setFixedWidth(kEmojiSearchWidth);
    overlay->adjustSize();
    // Its bottom-left corner 8 px above the pill's top-left corner.
    const QPoint pillTopLeft = pill_->mapTo(host, QPoint(0, 0));
    overlay->move(pillTopLeft.x(), pillTopLeft.y() - kEmojiSearchGap - overlay->height());
    if (overlay->layout() == nullptr || overlay->layout()->count() > 0) {
        overlay->show();
        overlay->raise();
    }
}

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

void MessageInputBarState::removeEmojiSearchOverlay() {
    if (emojiSearchEntry_) {
        QWidget* entry = emojiSearchEntry_;
        emojiSearchEntry_.clear();
        entry->hide();
        entry->deleteLater();
    }
}

}  // namespace zt
