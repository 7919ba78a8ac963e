/*
 * Shows a channel's background photos and lets them be added, removed, reordered, selected and
 * faded, or taken from the main chat. Each edit derives a complete value from `current()` and ends
 * in `apply()`, which shows it as pending, saves it, and then adopts it or falls back to the
 * stored chat. `rebuild()` recreates the strip and slider from that state, so pointers to those
 * widgets last until the next rebuild. `busy_` admits one save or upload at a time, and the
 * coroutines watch the section through a `QPointer` because it may be destroyed while they wait.
 */
#include "features/chat/presentation/channels/channel_backgrounds_section.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "core/app_lock/app_lock.h"
#include "core/errors/app_exception.h"
#include "core/errors/picture_exceptions.h"
#include "core/images/app_images.h"
#include "core/images/gallery_picker.h"
#include "core/images/instant_image.h"
#include "core/images/picked_images.h"
#include "core/services/chat_service.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/picture_not_allowed_dialog.h"
#include "core/widgets/theme_follow.h"
#include "features/chat/presentation/settings/chat_settings_rows.h"
#include "features/chat/roles/presentation/roles_ui.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(lcChannelBackgrounds, "zt.chat.channels.backgrounds")

// 19 positions: 0.10, 0.15, …, 1.00.
constexpr int kMinPosition = 2;
constexpr int kMaxPosition = 20;
// Used both as the layout's spacing and in the drag arithmetic; the two must agree, or dropped
// photos would land in the wrong slot.
constexpr int kTileGap = 8;

// Slider positions are twentieths. An opacity of 0.33 gives 6.6, rounds to position 7 and is shown
// there as 0.35; 0.02 rounds to 0 and is raised to 2, the lowest position.
int positionOf(double opacity) {
    return std::clamp(int(std::lround(opacity * 20)), kMinPosition, kMaxPosition);
}

// One photo of the strip: the picture cropped to fill, a border and check when shown, a remove button.
class PhotoTile : public QWidget {
public:
    PhotoTile(const QString& url, const QString& label, bool selected, bool dimmed, QWidget* parent)
        : QWidget(parent), selected_(selected) {
        setFixedSize(ChannelBackgroundsSection::kTileWidth, ChannelBackgroundsSection::kTileHeight);
        setAccessibleName(label);
        InstantImageOptions options;
        options.fit = ImageFit::cover;
        picture_ = new InstantImage(
            AppImages::background(url, ChannelBackgroundsSection::kTileWidth, devicePixelRatioF()), options,
            this);
        picture_->setGeometry(rect());
        // Lets presses pass through the picture to the tile, where the section's event filter
        // waits for taps and drags.
        picture_->setAttribute(Qt::WA_TransparentForMouseEvents);
        const ZtTokens tokens = zt(parent);
        const QColor muted = tokens.colors.inkMuted;
        picture_->setErrorPainter([muted](QPainter& p, const QRectF& box) {
            paintGlyph(p, Glyph::brokenImage, QRectF(box.center() - QPointF(12, 12), QSizeF(24, 24)), muted);
        });
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 10, 10);
        picture_->setClipPath(clip);
        // The effect applies to the whole tile with its children, so the picture fades too and not
        // just the painted background.
        if (dimmed) {
            auto* effect = new QGraphicsOpacityEffect(this);
            effect->setOpacity(0.7);
            setGraphicsEffect(effect);
        }
    }
    bool selected() const { return selected_; }

protected:
    // Paints the plate beneath the picture, which is a child widget and therefore drawn on top of
    // it. The plate shows wherever the picture leaves the tile uncovered.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ZtTokens tokens = zt(this);
        p.setPen(Qt::NoPen);
        p.setBrush(tokens.colors.surfaceMuted);
        p.drawRoundedRect(QRectF(rect()), 10, 10);
    }

private:
    bool selected_;
    InstantImage* picture_ = nullptr;
};

