/*
 * Shows a character's earlier avatars as a grid of square tiles and answers with what the user
 * settles on: an earlier picture, none, or a new one that is uploaded first. The bloc loads the
 * history, and its state together with `uploading_`, `imageSlots_` and `deleting_` feeds
 * rebuildGrid(), which picks the page and makes the tiles anew. The screen's own coroutines hold a
 * guarded pointer to it, since the user can leave while they wait. A choice leaves through close()
 * as the page's result, which openCharacterAvatarPicker() hands to its caller.
 */
#include "features/character/presentation/screens/character_avatar_picker_screen.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "core/app_lock/app_lock.h"
#include "core/images/instant_image.h"
#include "core/images/picked_images.h"
#include "core/images/picture_picker.h"
#include "core/layout/content_box.h"
#include "core/layout/window_class.h"
#include "core/navigation/navigator.h"
#include "core/navigation/navigator_utils.h"
#include "core/navigation/overlays.h"
#include "core/purchases/slot_gate.h"
#include "core/purchases/slot_purchase_sheet.h"
#include "core/theme/color_utils.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/animated_picture.h"
#include "core/utils/file_utils.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "features/character/data/services/character_repository.h"
#include "features/character/presentation/widgets/character_avatar.h"
#include "features/character/presentation/widgets/local_picture.h"
#include "features/chat_list/presentation/list_page_bar.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr double kContentWidth = 720;
constexpr int kTileMax = 140;

// Gives the what() of a caught exception, read as UTF-8, or an empty text for a thrown object that
// is no std::exception. `failure` must hold an exception, as rethrowing a null one is undefined
// behaviour.
QString failureTextOf(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return {};
    }
}

// What a tile draws over its picture (the picture is a child view, which would cover the tile's own
// painting).
class TileMarks : public QWidget {
public:
    TileMarks(std::function<void(QPainter&)> paint, QWidget* parent)
        : QWidget(parent), paint_(std::move(paint)) {
        // The overlay lies over the whole picture, so without this it would take the clicks meant
        // for the tile and its delete button.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paint_(p);
    }

private:
    std::function<void(QPainter&)> paint_;
};

// One square tile: the add tile, the no-picture tile or a history entry.
class AvatarTile : public QWidget {
public:
    enum class Kind { add, none, history };

    AvatarTile(Kind kind, QString name, std::optional<QString> url, bool selected, bool deleting,
               std::function<void()> onTap, std::function<void()> onDelete, QWidget* parent)
        : QWidget(parent),
          kind_(kind),
          name_(std::move(name)),
          selected_(selected),
          deleting_(deleting),
          onTap_(std::move(onTap)) {
        setCursor(deleting ? Qt::ArrowCursor : Qt::PointingHandCursor);
        setProperty("selected", selected);
        if (kind == Kind::history) {
            picture_ = new CharacterAvatar(this);
            picture_->setAttribute(Qt::WA_TransparentForMouseEvents);
            inputs_.name = name_;
            inputs_.imageUrl = url;
            inputs_.radius = 60;  // made half the tile's side once it is laid out
            inputs_.cornerRadius = zt(parent).borderRadius(12);
            picture_->setAvatar(inputs_);
            marks_ = new TileMarks([this](QPainter& p) { paintMarks(p); }, this);
            if (deleting) {
                spinner_ = new ProgressSpinner(24, 2.5, std::nullopt, this);
                spinner_->setObjectName(u"avatar-deleting"_s);
            } else if (onDelete) {
                auto* remove = new QToolButton(this);
                remove->setObjectName(u"avatar-delete"_s);
                remove->setAutoRaise(true);
                remove->setIcon(glyphIcon(Glyph::deleteOutline, Qt::white, 16));
                remove->setStyleSheet(
                    u"QToolButton { background: rgba(0,0,0,0.45); border-radius: 14px; }"_s);
                remove->setFixedSize(28, 28);
                remove->move(6, 6);
                connect(remove, &QToolButton::clicked, this, std::move(onDelete));
            }
        }
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }
    QSize sizeHint() const override { return {120, 120}; }

protected:
    // Fits the child views to the largest square at the top left corner. The avatar is set again
    // only when its radius is off by more than half a pixel: at 120 px the starting 60 stands, at
    // 140 px it becomes 70. From bottom to top the order is picture, delete button, marks,
    // spinner; the marks let clicks through, so the button under them still works.
    void resizeEvent(QResizeEvent*) override {
        const int side = std::min(width(), height());
        if (picture_) {
            if (std::abs(inputs_.radius - side / 2.0) > 0.5) {
                inputs_.radius = side / 2.0;
                picture_->setAvatar(inputs_);
            }
            picture_->setGeometry(0, 0, side, side);
            picture_->lower();
            marks_->setGeometry(0, 0, side, side);
            marks_->raise();
        }
        if (spinner_) {
            spinner_->move((side - spinner_->width()) / 2, (side - spinner_->height()) / 2);
            spinner_->raise();
        }
    }