// The selection frame and check drawn above the picture.
class SelectionMark : public QWidget {
public:
    // Copies the parent's size once, which is enough because the tile has a fixed size, set before
    // the mark is created. Being a child added after the picture, the mark lies above it.
    explicit SelectionMark(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(parent->rect());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ZtTokens tokens = zt(this);
        p.setPen(QPen(tokens.colors.primary, 3));
        p.setBrush(Qt::NoBrush);
        // A 3 pixel pen reaches 1.5 pixels to each side of its path, so this inset keeps the whole
        // frame inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 10, 10);
        const QRectF check(width() - 24, 4, 20, 20);
        p.setPen(Qt::NoPen);
        p.setBrush(tokens.colors.primary);
        p.drawEllipse(check);
        paintGlyph(p, Glyph::check, check.adjusted(3, 3, -3, -3), tokens.colors.onPrimary);
    }
};

// "Add photo" under an add-photo icon in a rounded frame; the disabled colour when adding is not possible.
class AddTile : public QWidget {
public:
    AddTile(bool enabled, QWidget* parent) : QWidget(parent), enabled_(enabled) {
        setObjectName(u"channel-backgrounds-add"_s);
        setFixedSize(ChannelBackgroundsSection::kTileWidth, ChannelBackgroundsSection::kTileHeight);
        setEnabled(enabled);
        setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setAccessibleName(AppLocalizations::of(parent).channelBackgroundsAddPhoto());
    }
    std::function<void()> onTap;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ZtTokens tokens = zt(this);
        QColor ink = enabled_ ? tokens.colors.primary : tokens.colors.inkMuted;
        if (!enabled_) {
            ink.setAlphaF(0.5f);
        }
        QColor frame = ink;
        // Scales the alpha the ink already has, so a disabled tile's frame gets 0.5 × 0.6 = 0.3
        // and stays fainter than its icon and text.
        frame.setAlphaF(frame.alphaF() * 0.6f);
        p.setPen(QPen(frame, 1.5, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
        paintGlyph(p, Glyph::addPhoto, QRectF(width() / 2.0 - 14, height() / 2.0 - 30, 28, 28), ink);
        QFont f = font();
        f.setPixelSize(11);
        p.setFont(f);
        p.setPen(ink);
        p.drawText(QRectF(4, height() / 2.0 + 4, width() - 8, 48),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                   AppLocalizations::of(this).channelBackgroundsAddPhoto());
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The release must still be inside the tile, so sliding off before letting go cancels the
        // tap.
        if (enabled_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            onTap) {
            // Called through a copy, because the tap can lead to `rebuild()`, which retires this
            // tile; the copy keeps the closure alive until it returns.
            const auto tap = onTap;
            tap();
        }
    }

private:
    bool enabled_;
};

}  // namespace

ChannelBackgroundsSection::ChannelBackgroundsSection(Chat chat, std::optional<ChannelBackgrounds> main,
                                                     Services services,
                                                     std::function<void(const Chat&)> onChanged,
                                                     QWidget* parent)
    : QWidget(parent),
      chat_(std::move(chat)),
      main_(std::move(main)),
      services_(std::move(services)),
      onChanged_(std::move(onChanged)),
      opacity_(chat_.backgroundOpacity) {
    setObjectName(u"channel-backgrounds-section"_s);
    // Fills in the standard dialog when the caller gave none, so `apply()` can call this function
    // without testing it.
    if (!services_.pictureNotAllowed) {
        services_.pictureNotAllowed = [](QWidget* context) { return showPictureNotAllowedDialog(context); };
    }
    const ZtTokens tokens = zt(parent ? parent : this);
    const AppLocalizations& texts = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 4, 16, 12);
    column->setSpacing(10);
    QLabel* hint = followMadeText(
        plainLabel(texts.channelBackgroundsHint(), 12, QFont::Normal, tokens.colors.inkMuted, this),
        &AppLocalizations::channelBackgroundsHint);
    hint->setWordWrap(true);
    column->addWidget(hint);
    follow_ = new SettingsSwitchRow(Glyph::link, u"channel-backgrounds-follow-main"_s, this);
    followLanguage(
        follow_, [r = follow_](const AppLocalizations& t) { r->setTitle(t.backdropSameAsMain()); }, "title");
    follow_->setSubtitle(std::nullopt);
    follow_->onChanged = [this](bool on) { async::detach(followMain(on), u"ChannelBackgroundsFollow"_s); };
    column->addWidget(follow_);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(u"channel-backgrounds-busy"_s);
    // Equal minimum and maximum put a `QProgressBar` into its busy mode, an animation without a
    // percentage.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(2);
    column->addWidget(progress_);
    // Holds everything that `rebuild()` throws away. The hint, the switch and the progress bar sit
    // outside it and live as long as the section.
    body_ = new QWidget(this);
    new QVBoxLayout(body_);
    body_->layout()->setContentsMargins(0, 0, 0, 0);
    body_->layout()->setSpacing(10);
    column->addWidget(body_);
    // Must come last, since it uses the switch, the progress bar and the body created above.
    rebuild();
}

// Rounds instead of truncating, because 0.29 × 100 comes out slightly below 29 in floating point
// and would otherwise read 28%.
QString ChannelBackgroundsSection::percentText(double opacity) {
    return QString::number(std::lround(opacity * 100)) + u'%';
}

void ChannelBackgroundsSection::setChat(const Chat& chat, std::optional<ChannelBackgrounds> main) {
    // Compared before `chat_` is replaced. If the chat's opacity did not change, `opacity_` keeps
    // what the slider shows: a thumb moved to 0.60 but not yet saved survives an update that
    // brings just a new title.
    const bool opacityChanged = !(chat.backgroundOpacity == chat_.backgroundOpacity);
    if (chat == chat_ && main == main_) {
        return;
    }
    chat_ = chat;
    main_ = std::move(main);
    if (opacityChanged) {
        opacity_ = chat_.backgroundOpacity;
    }
    rebuild();
}

// The value being saved takes precedence over the stored one, so the section shows an edit before
// the server has confirmed it. With no such value, the chat's own fields are read.
ChannelBackgrounds ChannelBackgroundsSection::current() const {
    if (pendingValue_) {
        return *pendingValue_;
    }
    return ChannelBackgrounds::of(chat_.backgroundImages, chat_.selectedBackgroundIndex,
                                  chat_.backgroundOpacity);
}

bool ChannelBackgroundsSection::following() const {
    // An empty `pendingValue_` can mean that nothing is being saved or that following the main
    // chat is being saved. `pending_` tells the two apart, so the switch already shows the new
    // choice during the save.
    if (pending_) {
        return !pendingValue_.has_value();
    }
    const bool own = chat_.channel && chat_.channel->ownBackgrounds;
    return !own;
}

// When following but the main chat's backgrounds are not known, the strip falls back to the values
// held in the channel's own chat.
ChannelBackgrounds ChannelBackgroundsSection::shownPhotos() const {
    return following() && main_ ? *main_ : current();
}

// Arguments left empty keep the current part, so an edit names just what it changes and still
// yields the complete value that a save sends. With three empty arguments the result is built from
// the current value alone.
ChannelBackgrounds ChannelBackgroundsSection::with(std::optional<QStringList> images,
                                                   std::optional<int> selected,
                                                   std::optional<double> opacity) const {
    const ChannelBackgrounds now = current();
    return ChannelBackgrounds::of(images.value_or(now.images), selected.value_or(now.selected),
                                  opacity.value_or(now.opacity));
}