    void paintEvent(QPaintEvent*) override {
        const ZtTokens tokens = zt(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int side = std::min(width(), height());
        const QRectF box(0.5, 0.5, side - 1, side - 1);
        const double radius = tokens.borderRadius(12);
        QPainterPath shape;
        shape.addRoundedRect(box, radius, radius);
        if (kind_ == Kind::add) {
            p.setPen(QPen(tokens.colors.line, 1.5, Qt::DashLine));
            p.setBrush(tokens.colors.surfaceMuted);
            p.drawPath(shape);
            paintGlyph(p, Glyph::addPhoto, QRectF(box.center() - QPointF(16, 16), QSizeF(32, 32)),
                       tokens.colors.primary);
        } else if (kind_ == Kind::none) {
            // The clip gives the strip the tile's rounded corners. restore() has to undo it before
            // paintMarks() draws with the same painter, or the outer half of the 3 px ring would
            // be cut off.
            p.save();
            p.setClipPath(shape);
            _Initial::paint(p, box, name_, side / 2.0, radius, tokens);
            const QRectF strip(box.left(), box.bottom() - 26, box.width(), 26);
            p.fillRect(strip, QColor(0, 0, 0, 110));
            p.setPen(Qt::white);
            QFont f = p.font();
            f.setPixelSize(12);
            f.setWeight(QFont::DemiBold);
            p.setFont(f);
            p.drawText(strip, Qt::AlignCenter, AppLocalizations::of(this).noImage());
            p.restore();
        }
        if (!marks_) {
            paintMarks(p);
        }
    }

    // The deleting shade, the selection ring and its check.
    void paintMarks(QPainter& p) {
        // Runs with a painter on either the tile or the overlay. Both start at the tile's top left
        // corner, so coordinates taken from the tile's size fit both.
        const ZtTokens tokens = zt(this);
        const int side = std::min(width(), height());
        const QRectF box(0.5, 0.5, side - 1, side - 1);
        const double radius = tokens.borderRadius(12);
        QPainterPath shape;
        shape.addRoundedRect(box, radius, radius);
        if (deleting_) {
            p.fillPath(shape, QColor(0, 0, 0, 90));
        }
        if (selected_) {
            p.setPen(QPen(tokens.colors.primary, 3));
            p.setBrush(Qt::NoBrush);
            p.drawPath(shape);
            const QRectF badge(box.right() - 26, box.top() + 6, 20, 20);
            p.setPen(Qt::NoPen);
            p.setBrush(tokens.colors.primary);
            p.drawEllipse(badge);
            paintGlyph(p, Glyph::check, badge.adjusted(3, 3, -3, -3), tokens.colors.onPrimary);
        }
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        // A tap counts only when the button is let go inside the tile, so dragging off cancels it.
        // The call goes through a local copy, which keeps the function alive even if the tap leads
        // to this tile being destroyed.
        if (event->button() == Qt::LeftButton && !deleting_ && onTap_ &&
            rect().contains(event->position().toPoint())) {
            const auto tap = onTap_;
            tap();
        }
    }

private:
    Kind kind_;
    QString name_;
    bool selected_;
    bool deleting_;
    std::function<void()> onTap_;
    CharacterAvatar* picture_ = nullptr;
    CharacterAvatar::Inputs inputs_;
    TileMarks* marks_ = nullptr;
    ProgressSpinner* spinner_ = nullptr;
};

}  // namespace