void ChannelBackgroundsSection::rebuild() {
    const ZtTokens tokens = zt(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    follow_->setValue(following());
    follow_->setUsable(!busy_);
    progress_->setVisible(busy_);
    QLayout* column = body_->layout();
    // `takeAt` hands the layout item to the caller, so it is deleted here. Deleting the item does
    // not delete its widget, which is retired separately.
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            retireWidget(w);
        }
        delete item;
    }
    // These pointed into the body just emptied. Clearing them matters because not every path below
    // creates them again; `moveSlider()`, for one, tests `slider_`.
    slider_ = nullptr;
    percent_ = nullptr;
    none_ = nullptr;
    reorderHint_ = nullptr;
    addTile_ = nullptr;
    // Once a tile is off this list the event filter ignores it, so late mouse events of a retired
    // tile cannot start or finish a drag. Resetting the drag fields below ends a drag that was
    // under way.
    photos_.clear();
    draggable_ = false;
    dragFrom_ = -1;
    dragging_ = false;

    // The main chat's photos are shown dimmed and read-only, with no slider, since they cannot be
    // edited from here.
    if (following()) {
        column->addWidget(strip(shownPhotos(), false));
        return;
    }
    const ChannelBackgrounds value = current();
    if (value.images.isEmpty()) {
        none_ = followMadeText(
            plainLabel(texts.channelBackgroundsNone(), 13, QFont::Normal, tokens.colors.inkMuted, body_),
            &AppLocalizations::channelBackgroundsNone);
        none_->setObjectName(u"channel-backgrounds-none"_s);
        column->addWidget(none_);
    }
    column->addWidget(strip(value, true));
    if (value.images.size() >= 2) {
        reorderHint_ = followMadeText(plainLabel(texts.channelBackgroundsReorderHint(), 12, QFont::Normal,
                                                 tokens.colors.inkMuted, body_),
                                      &AppLocalizations::channelBackgroundsReorderHint);
        reorderHint_->setObjectName(u"channel-backgrounds-reorder-hint"_s);
        column->addWidget(reorderHint_);
    }
    // Without photos there is nothing to fade, so the opacity controls are left out and just the
    // notice and the add tile remain.
    if (value.images.isEmpty()) {
        return;
    }
    auto* box = new QWidget(body_);
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(0, 4, 0, 0);
    boxColumn->setSpacing(4);
    boxColumn->addWidget(
        followMadeText(plainLabel(texts.backgroundOpacity(), 14, QFont::DemiBold, tokens.colors.ink, box),
                       &AppLocalizations::backgroundOpacity));
    auto* line = new QHBoxLayout;
    line->setSpacing(10);
    line->addWidget(new GlyphIcon(Glyph::tune, 20, tokens.colors.inkMuted, box));
    slider_ = new QSlider(Qt::Horizontal, box);
    slider_->setObjectName(u"channel-backgrounds-opacity"_s);
    slider_->setRange(kMinPosition, kMaxPosition);
    slider_->setPageStep(1);
    // Set before the signals are connected, so placing the thumb does not itself start a save.
    slider_->setValue(positionOf(opacity_));
    slider_->setEnabled(!busy_);
    slider_->setToolTip(percentText(opacity_));
    line->addWidget(slider_, 1);
    percent_ = plainLabel(percentText(opacity_), 13, QFont::Medium, tokens.colors.ink, box);
    percent_->setObjectName(u"channel-backgrounds-opacity-value"_s);
    // Reserves the width of the longest value, so the slider beside it does not change length as
    // the number goes from two digits to three.
    percent_->setMinimumWidth(QFontMetrics(percent_->font()).horizontalAdvance(u"100%"_s) + 2);
    line->addWidget(percent_);
    boxColumn->addLayout(line);
    connect(slider_, &QSlider::valueChanged, this, [this](int position) {
        opacity_ = position / 20.0;
        percent_->setText(percentText(opacity_));
        slider_->setToolTip(percentText(opacity_));
        // While the thumb is held, the value is only shown, and the release handler below saves it
        // once. Changes without a held thumb, such as arrow keys, save here at once. This stays
        // the last step, because `apply()` can rebuild and replace the slider and label used
        // above.
        if (!slider_->isSliderDown()) {
            async::detach(apply(with(std::nullopt, std::nullopt, opacity_)), u"ChannelBackgroundsOpacity"_s);
        }
    });
    connect(slider_, &QSlider::sliderReleased, this, [this] {
        async::detach(apply(with(std::nullopt, std::nullopt, opacity_)), u"ChannelBackgroundsOpacity"_s);
    });
    column->addWidget(box);
}