AvatarHistoryBloc::AvatarHistoryBloc(CharacterRepository& repository, QObject* parent)
    : Bloc(AvatarHistoryInitial{}, parent), repository_(repository) {
    // A load emits Loading and then Loaded or Error; the catch makes a failed request end as a
    // state rather than as an exception. As loads run concurrently, a refresh doesn't wait for an
    // earlier one, and the state that remains is that of the load that finished last.
    on<LoadAvatarHistory>(
        [this](const LoadAvatarHistory& event, Emitter& emit) -> QCoro::Task<> {
            emit(AvatarHistoryLoading{});
            try {
                QCoro::Task<QList<MediaObject>> listing = repository_.listAvatarHistory(event.characterId);
                const QList<MediaObject> avatars = co_await std::move(listing);
                emit(AvatarHistoryLoaded{avatars});
            } catch (...) {
                emit(AvatarHistoryError{failureTextOf(std::current_exception())});
            }
        },
        bloc::EventTransformer::concurrent);
}

CharacterAvatarPickerScreen::CharacterAvatarPickerScreen(AvatarPickerServices services, QString characterId,
                                                         QString currentImageId, QString characterName,
                                                         QWidget* from, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      characterId_(std::move(characterId)),
      currentImageId_(std::move(currentImageId)),
      characterName_(std::move(characterName)) {
    setObjectName(u"character-avatar-picker"_s);
    // A service the caller has set is kept; an empty one gets its default here, before anything
    // can call it. The slot defaults capture the repository pointer, the id and the name by value
    // and not the screen, so they don't depend on its lifetime, but the repository has to outlive
    // them.
    if (!services_.upload) {
        services_.upload = [](QString url, PickedFile file, QString type) {
            return FileUtils::uploadToUrl(std::move(url), std::move(file), std::move(type));
        };
    }
    CharacterRepository* repository = services_.repository;
    const QString id = characterId_;
    const QString name = characterName_;
    SlotQuery load = [repository, id] { return repository->getImageSlots(id); };
    SlotPurchase buy = [repository, id](int cost, int packs) {
        return repository->purchaseImageSlot(id, cost, packs);
    };
    if (!services_.ensureSlot) {
        services_.ensureSlot = [name, load, buy](QWidget* context) {
            return ensureFreeSlot(context, imageSlotCopy(name), load, buy);
        };
    }
    if (!services_.offerSlots) {
        services_.offerSlots = [name, load, buy](QWidget* context, SlotInfo info) {
            return offerSlotPurchase(context, imageSlotCopy(name), std::move(info), load, buy,
                                     SlotSheetServices::fromLocator());
        };
    }
    // The order matters: build() ends in rebuildGrid(), which reads the bloc's state, so the bloc
    // must exist first, and the listener is attached before the first load is added so that it
    // hears of that load. Slots and history are loaded side by side, and either may finish first.
    bloc_ = std::make_unique<AvatarHistoryBloc>(*services_.repository);
    build(from);
    bloc_->listen(this, [this](const AvatarHistoryState& state) { show(state); });
    async::detach(loadImageSlots(), u"AvatarPickerSlots"_s);
    bloc_->add(LoadAvatarHistory{characterId_});
}

CharacterAvatarPickerScreen::~CharacterAvatarPickerScreen() = default;

const AppLocalizations& CharacterAvatarPickerScreen::texts() const {
    return AppLocalizations::of(from_ ? static_cast<const QObject*>(from_.data()) : this);
}

void CharacterAvatarPickerScreen::build(QWidget* from) {
    from_ = from;
    // openCharacterAvatarPicker() makes the screen without a parent, so theme and texts are looked
    // up from the opener, then from a parent, and from the screen itself only when there is
    // neither.
    const QWidget* context = from ? from : parentWidget();
    const AppLocalizations& texts = AppLocalizations::of(context ? context : this);
    const ZtTokens tokens = zt(context ? context : this);
    setAutoFillBackground(true);
    paintRole(this, QPalette::Window, &ThemeColors::bg);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // This cast and the one on the layout below are unchecked: they rely on listPageBar()
    // returning a ContentAppBar whose app bar is laid out by a QHBoxLayout. A change there has to
    // be matched here.
    auto* bar = static_cast<ContentAppBar*>(
        listPageBar(this, texts.selectAvatar(), u"avatar-picker"_s, kContentWidth, context));
    auto* refreshButton = new QToolButton(bar->appBar());
    refreshButton->setObjectName(u"avatar-picker-refresh"_s);
    refreshButton->setAutoRaise(true);
    setThemedIcon(refreshButton, Glyph::refresh, &ThemeColors::ink, 22);
    followToolTip(refreshButton, &AppLocalizations::refresh);
    connect(refreshButton, &QToolButton::clicked, this, [this] { refresh(); });
    static_cast<QHBoxLayout*>(bar->appBar()->layout())->addWidget(refreshButton);
    column->addWidget(bar);

    pages_ = new QStackedWidget(this);
    initial_ = new QWidget(pages_);
    pages_->addWidget(initial_);
    loading_ = new QWidget(pages_);
    auto* loadingColumn = new QVBoxLayout(loading_);
    loadingColumn->addWidget(new ProgressSpinner(32, 3, std::nullopt, loading_), 0, Qt::AlignCenter);
    pages_->addWidget(loading_);
    error_ = new QLabel(pages_);
    error_->setObjectName(u"avatar-picker-error"_s);
    error_->setTextFormat(Qt::PlainText);
    error_->setAlignment(Qt::AlignCenter);
    error_->setWordWrap(true);
    pages_->addWidget(error_);
    grid_ = new QWidget(pages_);
    auto* gridColumn = new QVBoxLayout(grid_);
    gridColumn->setContentsMargins(16, 12, 16, 16);
    gridColumn->setSpacing(12);
    captionRow_ = new QWidget(grid_);
    captionRow_->setObjectName(u"avatar-slots-caption"_s);
    auto* captionLine = new QHBoxLayout(captionRow_);
    captionLine->setContentsMargins(0, 0, 0, 0);
    caption_ = new QLabel(captionRow_);
    caption_->setTextFormat(Qt::PlainText);
    captionLine->addWidget(caption_, 1);
    auto* add = new QPushButton(glyphIcon(Glyph::add, tokens.colors.primary, 16), texts.slotsAddButton(),
                                captionRow_);
    setThemedIcon(add, Glyph::add, &ThemeColors::primary, 16);
    add->setObjectName(u"avatar-slots-add"_s);
    add->setProperty("flat", true);
    connect(add, &QPushButton::clicked, this,
            [this] { async::detach(offerImageSlot(int(entries_.size())), u"AvatarPickerSlots"_s); });
    captionLine->addWidget(add);
    captionAdd_ = add;
    gridColumn->addWidget(captionRow_);
    tilesBox_ = new QWidget(grid_);
    tilesGrid_ = new QGridLayout(tilesBox_);
    tilesGrid_->setContentsMargins(0, 0, 0, 0);
    tilesGrid_->setSpacing(10);
    gridColumn->addWidget(tilesBox_);
    gridColumn->addStretch(1);
    pages_->addWidget(grid_);
    uploadingPage_ = new QWidget(pages_);
    uploadingPage_->setObjectName(u"avatar-uploading"_s);
    auto* upColumn = new QVBoxLayout(uploadingPage_);
    upColumn->addStretch(1);
    upColumn->addWidget(new ProgressSpinner(32, 3, std::nullopt, uploadingPage_), 0, Qt::AlignCenter);
    auto* upText = new QLabel(uploadingPage_);
    followText(upText, &AppLocalizations::uploadingAvatar);
    upText->setAlignment(Qt::AlignCenter);
    upColumn->addWidget(upText);
    upColumn->addStretch(1);
    pages_->addWidget(uploadingPage_);
    column->addWidget(new ContentBox(kContentWidth, pages_, this), 1);
    rebuildGrid();
}

QString CharacterAvatarPickerScreen::shownPage() const {
    QWidget* page = pages_->currentWidget();
    if (page == uploadingPage_) {
        return u"uploading"_s;
    }
    if (page == loading_) {
        return u"loading"_s;
    }
    if (page == error_) {
        return u"error"_s;
    }
    return page == grid_ ? u"grid"_s : u"initial"_s;
}

void CharacterAvatarPickerScreen::show(const AvatarHistoryState& state) {
    // `entries_` changes only with a finished load, so the last good list is kept through a reload
    // or an error. rebuildGrid() reads the state from the bloc, not from `state`, and so expects
    // it to be set there before listeners are called.
    if (const auto* loaded = std::get_if<AvatarHistoryLoaded>(&state)) {
        entries_ = loaded->avatars;
    }
    rebuildGrid();
}

void CharacterAvatarPickerScreen::rebuildGrid() {
    const ZtTokens tokens = zt(from_ ? from_.data() : this);
    const AvatarHistoryState& state = bloc_->state();
    // The upload goes first: a slot count or a history load that finishes meanwhile also ends up
    // here and must not take the progress page away. The early returns leave the old tiles in the
    // hidden grid until it is next built.
    if (uploading_) {
        pages_->setCurrentWidget(uploadingPage_);
        return;
    }
    if (std::holds_alternative<AvatarHistoryLoading>(state)) {
        pages_->setCurrentWidget(loading_);
        return;
    }
    if (const auto* failed = std::get_if<AvatarHistoryError>(&state)) {
        followText(error_, [a = failed->message](const AppLocalizations& t) {
            return t.errorLoadingAvatarsWithMessage(a);
        });
        pages_->setCurrentWidget(error_);
        return;
    }
    if (std::holds_alternative<AvatarHistoryInitial>(state)) {
        pages_->setCurrentWidget(initial_);
        return;
    }
    pages_->setCurrentWidget(grid_);
    // The caption counts what the history holds.
    captionRow_->setVisible(imageSlots_.has_value());
    if (imageSlots_) {
        // The loaded limit stays, but the used count gives way to the number of entries. With a
        // limit of 5 and 5 entries the caption shows 5 of 5, turns to the danger colour and gets
        // the add button, unless isAtMax() holds; with 4 entries it stays muted and has no button.
        const SlotInfo shown = imageSlots_->copyWith(int(entries_.size()));
        captionFull_ = shown.used >= shown.limit;
        followText(caption_, [a1 = shown.used, a2 = shown.limit](const AppLocalizations& t) {
            return t.slotsImagesUsed(a1, a2);
        });
        followRole(caption_, QPalette::WindowText,
                   captionFull_ ? tokens.colors.danger : tokens.colors.inkMuted);
        captionAdd_->setVisible(captionFull_ && !shown.isAtMax());
    }
    // takeAt() hands over the layout item but leaves the widget to its parent, so both are
    // disposed of here. A tile may have started the call that led here, hence deleteLater();
    // hiding it at once keeps it from showing beside the new tiles until then.
    while (QLayoutItem* item = tilesGrid_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // The 32 are the grid's side margins of 16 each; a width of 0 counts as the full content
    // width. In a wide layout the division rounds up, so that a column doesn't get wider than a
    // tile may be: 720 leaves 688, and (688 + 139) / 140 gives 5 columns of at most 138 px.
    // Otherwise there are 3.
    const int available = int(std::min<double>(width() > 0 ? width() : kContentWidth, kContentWidth)) - 32;
    const int columns = isWideLayout(this) ? std::max(3, (available + kTileMax - 1) / kTileMax) : 3;
    QList<QWidget*> tiles;
    auto* addTile = new AvatarTile(
        AvatarTile::Kind::add, characterName_, std::nullopt, false, false,
        [this] { async::detach(pickAndCrop(), u"AvatarPickerUpload"_s); }, {}, tilesBox_);
    addTile->setObjectName(u"avatar-add"_s);
    tiles.append(addTile);
    auto* none = new AvatarTile(
        AvatarTile::Kind::none, characterName_, std::nullopt, currentImageId_.isEmpty(), false,
        [this] { chooseNone(); }, {}, tilesBox_);
    none->setObjectName(u"avatar-none"_s);
    tiles.append(none);
    // The callbacks copy the id and the entry, as the tiles outlive this loop and the next load
    // replaces `entries_`. An entry in `deleting_` keeps its place in the grid, but shaded and
    // deaf to taps.
    for (const MediaObject& entry : std::as_const(entries_)) {
        const QString imageId = entry.imageId;
        const bool deleting = deleting_.contains(imageId);
        auto* tile = new AvatarTile(
            AvatarTile::Kind::history, characterName_, entry.cdnUrl, imageId == currentImageId_, deleting,
            [this, imageId] { chooseImage(imageId); },
            [this, entry] { async::detach(confirmAndDelete(entry), u"AvatarPickerDelete"_s); }, tilesBox_);
        tile->setObjectName(u"avatar-"_s + imageId);
        tiles.append(tile);
    }
    for (int i = 0; i < tiles.size(); ++i) {
        tiles.at(i)->setMinimumSize(72, 72);
        tiles.at(i)->setMaximumSize(kTileMax, kTileMax);
        tilesGrid_->addWidget(tiles.at(i), i / columns, i % columns);
        tiles.at(i)->show();
    }
    for (int c = 0; c < columns; ++c) {
        tilesGrid_->setColumnStretch(c, 1);
    }
}

// Lists the tiles in the order they were added: the add tile, the no-picture tile, then the
// history. Tiles replaced by a rebuild have left the layout and so are not listed, even while they
// wait to be deleted.
QList<QWidget*> CharacterAvatarPickerScreen::tiles() const {
    QList<QWidget*> out;
    for (int i = 0; i < tilesGrid_->count(); ++i) {
        if (QWidget* w = tilesGrid_->itemAt(i)->widget()) {
            out.append(w);
        }
    }
    return out;
}

void CharacterAvatarPickerScreen::refresh() {
    bloc_->add(LoadAvatarHistory{characterId_});
}

QCoro::Task<> CharacterAvatarPickerScreen::loadImageSlots() {
    const QPointer<CharacterAvatarPickerScreen> self(this);
    CharacterRepository* repository = services_.repository;
    try {
        QCoro::Task<SlotInfo> loading = repository->getImageSlots(characterId_);
        const SlotInfo slots = co_await std::move(loading);
        if (self) {
            imageSlots_ = slots;
            rebuildGrid();
        }
    } catch (...) {
        // The caption stays as it was.
    }
}

QCoro::Task<> CharacterAvatarPickerScreen::offerImageSlot(int entries) {
    if (!imageSlots_) {
        co_return;
    }
    const QPointer<CharacterAvatarPickerScreen> self(this);
    // `entries` replaces the used count, as in the caption. A purchase is then applied to this
    // same `info`, the one the user was offered, so the caption changes without another request.
    const SlotInfo info = imageSlots_->copyWith(entries);
    QCoro::Task<std::optional<SlotPurchaseResult>> offering = services_.offerSlots(this, info);
    const std::optional<SlotPurchaseResult> bought = co_await std::move(offering);
    if (bought && self) {
        imageSlots_ = info.afterPurchase(*bought);
        rebuildGrid();
    }
}

void CharacterAvatarPickerScreen::close(AvatarChoice choice) {
    // The result travels as a shared pointer to the choice inside a QVariant;
    // openCharacterAvatarPicker() asks for exactly this type, so the two must change together.
    // Without a navigator the call does nothing.
    if (Navigator* navigator = Navigator::of(this)) {
        navigator->pop(QVariant::fromValue(std::make_shared<AvatarChoice>(std::move(choice))));
    }
}

void CharacterAvatarPickerScreen::chooseNone() {
    // No file and an empty id mean that the character is to have no picture. That is a choice like
    // the others, whereas leaving the page without choosing gives the caller no AvatarChoice at
    // all.
    close(AvatarChoice{std::nullopt, QString()});
}

void CharacterAvatarPickerScreen::chooseImage(const QString& imageId) {
    if (deleting_.contains(imageId)) {
        return;
    }
    close(AvatarChoice{std::nullopt, imageId});
}

QCoro::Task<> CharacterAvatarPickerScreen::pickAndCrop() {
    const QPointer<CharacterAvatarPickerScreen> self(this);
    // The steps are slot gate, picker, upload. A refused gate or a cancelled pick ends the flow
    // silently, while an exception from the picking or the upload becomes one message. The gate
    // comes first so that no picture is chosen when there is no slot for it.
    QCoro::Task<bool> gate = services_.ensureSlot(this);
    const bool go = co_await std::move(gate);
    if (!go || !self) {
        co_return;
    }
    // The gate may have sold a slot, so the limit for the caption is read again; the picker
    // doesn't wait for it.
    async::detach(loadImageSlots(), u"AvatarPickerSlots"_s);
    std::exception_ptr failure;
    try {
        QCoro::Task<std::optional<ReadyPicture>> picking =
            pickReadyPicture(this, services_.pickImage, u"image/jpeg"_s);
        const std::optional<ReadyPicture> ready = co_await std::move(picking);
        if (!ready || !self) {
            co_return;
        }
        QCoro::Task<> sending = upload(ready->file, ready->mimeType);
        co_await std::move(sending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self) {
        showTopErrorSnackBar(self, self->texts().errorUploadingAvatar() + u": "_s + failureTextOf(failure));
    }
}

// Asks for an upload address, sends the file there and closes the page with the id that came with
// the address. The parameters are taken by value because a coroutine can outlive its caller's
// arguments.
QCoro::Task<> CharacterAvatarPickerScreen::upload(PickedFile file, QString contentType) {
    const QPointer<CharacterAvatarPickerScreen> self(this);
    uploading_ = true;
    rebuildGrid();
    try {
        QCoro::Task<UploadUrlResponse> asking =
            services_.repository->getAvatarUploadUrl(characterId_, contentType);
        const UploadUrlResponse address = co_await std::move(asking);
        QCoro::Task<void> putting = services_.upload(address.uploadUrl, file, contentType);
        co_await std::move(putting);
        if (!self) {
            co_return;
        }
        uploading_ = false;
        // The only choice that carries a file: the picture just sent, next to its new id.
        close(AvatarChoice{file, address.imageId});
    } catch (...) {
        // Brings the grid back, then the exception is passed on, since pickAndCrop() is the one
        // that shows the message.
        if (self) {
            uploading_ = false;
            rebuildGrid();
        }
        throw;
    }
}

QCoro::Task<> CharacterAvatarPickerScreen::confirmAndDelete(MediaObject entry) {
    const QPointer<CharacterAvatarPickerScreen> self(this);
    const async::SharedResult<QVariant> asked = showAppDialog(
        this,
        [this] {
            const AppLocalizations& l10n = AppLocalizations::of(this);
            const ZtTokens tokens = zt(this);
            auto* dialog = new AppAlertDialog;
            dialog->setObjectName(u"delete-avatar-image"_s);
            followTitle(dialog, &AppLocalizations::deleteImage);
            dialog->setContent(followMadeText(dialogText(l10n.deleteImageConfirmation(), dialog),
                                              &AppLocalizations::deleteImageConfirmation));
            followMadeText(dialog->addAction(l10n.cancel(), AppAlertDialog::Action::text,
                                             [dialog] { closeRoute(dialog, false); }),
                           &AppLocalizations::cancel);
            QPushButton* yes = followMadeText(dialog->addAction(l10n.delete_(), AppAlertDialog::Action::text,
                                                                [dialog] { closeRoute(dialog, true); }),
                                              &AppLocalizations::delete_);
            yes->setObjectName(u"delete-avatar-image-confirm"_s);
            setThemedStyleSheet(yes, [](const ZtTokens& t) {
                return u"QPushButton { color: %1; }"_s.arg(t.colors.danger.name());
            });
            return dialog;
        },
        true, u"delete_avatar_image"_s);
    const QVariant answer = co_await asked;
    // An invalid answer, one given through neither button, counts as a no.
    if (!self || !answer.isValid() || !answer.toBool()) {
        co_return;
    }
    // `deleting_` holds ids, so several deletions can run at once, each with its own shaded tile.
    // The id has to be in the set before the rebuild that reads it.
    deleting_.insert(entry.imageId);
    rebuildGrid();
    std::exception_ptr failure;
    try {
        QCoro::Task<void> deleting = services_.repository->deleteAvatarImage(characterId_, entry.imageId);
        co_await std::move(deleting);
    } catch (...) {
        failure = std::current_exception();
    }
    // Leaving the screen doesn't take the deletion back; only the message and the reload fall
    // away.
    if (!self) {
        co_return;
    }
    const AppLocalizations& texts = this->texts();
    if (failure) {
        showTopErrorSnackBar(this, texts.errorDeletingImage() + u": "_s + failureTextOf(failure));
    } else {
        showTopInfoSnackBar(this, texts.imageDeleted());
        bloc_->add(LoadAvatarHistory{characterId_});
    }
    // Done on both outcomes: after a failure the entry is still in the list and has to be open to
    // taps and to another deletion.
    deleting_.remove(entry.imageId);
    rebuildGrid();
}

QCoro::Task<std::optional<AvatarChoice>> openCharacterAvatarPicker(QWidget* context,
                                                                   AvatarPickerServices services,
                                                                   QString characterId,
                                                                   QString currentImageId,
                                                                   QString characterName) {
    // The page is made in a callback, and the opener may be gone by then; the guarded pointer then
    // gives null, which build() accepts.
    const QPointer<QWidget> from(context);
    const async::SharedResult<QVariant> shown =
        NavigatorUtils::pushPage(context, u"CharacterAvatarPickerScreen"_s,
                                 [services, characterId, currentImageId, characterName, from] {
                                     return new CharacterAvatarPickerScreen(
                                         services, characterId, currentImageId, characterName, from.data());
                                 });
    const QVariant answer = co_await shown;
    const auto choice = answer.value<std::shared_ptr<AvatarChoice>>();
    // A page left without a choice yields a QVariant that converts to a null pointer, and the
    // caller gets nullopt. It must be told apart from the choice of no picture, which arrives as
    // an AvatarChoice with an empty id.
    if (!choice) {
        co_return std::nullopt;
    }
    co_return *choice;
}

}  // namespace zt