QWidget* ChannelBackgroundsSection::strip(const ChannelBackgrounds& value, bool editable) {
    const ZtTokens tokens = zt(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    auto* scroll = new QScrollArea(body_);
    scroll->setObjectName(editable && value.images.size() >= 2 ? u"channel-backgrounds-strip"_s
                                                               : u"channel-backgrounds-photos"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setFixedHeight(kTileHeight + 14);
    auto* row = new QWidget(scroll);
    stripRow_ = row;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(kTileGap);
    // During a save or upload the strip stays visible, but its tiles get no event filter and no
    // remove button, and the add tile is disabled.
    const bool live = editable && !busy_;
    draggable_ = live && value.images.size() >= 2;
    const QPointer<ChannelBackgroundsSection> self(this);
    for (int i = 0; i < value.images.size(); ++i) {
        const QString& url = value.images[i];
        auto* tile = followMadeText(
            new PhotoTile(url, texts.channelBackgroundsPhoto(i + 1), i == value.selected, !editable, row),
            [a = i + 1](const AppLocalizations& t) { return t.channelBackgroundsPhoto(a); });
        tile->setObjectName(u"channel-background-"_s + url);
        tile->setProperty("slot", QString(u"channel-background-slot-"_s + url));
        // The event filter reads this to learn which photo was touched. It stays correct because
        // every change of the photos goes through `rebuild()`, which makes new tiles.
        tile->setProperty("index", i);
        if (i == value.selected) {
            new SelectionMark(tile);
        }
        if (live) {
            tile->setCursor(Qt::PointingHandCursor);
            tile->installEventFilter(this);
            // A child of the tile, so a click on it goes to the button and does not reach the
            // tile's filter as a tap.
            auto* remove = new QToolButton(tile);
            remove->setObjectName(u"channel-background-remove-"_s + url);
            remove->setFixedSize(22, 22);
            setThemedIcon(remove, Glyph::clear, &ThemeColors::onDanger, 14);
            followToolTip(remove, &AppLocalizations::channelBackgroundsRemove);
            setThemedStyleSheet(remove, [](const ZtTokens& t) {
                return u"QToolButton { border: none; border-radius: 11px; background: %1; }"_s.arg(
                    t.colors.danger.name(QColor::HexArgb));
            });
            // The button is 22 pixels wide and high, so an offset of 26 leaves 4 pixels to the
            // right and bottom edges.
            remove->move(kTileWidth - 26, kTileHeight - 26);
            connect(remove, &QToolButton::clicked, this, [self, i] {
                if (self) {
                    async::detach(self->remove(i), u"ChannelBackgroundsRemove"_s);
                }
            });
        }
        line->addWidget(tile);
        photos_.append(tile);
    }
    // At the limit the add tile disappears altogether; during a save it stays in place but
    // disabled.
    if (editable && value.images.size() < kMaxPhotos) {
        auto* addTile = new AddTile(live, row);
        addTile->onTap = [self] {
            if (self) {
                async::detach(self->add(), u"ChannelBackgroundsAdd"_s);
            }
        };
        line->addWidget(addTile);
        addTile_ = addTile;
    }
    line->addStretch(1);
    scroll->setWidget(row);
    scroll->setWidgetResizable(true);
    // The strip sits on the section's own surface.
    scroll->viewport()->setAutoFillBackground(false);
    // Has to follow `setWidget()`, which switches automatic background filling on for the widget
    // it is given.
    row->setAutoFillBackground(false);
    return scroll;
}

// Turns mouse events on the photo tiles into a tap, which shows the photo, or a horizontal drag,
// which moves it. Press records the start, move decides whether it is a drag, and release carries
// out the one or the other.
bool ChannelBackgroundsSection::eventFilter(QObject* watched, QEvent* event) {
    auto* tile = qobject_cast<QWidget*>(watched);
    if (!tile || !photos_.contains(tile)) {
        return QWidget::eventFilter(watched, event);
    }
    const int index = tile->property("index").toInt();
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                dragFrom_ = index;
                // Measured in the row's coordinates, because the tile itself moves during a drag
                // and positions relative to it would shift along.
                pressX_ = int(tile->mapTo(stripRow_, mouse->position()).x());
                dragging_ = false;
            }
            return false;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (dragFrom_ == index && draggable_ && (mouse->buttons() & Qt::LeftButton)) {
                const int x = int(tile->mapTo(stripRow_, mouse->position()).x());
                // Up to 6 pixels of movement still count as a tap, so a slightly unsteady press
                // shows the photo and does not move it.
                if (!dragging_ && std::abs(x - pressX_) > 6) {
                    dragging_ = true;
                    tile->raise();
                }
                if (dragging_) {
                    // The slot's own left edge plus the distance travelled: with the pointer 30
                    // pixels right of the press, photo index 2 is drawn 30 pixels right of its
                    // slot. The order of the list does not change until the release.
                    tile->move(index * (kTileWidth + kTileGap) + (x - pressX_), tile->y());
                }
                return true;
            }
            return false;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // A release whose press was not recorded on this same tile is passed on, as is that of
            // any other button.
            if (mouse->button() != Qt::LeftButton || dragFrom_ != index) {
                return false;
            }
            if (dragging_) {
                finishDrag(int(tile->mapTo(stripRow_, mouse->position()).x()));
            } else if (tile->rect().contains(mouse->position().toPoint())) {
                async::detach(showPhoto(index), u"ChannelBackgroundsShow"_s);
            }
            // Cleared after the branches above, since `finishDrag()` reads `dragFrom_` to know
            // which photo was moved.
            dragFrom_ = -1;
            dragging_ = false;
            return true;
        }
        default:
            return false;
    }
}

void ChannelBackgroundsSection::finishDrag(int dropX) {
    const int from = dragFrom_;
    const int count = int(current().images.size());
    // Whole-number division by the width of a tile plus its gap gives the slot under the pointer,
    // with each gap counted to the tile on its left. The clamp takes a drop beyond either end to
    // the nearest slot: with three photos, far right becomes 2.
    const int to = std::clamp(dropX / (kTileWidth + kTileGap), 0, count - 1);
    if (to == from) {
        // The order is unchanged, but the tile was moved by hand, outside the layout, and fresh
        // tiles are what puts it back.
        rebuild();  // back into its place
        return;
    }
    async::detach(reorder(from, to), u"ChannelBackgroundsReorder"_s);
}

// Acts out a full drag in code. With the slider marked as held, the new value is shown without
// saving; letting go then emits `sliderReleased`, which starts a single save.
void ChannelBackgroundsSection::moveSlider(double opacity) {
    if (!slider_) {
        return;
    }
    slider_->setSliderDown(true);
    slider_->setValue(positionOf(opacity));
    slider_->setSliderDown(false);
}

// Saves a complete value, or with an empty one makes the channel follow its main chat. Answers
// true once the server accepted it, and false if a save or upload is already running, the chat is
// no channel, or the save failed.
QCoro::Task<bool> ChannelBackgroundsSection::apply(std::optional<ChannelBackgrounds> value) {
    if (busy_ || !chat_.channel) {
        co_return false;
    }
    const QPointer<ChannelBackgroundsSection> self(this);
    busy_ = true;
    pending_ = true;
    // Set before the rebuild, so the new value is on screen while the server is still working on
    // it.
    pendingValue_ = value;
    rebuild();
    // Copies that live in the coroutine, because after the wait below the section and its members
    // may no longer exist.
    const Chat chat = chat_;
    const std::optional<ChannelBackgrounds> main = main_;
    bool saved = false;
    bool refused = false;
    QString failure;
    try {
        if (!services_.chatService) {
            // Thrown inside the `try`, so a missing service ends in the same reset and error
            // notice as a failed request.
            throw std::runtime_error("no chat service");
        }
        QCoro::Task<void> saving =
            services_.chatService->setChannelBackgrounds(chat.channel->parentId, chat.id, value);
        co_await std::move(saving);
        saved = true;
    } catch (const PictureNotAllowedException&) {
        refused = true;
    } catch (...) {
        failure = caughtFailureText();
    }
    // The section was destroyed during the wait. No member may be touched from here on, yet the
    // caller still learns whether the save went through.
    if (!self) {
        co_return saved;
    }
    Chat updated = self->chat_;
    if (saved) {
        // A channel that now follows takes over the main chat's values, so the stored chat matches
        // what is shown. If those are not known, its photo fields stay and just the ownership flag
        // changes.
        const std::optional<ChannelBackgrounds> effective = value ? value : main;
        Chat::Changes changes;
        if (effective) {
            changes.backgroundImages = effective->images;
            changes.selectedBackgroundIndex = effective->selected;
            changes.backgroundOpacity = effective->opacity;
        }
        changes.channel = chat.channel->withOwnBackgrounds(value.has_value());
        updated = chat.copyWith(changes);
    }
    self->busy_ = false;
    self->pending_ = false;
    self->pendingValue_.reset();
    if (saved) {
        self->chat_ = updated;
    }
    // Comes from the new chat after a success and the old one after a failure: a slider moved from
    // 0.50 to 0.80 goes back to 0.50 if the save fails.
    self->opacity_ = self->chat_.backgroundOpacity;
    self->rebuild();
    if (saved && self->onChanged_) {
        // Called through a copy because the listener may destroy the section, and the stored
        // function with it. That is also why `self` is tested again right after.
        const auto changed = self->onChanged_;
        changed(updated);
    }
    if (!self) {
        co_return saved;
    }
    // A refused picture gets its own explanation, and the coroutine does not finish until that has
    // been awaited. Other failures are logged and shown as a short notice.
    if (refused) {
        QCoro::Task<void> explaining = self->services_.pictureNotAllowed(self);
        co_await std::move(explaining);
    } else if (!saved) {
        qCWarning(lcChannelBackgrounds).noquote()
            << u"Saving a channel's background photos failed: "_s + failure;
        showTopErrorSnackBar(self, AppLocalizations::of(self).failedToUpdateBackground());
    }
    co_return saved;
}

QCoro::Task<> ChannelBackgroundsSection::add() {
    const QPointer<ChannelBackgroundsSection> self(this);
    // Counts the free places before the picker opens, so the user cannot be asked for photos when
    // the limit is already reached.
    const int places = kMaxPhotos - int(current().images.size());
    if (places <= 0) {
        showTopErrorSnackBar(this, AppLocalizations::of(this).maximum4BackgroundsAllowed());
        co_return;
    }
    if (busy_) {
        co_return;
    }
    QList<PickedFile> picked;
    try {
        QCoro::Task<QList<PickedFile>> picking = pickAndCrop(places);
        picked = co_await std::move(picking);
    } catch (...) {
        const std::exception& e = caughtException();
        qCWarning(lcChannelBackgrounds).noquote()
            << u"Picking channel background photos failed: "_s + QString::fromUtf8(e.what());
        if (self) {
            showTopErrorSnackBar(self, AppLocalizations::of(self).failedToPickImages());
        }
        co_return;
    }
    // Picking and cropping can take long, and `busy_` is not set meanwhile. Another save may have
    // started by now, in which case the picked photos are dropped; an empty pick ends quietly.
    if (!self || picked.isEmpty() || self->busy_) {
        co_return;
    }
    const int before = int(self->current().images.size());
    // Counted again because the photos may have changed during the pick: if two places were free
    // and one has been filled since, only the first picked file is uploaded.
    const int room = kMaxPhotos - before;
    if (room <= 0) {
        co_return;
    }
    // Blocks other edits during the upload. `pending_` stays false, so the strip goes on showing
    // the stored photos.
    self->busy_ = true;
    self->rebuild();
    QStringList urls;
    try {
        if (!self->services_.chatService) {
            throw std::runtime_error("no chat service");
        }
        QCoro::Task<QStringList> uploading =
            self->services_.chatService->uploadChatBackgrounds(self->chat_.id, picked.mid(0, room));
        urls = co_await std::move(uploading);
    } catch (...) {
        qCWarning(lcChannelBackgrounds).noquote()
            << u"Uploading channel background photos failed: "_s + caughtFailureText();
        if (self) {
            self->busy_ = false;
            self->rebuild();
            showTopErrorSnackBar(self, AppLocalizations::of(self).failedToUploadBackgrounds());
        }
        co_return;
    }
    if (!self) {
        co_return;
    }
    // Must be cleared before the call to `apply()` below, which returns false at once while
    // `busy_` is set.
    self->busy_ = false;
    self->rebuild();
    if (urls.isEmpty()) {
        co_return;
    }
    const ChannelBackgrounds now = self->current();
    // The new photos go to the end and the first of them is selected: with two photos there
    // before, the selection becomes index 2.
    QCoro::Task<bool> saving = self->apply(self->with(now.images + urls, before, std::nullopt));
    co_await std::move(saving);
}

// Lets the user choose up to `places` photos and crops them one after another, keeping their
// order. An exception from picking or from any crop leaves through here to `add()`, and the photos
// already cropped are lost with it.
QCoro::Task<QList<PickedFile>> ChannelBackgroundsSection::pickAndCrop(int places) {
    const QPointer<ChannelBackgroundsSection> self(this);
    GalleryPicker& picker = GalleryPicker::orDesktop(services_.picker);
    const GalleryPick pick{places, 1080, 1920, 85};
    QCoro::Task<QList<PickedFile>> picking =
        AppLock::trip([&picker, self, pick] { return picker.pickImages(self.data(), pick); });
    const QList<PickedFile> picked = co_await std::move(picking);
    QList<PickedFile> kept;
    // A section that has gone and a cancelled pick both give an empty list, which `add()` takes as
    // nothing to do.
    if (!self || picked.isEmpty()) {
        co_return kept;
    }
    // Cuts the list to the free places, in case the picker returned more than it was asked for.
    for (const PickedFile& file : picked.mid(0, places)) {
        QCoro::Task<PickedFile> cropping = cropIfSupported(file);
        kept.append(co_await std::move(cropping));
    }
    co_return kept;
}

QCoro::Task<> ChannelBackgroundsSection::remove(int index) {
    const ChannelBackgrounds now = current();
    if (index < 0 || index >= now.images.size()) {
        co_return;
    }
    QStringList images = now.images;
    images.removeAt(index);
    // Keeps the same photo selected when an earlier one goes: with A, B, C and C at index 2
    // selected, removing A makes it index 1. Removing the selected photo keeps the index, which
    // then points to the photo after it, if there is one.
    const int selected = index < now.selected ? now.selected - 1 : now.selected;
    QCoro::Task<bool> saving = apply(with(images, selected, std::nullopt));
    co_await std::move(saving);
}

QCoro::Task<> ChannelBackgroundsSection::showPhoto(int index) {
    // Tapping the photo already shown would save an identical value, so it ends here.
    if (index == current().selected) {
        co_return;
    }
    QCoro::Task<bool> saving = apply(with(std::nullopt, index, std::nullopt));
    co_await std::move(saving);
}

QCoro::Task<> ChannelBackgroundsSection::reorder(int from, int to) {
    const ChannelBackgrounds now = current();
    if (from == to || from < 0 || from >= now.images.size()) {
        co_return;
    }
    QStringList images = now.images;
    // Remembers the selected photo by its address before the list changes, since its index may
    // shift with the move.
    const std::optional<QString> shown =
        images.isEmpty() ? std::nullopt : std::optional<QString>(images.value(now.selected));
    const QString moved = images.takeAt(from);
    // The upper bound is the size after the removal, so a photo can also be put at the very end.
    // Moving A in A, B, C from 0 to 2 leaves B, C and then gives B, C, A; if A was selected, the
    // selection follows it to index 2.
    images.insert(std::clamp(to, 0, int(images.size())), moved);
    const int selected = shown ? int(images.indexOf(*shown)) : 0;
    QCoro::Task<bool> saving = apply(with(images, selected, std::nullopt));
    co_await std::move(saving);
}

QCoro::Task<> ChannelBackgroundsSection::followMain(bool on) {
    // Switching on sends an empty value. Switching off saves the channel's current photos,
    // selection and opacity unchanged as its own, so editing starts from those.
    QCoro::Task<bool> saving =
        on ? apply(std::nullopt) : apply(with(std::nullopt, std::nullopt, std::nullopt));
    co_await std::move(saving);
}

}  // namespace zt
