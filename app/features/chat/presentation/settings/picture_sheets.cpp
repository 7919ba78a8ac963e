/*
 * Builds two bottom sheets, one for a chat's background pictures and one for its thumbnail, and
 * saves what the user changes there. Both share a base that owns the title row, the busy flag and
 * the save path. State lives in a few fields, and a change to them is shown by calling rebuild(),
 * which discards the buttons and pictures and makes them anew. Saves run as coroutines that set
 * busy, wait, and check through a QPointer that the sheet is still there before touching it. The
 * sheet's answer travels through closeRoute to the show functions at the end.
 */
#include "features/chat/presentation/settings/picture_sheets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/app_lock/app_lock.h"
#include "core/errors/app_exception.h"
#include "core/images/app_images.h"
#include "core/images/gallery_picker.h"
#include "core/images/instant_image.h"
#include "core/images/picked_images.h"
#include "core/layout/window_class.h"
#include "core/navigation/overlays.h"
#include "core/services/chat_service.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/adaptive_button_row.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "features/chat/data/repositories/chat_repository.h"
#include "features/chat/presentation/settings/listed_chat_saves.h"
#include "features/chat/presentation/widgets/chat_theme_scope.h"
#include "features/chat/roles/presentation/roles_ui.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kThumbnailSide = 1024;
constexpr int kBackgroundWidth = 1080;
constexpr int kBackgroundHeight = 1920;
constexpr int kQuality = 85;

// Fills in the saver when none was given, so runSave() can call it without a check. The repository
// and picker pass through as they came.
PictureSheetServices withDefaults(PictureSheetServices services) {
    if (!services.saver) {
        services.saver = [](QWidget* context, bool offerMature, ListedSave save) {
            return saveListedEdit(context, offerMature, std::move(save));
        };
    }
    return services;
}

// The ground of a tile, the empty grid and the thumbnail preview: a muted rounded box.
void paintTileGround(QPainter& p, const ZtTokens& tokens, const QRectF& box) {
    p.setRenderHint(QPainter::Antialiasing);
    const qreal r = tokens.borderRadius(12);
    p.setPen(Qt::NoPen);
    p.setBrush(tokens.colors.surfaceMuted);
    p.drawRoundedRect(box, r, r);
}

// A round badge button in a corner of a tile.
QToolButton* badgeButton(const QString& name, Glyph glyph, const QColor& fill, const QColor& ink,
                         const QString& tip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setFixedSize(26, 26);
    followIcon(button, glyph, ink, 16);
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    FollowedColour face;
    face.set(button, fill, true);
    // A radius of 13 on a 26 px button makes a circle. HexArgb keeps the alpha of the fill, which
    // the badge on a waiting picture sets to 0.9.
    setThemedStyleSheet(button, [button, face](const ZtTokens&) {
        return u"QToolButton { border: none; border-radius: 13px; background: %1; }"_s.arg(
            face.at(button)->name(QColor::HexArgb));
    });
    return button;
}

// What a picture tile draws above its picture: the dimming while busy, the "NEW" mark, the border and
// check of the active one.
class TileMarks : public QWidget {
public:
    TileMarks(bool selected, bool isNew, bool busy, QWidget* parent)
        : QWidget(parent), selected_(selected), isNew_(isNew), busy_(busy) {
        // Lets clicks fall through to the tile below; without this attribute the layer, which
        // covers the whole tile, would take them.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ZtTokens tokens = zt(this);
        const qreal r = tokens.borderRadius(12);
        if (busy_) {
            QColor dim = tokens.colors.bg;
            dim.setAlphaF(0.55f);
            QPainterPath clip;
            clip.addRoundedRect(QRectF(rect()), r, r);
            p.fillPath(clip, dim);
        }
        if (isNew_) {
            QFont f = font();
            f.setPixelSize(10);
            f.setBold(true);
            p.setFont(f);
            const qreal w = QFontMetrics(f).horizontalAdvance(u"NEW"_s) + 12;
            const QRectF mark(layoutDirection() == Qt::RightToLeft ? width() - 8 - w : 8, 8, w, 18);
            p.setPen(Qt::NoPen);
            p.setBrush(tokens.colors.primary);
            p.drawRoundedRect(mark, 6, 6);
            p.setPen(tokens.colors.onPrimary);
            p.drawText(mark, Qt::AlignCenter, u"NEW"_s);
        }
        if (selected_) {
            // A 3 px pen is centred on its path; the inset of 1.5 keeps the whole border inside
            // the widget, where the outer half would otherwise be clipped.
            p.setPen(QPen(tokens.colors.primary, 3));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), r, r);
            // This corner is the same in either layout direction. It does not meet the NEW pill,
            // since the sheet passes selected only for stored pictures and isNew only for waiting
            // ones.
            const QRectF check(width() - 30, 8, 22, 22);
            p.setPen(Qt::NoPen);
            p.setBrush(tokens.colors.primary);
            p.drawEllipse(check);
            paintGlyph(p, Glyph::check, check.adjusted(4, 4, -4, -4), tokens.colors.onPrimary);
        }
    }

private:
    bool selected_;
    bool isNew_;
    bool busy_;
};

// One picture of the background sheet: the picture filling the tile with its marks above it, dimmed
// under a spinner while a waiting picture is being uploaded.
class PictureTile : public QWidget {
public:
    // The picture and the marks are child widgets, so they paint over the ground from
    // paintEvent(); both ignore the mouse and the tile itself receives the click. An empty onTap
    // makes a tile that shows no hand and ignores clicks.
    PictureTile(image_cache::ProviderPtr provider, bool selected, bool isNew, bool busy,
                std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), selected_(selected), onTap_(std::move(onTap)) {
        InstantImageOptions options;
        options.fit = ImageFit::cover;
        picture_ = new InstantImage(std::move(provider), options, this);
        picture_->setAttribute(Qt::WA_TransparentForMouseEvents);
        const QColor muted = zt(parent).colors.inkMuted;
        picture_->setErrorPainter([muted](QPainter& p, const QRectF& box) {
            paintGlyph(p, Glyph::brokenImage, QRectF(box.center() - QPointF(16, 16), QSizeF(32, 32)), muted);
        });
        // Only a waiting picture is dimmed and gets a spinner. A stored one looks the same while
        // the sheet is busy and merely stops being tappable.
        marks_ = new TileMarks(selected, isNew, busy && isNew, this);
        if (onTap_) {
            setCursor(Qt::PointingHandCursor);
        }
        if (busy && isNew) {
            spinner_ = new ProgressSpinner(24, 2.5, std::nullopt, this);
        }
    }
    bool selected() const { return selected_; }
    bool tappable() const { return static_cast<bool>(onTap_); }
    // The badge comes from outside and becomes the tile's child here, so the tile places it on
    // each resize and destroys it with itself. `top` picks the upper corner, else the lower.
    void setBadge(QToolButton* badge, bool top) {
        badge_ = badge;
        badgeTop_ = top;
        badge_->setParent(this);
        place();
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintTileGround(p, zt(this), QRectF(rect()));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) {
            // Called through a copy: the tap may close the sheet or rebuild the grid, and the
            // callable must not be destroyed with the tile while it runs.
            const auto tap = onTap_;
            tap();
        }
    }

private:
    // The clip is rebuilt from the current size, or the corners would stay where the old size had
    // them. Raising marks, then spinner, then badge fixes the stacking, with the badge on top
    // where it can be clicked.
    void place() {
        const qreal r = zt(this).borderRadius(12);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(0, 0, width(), height()), r, r);
        picture_->setGeometry(rect());
        picture_->setClipPath(clip);
        marks_->setGeometry(rect());
        marks_->raise();
        if (spinner_) {
            spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
            spinner_->raise();
        }
        if (badge_) {
            const bool rtl = layoutDirection() == Qt::RightToLeft;
            badge_->move(rtl ? 6 : width() - badge_->width() - 6,
                         badgeTop_ ? 6 : height() - badge_->height() - 6);
            badge_->raise();
        }
    }

    bool selected_;
    std::function<void()> onTap_;
    InstantImage* picture_ = nullptr;
    TileMarks* marks_ = nullptr;
    ProgressSpinner* spinner_ = nullptr;
    QToolButton* badge_ = nullptr;
    bool badgeTop_ = false;
};

QToolButton* sheetCloseButton(const QString& name, QWidget* parent) {
    auto* close = new QToolButton(parent);
    close->setObjectName(name);
    setThemedIcon(close, Glyph::clear, &ThemeColors::ink, 24);
    close->setAutoRaise(true);
    close->setToolTip(AppLocalizations::of(parent).close());
    return close;
}

// The placeholder of an empty grid: an image icon over "No backgrounds yet".
class EmptyPictures : public QWidget {
public:
    explicit EmptyPictures(QWidget* parent) : QWidget(parent) {
        setObjectName(u"background-sheet-empty"_s);
        setFixedHeight(160);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const ZtTokens tokens = zt(this);
        paintTileGround(p, tokens, QRectF(rect()));
        paintGlyph(p, Glyph::imageOutline, QRectF(width() / 2.0 - 20, height() / 2.0 - 34, 40, 40),
                   tokens.colors.inkMuted);
        QFont f = font();
        f.setPixelSize(14);
        p.setFont(f);
        p.setPen(tokens.colors.inkMuted);
        p.drawText(QRectF(0, height() / 2.0 + 14, width(), 24), Qt::AlignHCenter,
                   AppLocalizations::of(this).noBackgroundsYet());
    }
};

// Empties a layout but leaves it usable. takeAt() passes the item to the caller, and deleting an
// item does not delete its widget, so each is dealt with separately. The widgets go to
// retireWidget instead of a plain delete because a rebuild can start in the click handler of one
// of these very buttons.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            retireWidget(w);
        }
        delete item;
    }
}

}  // namespace

// --- PictureSheet ------------------------------------------------------------------------------------

PictureSheet::PictureSheet(QString chatId, bool offerMature, PictureSheetServices services,
                           const QString& name, Text title, QWidget* parent)
    : QWidget(parent),
      chatId_(std::move(chatId)),
      offerMature_(offerMature),
      services_(withDefaults(std::move(services))) {
    setObjectName(name);
    // Looked up through the parent where there is one. The constructor stops at the title row and
    // does not call rebuild(): the subclass's widgets do not exist yet, so each subclass calls it
    // at the end of its own constructor.
    const ZtTokens tokens = zt(parent ? parent : this);
    const AppLocalizations& texts = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(20, 8, 20, 20);
    column_->setSpacing(14);
    auto* top = new QHBoxLayout;
    top->addWidget(plainLabel((texts.*title)(), 20, QFont::DemiBold, tokens.colors.ink, this), 1);
    close_ = sheetCloseButton(name + u"-close"_s, this);
    connect(close_, &QToolButton::clicked, this, [this] {
        // A running save holds the sheet open against this button; rebuild() also disables it.
        if (!busy_) {
            closeRoute(this);
        }
    });
    top->addWidget(close_);
    column_->addLayout(top);
}

// Call it after the subclass has added its own content: the row goes below what is in the column
// so far, and the stretch after it takes the spare height. rebuild() needs actions_ and its layout
// to exist.
void PictureSheet::addActions() {
    actions_ = new QWidget(this);
    new QVBoxLayout(actions_);
    actions_->layout()->setContentsMargins(0, 0, 0, 0);
    actions_->layout()->setSpacing(10);
    column_->addWidget(actions_);
    column_->addStretch(1);
}

// Goes through rebuild() because the enabled states, the spinners and the upload text are set from
// busy_ there and nowhere else.
void PictureSheet::setBusy(bool busy) {
    busy_ = busy;
    rebuild();
}

// Turns a save into one of three outcomes: a chat when it went through, failed when it threw, and
// neither when the saver came back empty without an error. After the co_await only the coroutine's
// own locals and parameters are used, since the sheet may be gone by then; keep members out of
// that part.
QCoro::Task<PictureSheet::Saved> PictureSheet::runSave(ListedSave save, QString failureLog) {
    Saved outcome;
    try {
        QCoro::Task<std::optional<Chat>> saving = services_.saver(this, offerMature_, std::move(save));
        outcome.chat = co_await std::move(saving);
    } catch (...) {
        qInfo().noquote() << failureLog + caughtFailureText();
        outcome.failed = true;
    }
    co_return outcome;
}

// Runs a save whose success ends the sheet. The picks and lists stay untouched on failure, so the
// user can try again from the same state.
QCoro::Task<> PictureSheet::saveAndClose(ListedSave save, QString failureLog, Text failure) {
    const QPointer<PictureSheet> self(this);
    setBusy(true);
    QCoro::Task<Saved> saving = runSave(std::move(save), std::move(failureLog));
    const Saved outcome = co_await std::move(saving);
    if (!self) {
        co_return;
    }
    // true is the answer that tells the opener something was saved; showThumbnailSheet() looks for
    // exactly that. busy_ drops without a rebuild, as the sheet is leaving.
    if (outcome.chat) {
        self->busy_ = false;
        closeRoute(self, true);
        co_return;
    }
    self->setBusy(false);
    // An empty result without an error only makes the sheet usable again; no message is shown.
    if (outcome.failed) {
        showTopErrorSnackBar(self, (AppLocalizations::of(self).*failure)());
    }
}

// --- PictureGrid -------------------------------------------------------------------------------------

PictureGrid::PictureGrid(QWidget* parent) : QWidget(parent) {
    setObjectName(u"background-sheet-grid"_s);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Makes the parent layout ask heightForWidth(), because the number of rows depends on the
    // width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Takes over the given tiles as children. Tiles missing from the new list are retired; one passed
// again is kept. show() is needed because changing a widget's parent hides it, and
// updateGeometry() plus place() because a new set of tiles may leave the grid's size, and so
// resizeEvent(), unchanged.
void PictureGrid::setTiles(const QList<QWidget*>& tiles) {
    for (QWidget* old : tiles_) {
        if (!tiles.contains(old)) {
            retireWidget(old);
        }
    }
    tiles_ = tiles;
    for (QWidget* tile : tiles_) {
        tile->setParent(this);
        tile->show();
    }
    updateGeometry();
    place();
}

// Counts rows rounded up: three tiles in two columns give (3 + 1) / 2 = 2 rows, and cells 320 px
// high with 12 px between them would need 652 px. The rule must be asked with the same arguments
// as in place(), or the height reserved would not fit the tiles.
int PictureGrid::heightForWidth(int width) const {
    if (tiles_.isEmpty()) {
        return 0;
    }
    const AdaptiveGridRule rule = adaptiveGridDelegate(this, 2, 180, 0.5625, 12, 12);
    const int columns = std::max(1, rule.columnsIn(width));
    const int rows = int((tiles_.size() + columns - 1) / columns);
    const QSizeF cell = rule.cellSize(width);
    return int(std::ceil(rows * cell.height() + (rows - 1) * rule.mainAxisSpacing));
}

QSize PictureGrid::sizeHint() const {
    const int w = width() > 0 ? width() : 400;
    return QSize(w, heightForWidth(w));
}

void PictureGrid::resizeEvent(QResizeEvent*) {
    place();
}

void PictureGrid::place() {
    const AdaptiveGridRule rule = adaptiveGridDelegate(this, 2, 180, 0.5625, 12, 12);
    // At least one column, because the row and column are found by dividing by it. With two
    // columns, tile 3 lands in row 1, column 1.
    const int columns = std::max(1, rule.columnsIn(width()));
    const QSizeF cell = rule.cellSize(width());
    for (int i = 0; i < tiles_.size(); ++i) {
        const int row = i / columns;
        const int column = i % columns;
        const double x = column * (cell.width() + rule.crossAxisSpacing);
        const double y = row * (cell.height() + rule.mainAxisSpacing);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const double left = rtl ? width() - x - cell.width() : x;
        tiles_[i]->setGeometry(QRectF(left, y, cell.width(), cell.height()).toRect());
    }
}

// --- BackgroundModalSheet -------------------------------------------------------------------------

int BackgroundModalSheet::indexAfterRemoval(int count, int selected, int removed) {
    // Keeps the same picture active when another one goes. Of four with index 2 active, removing 0
    // gives 1 and removing 3 leaves 2. Removing the active one passes the mark to the picture that
    // slides into its place, or to the new last one: of three with 2 active, removing 2 gives 1. A
    // selection of -1 stays -1 while pictures remain, and an emptied list gives 0.
    const int left = count - 1;
    if (left <= 0) {
        return 0;
    }
    if (removed < selected) {
        return selected - 1;
    }
    if (removed == selected) {
        return std::clamp(selected, 0, left - 1);
    }
    return selected;
}

BackgroundModalSheet::BackgroundModalSheet(QString chatId, QStringList backgroundImages,
                                           int selectedBackgroundIndex, bool offerMature,
                                           PictureSheetServices services, QWidget* parent)
    : PictureSheet(std::move(chatId), offerMature, std::move(services), u"background-sheet"_s,
                   &AppLocalizations::background, parent),
      existing_(std::move(backgroundImages)),
      selected_(selectedBackgroundIndex) {
    hint_ = plainLabel(QString(), 13, QFont::Normal, zt(parent ? parent : this).colors.inkMuted, this);
    hint_->setObjectName(u"background-sheet-hint"_s);
    column()->addWidget(hint_);
    grid_ = new PictureGrid(this);
    column()->addWidget(grid_);
    addActions();
    actions_->setObjectName(u"background-sheet-actions"_s);
    rebuild();
}

// Rewrites the whole sheet from existing_, new_, selected_ and busy_. The lambdas capture
// positions in those lists, which holds only because each change to a list is followed by a
// rebuild that replaces the tiles. With waiting pictures the sheet is in upload mode: stored ones
// cannot be chosen and the buttons are clear and upload.
void BackgroundModalSheet::rebuild() {
    const ZtTokens tokens = zt(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    hint_->setText(new_.isEmpty() ? texts.tapToSelectActiveBackground()
                                  : texts.imagesReadyToUpload(int(new_.size())));
    close_->setEnabled(!busy_);

    QList<QWidget*> tiles;
    const QPointer<BackgroundModalSheet> self(this);
    const int shown = std::min<int>(int(existing_.size() + new_.size()), kMaxPictures);
    for (int i = 0; i < existing_.size() && tiles.size() < shown; ++i) {
        const bool tappable = !busy_ && new_.isEmpty();
        auto* tile = new PictureTile(
            AppImages::background(existing_[i], 360, devicePixelRatioF()), i == selected_, false, busy_,
            tappable ? std::function<void()>([this, i] { choose(i); }) : nullptr, this);
        tile->setObjectName(u"background-tile-%1"_s.arg(i));
        if (!busy_) {
            QColor fill = tokens.colors.danger;
            QToolButton* remove = badgeButton(u"background-delete-%1"_s.arg(i), Glyph::deleteOutline, fill,
                                              tokens.colors.onDanger, texts.remove(), tile);
            connect(remove, &QToolButton::clicked, this, [self, i] {
                if (self) {
                    async::detach(self->removeExistingImage(i), u"BackgroundRemove"_s);
                }
            });
            // Lower corner, because in a left-to-right layout the upper one holds the check mark
            // of the active picture.
            tile->setBadge(remove, false);
        }
        tiles.append(tile);
    }
    for (int j = 0; j < new_.size() && tiles.size() < shown; ++j) {
        auto* tile = new PictureTile(pickedImageProvider(new_[j]), false, true, busy_, nullptr, this);
        tile->setObjectName(u"background-new-tile-%1"_s.arg(j));
        if (!busy_) {
            QColor fill = tokens.colors.surface;
            fill.setAlphaF(0.9f);
            QToolButton* remove = badgeButton(u"background-remove-new-%1"_s.arg(j), Glyph::clear, fill,
                                              tokens.colors.ink, texts.remove(), tile);
            connect(remove, &QToolButton::clicked, this, [this, j] { removeSelectedImage(j); });
            tile->setBadge(remove, true);
        }
        tiles.append(tile);
    }
    if (tiles.isEmpty()) {
        tiles.append(new EmptyPictures(this));
    }
    grid_->setTiles(tiles);

    clearLayout(actions_->layout());
    // clearLayout() has just retired the buttons these pointed to, and no branch below sets all
    // three again.
    add_ = clear_ = upload_ = nullptr;
    if (!new_.isEmpty()) {
        auto* row = new QWidget(actions_);
        auto* buttons = new AdaptiveButtonRow(12, 10, row);
        clear_ = followMadeText(kindButton(texts.clear(), "outlined", row), &AppLocalizations::clear);
        clear_->setObjectName(u"background-sheet-clear-new"_s);
        clear_->setEnabled(!busy_);
        connect(clear_, &QPushButton::clicked, this, [this] {
            if (!busy_) {
                new_.clear();
                rebuild();
            }
        });
        upload_ = kindButton(busy_ ? texts.uploading() : texts.upload(), "filled", row);
        upload_->setObjectName(u"background-sheet-upload"_s);
        upload_->setEnabled(!busy_);
        connect(upload_, &QPushButton::clicked, this,
                [this] { async::detach(uploadImages(), u"BackgroundUpload"_s); });
        buttons->addWidget(clear_);
        buttons->addWidget(upload_);
        actions_->layout()->addWidget(row);
        return;
    }
    if (availableSlots() > 0) {
        add_ = followMadeText(kindButton(texts.addBackground(), "filled", actions_),
                              &AppLocalizations::addBackground);
        add_->setObjectName(u"background-sheet-add"_s);
        setThemedIcon(add_, Glyph::addPhoto, &ThemeColors::onPrimary, 18);
        add_->setEnabled(!busy_);
        connect(add_, &QPushButton::clicked, this,
                [this] { async::detach(pickImages(), u"BackgroundPick"_s); });
        actions_->layout()->addWidget(add_);
    }
    // Offered only when a picture is active. It closes the sheet with -1 as the answer and saves
    // nothing itself.
    if (!existing_.isEmpty() && selected_ >= 0) {
        clear_ = followMadeText(kindButton(texts.clear(), "outlined", actions_), &AppLocalizations::clear);
        clear_->setObjectName(u"background-sheet-clear"_s);
        clear_->setEnabled(!busy_);
        connect(clear_, &QPushButton::clicked, this, [this] {
            if (!busy_) {
                closeRoute(this, -1);
            }
        });
        actions_->layout()->addWidget(clear_);
    }
}

// Answers with the tapped index and leaves saving it to whoever opened the sheet. The checks
// repeat what rebuild() decided for the tile, so a late call cannot answer with a position that is
// gone or drop waiting pictures.
void BackgroundModalSheet::choose(int index) {
    if (busy_ || !new_.isEmpty() || index < 0 || index >= existing_.size()) {
        return;
    }
    closeRoute(this, index);
}

// Asks the gallery for up to the number of free places, crops the picks one after another and adds
// them to new_ in one step at the end. If picking or a crop throws, none of that round is added.
// Nothing is uploaded here.
QCoro::Task<> BackgroundModalSheet::pickImages() {
    const QPointer<BackgroundModalSheet> self(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    const int free = availableSlots();
    if (free <= 0) {
        showTopErrorSnackBar(this, texts.maximum4BackgroundsAllowed());
        co_return;
    }
    if (busy_) {
        co_return;
    }
    GalleryPicker& picker = GalleryPicker::orDesktop(services_.picker);
    QList<PickedFile> picked;
    try {
        const GalleryPick pick{free, kBackgroundWidth, kBackgroundHeight, kQuality};
        QCoro::Task<QList<PickedFile>> picking =
            AppLock::trip([&picker, self, pick] { return picker.pickImages(self.data(), pick); });
        picked = co_await std::move(picking);
        QList<PickedFile> kept;
        // Cut to the free places before cropping, so no crop is run on a picture that would be
        // left out.
        for (const PickedFile& file : picked.mid(0, free)) {
            if (!self) {
                co_return;
            }
            QCoro::Task<PickedFile> cropping = cropIfSupported(file);
            kept.append(co_await std::move(cropping));
        }
        if (self && !kept.isEmpty()) {
            // A pick may have finished after another change: never beyond the limit.
            self->new_.append(kept.mid(0, std::max(0, self->availableSlots())));
            self->rebuild();
        }
    } catch (...) {
        if (self) {
            showTopErrorSnackBar(self, AppLocalizations::of(self).failedToPickImages());
        }
    }
}

// new_ is left as it is, so after a failure the waiting tiles are still there. existing_ goes
// along with the files, and success closes the sheet.
QCoro::Task<> BackgroundModalSheet::uploadImages() {
    if (new_.isEmpty() || busy_) {
        co_return;
    }
    QList<std::optional<PickedFile>> files;
    for (const PickedFile& file : new_) {
        files.append(file);
    }
    // A retry after a refusal repeats the whole upload (new addresses, the same pictures).
    QCoro::Task<> saving =
        saveAndClose(chatImagesSave(services_.repository, chatId_, files, existing_, std::nullopt),
                     u"[BackgroundSheet] upload failed: "_s, &AppLocalizations::failedToUploadBackgrounds);
    co_await std::move(saving);
}

// Saves the removal at once and keeps the sheet open, unlike an upload. existing_ and selected_
// change only after the save brought back a chat, so a failed removal leaves the sheet showing
// what it showed before.
QCoro::Task<> BackgroundModalSheet::removeExistingImage(int index) {
    if (busy_ || index < 0 || index >= existing_.size()) {
        co_return;
    }
    const QPointer<BackgroundModalSheet> self(this);
    QStringList remaining = existing_;
    remaining.removeAt(index);
    // Worked out against the old list, then sent together with the shortened one so that the two
    // fit: with three pictures and 2 active, removing 0 sends two pictures and index 1.
    const int nextIndex = indexAfterRemoval(int(existing_.size()), selected_, index);
    setBusy(true);
    ChatUpdate update;
    update.backgroundImages = remaining;
    update.selectedBackgroundIndex = nextIndex;
    QCoro::Task<Saved> saving = runSave(chatUpdateSave(services_.repository, chatId_, update),
                                        u"[BackgroundSheet] removal failed: "_s);
    const Saved outcome = co_await std::move(saving);
    if (!self) {
        co_return;
    }
    if (outcome.chat) {
        self->existing_ = remaining;
        self->selected_ = nextIndex;
    }
    self->setBusy(false);
    if (outcome.failed) {
        showTopErrorSnackBar(self, AppLocalizations::of(self).failedToUpdateBackground());
    }
}

void BackgroundModalSheet::removeSelectedImage(int index) {
    if (busy_ || index < 0 || index >= new_.size()) {
        return;
    }
    new_.removeAt(index);
    rebuild();
}

// --- ThumbnailModalSheet -----------------------------------------------------------------------------

ThumbnailModalSheet::ThumbnailModalSheet(QString chatId, std::optional<QString> thumbnail, bool offerMature,
                                         PictureSheetServices services, QWidget* parent)
    : PictureSheet(std::move(chatId), offerMature, std::move(services), u"thumbnail-sheet"_s,
                   &AppLocalizations::thumbnail, parent),
      thumbnail_(thumbnail && !thumbnail->isEmpty() ? thumbnail : std::nullopt) {
    // An empty thumbnail string was turned into nullopt in the initializer list, so from here on
    // thumbnail_ having a value means there is a picture. The preview is a plain QWidget whose
    // clicks and painting are handled in eventFilter().
    preview_ = new QWidget(this);
    preview_->setObjectName(u"thumbnail-sheet-preview"_s);
    preview_->setFixedHeight(200);
    preview_->setCursor(Qt::PointingHandCursor);
    preview_->installEventFilter(this);
    new QVBoxLayout(preview_);
    preview_->layout()->setContentsMargins(0, 0, 0, 0);
    column()->addWidget(preview_);
    addActions();
    rebuild();
}

// Returning true for a paint event stops the widget's own painting; the picture inside is a child
// and still paints itself on top. A release counts only from the left button, inside the box and
// while not busy, and other events go on to QWidget.
bool ThumbnailModalSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == preview_) {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && !busy_ &&
                preview_->rect().contains(mouse->position().toPoint())) {
                async::detach(pickImage(), u"ThumbnailPick"_s);
                return true;
            }
        } else if (event->type() == QEvent::Paint) {
            QPainter p(preview_);
            const ZtTokens tokens = zt(this);
            paintTileGround(p, tokens, QRectF(preview_->rect()));
            if (!picked_ && !thumbnail_) {
                // Icon and text form one block about the middle: in the 200 px box the icon spans
                // 66 to 106 and the text starts at 114.
                const QRectF icon(preview_->width() / 2.0 - 20, preview_->height() / 2.0 - 34, 40, 40);
                paintGlyph(p, Glyph::addPhoto, icon, tokens.colors.inkMuted);
                QFont f = font();
                f.setPixelSize(14);
                p.setFont(f);
                p.setPen(tokens.colors.inkMuted);
                p.drawText(QRectF(0, icon.bottom() + 8, preview_->width(), 24), Qt::AlignHCenter,
                           AppLocalizations::of(this).tapToSelectImage());
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// A picked picture wins over the stored thumbnail until it is cleared or uploaded. Without a pick
// the buttons offer choosing and, if there is a thumbnail, removing it; with one they offer clear
// and upload.
void ThumbnailModalSheet::rebuild() {
    const ZtTokens tokens = zt(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    close_->setEnabled(!busy_);
    preview_->setCursor(busy_ ? Qt::ArrowCursor : Qt::PointingHandCursor);
    clearLayout(preview_->layout());
    previewContent_ = nullptr;
    const qreal r = tokens.borderRadius(12);
    if (picked_ || thumbnail_) {
        InstantImageOptions options;
        options.fit = ImageFit::cover;
        auto* picture = new InstantImage(
            picked_ ? pickedImageProvider(*picked_) : AppImages::thumbnail(*thumbnail_), options, preview_);
        picture->setObjectName(picked_ ? u"thumbnail-sheet-picked"_s : u"thumbnail-sheet-current"_s);
        // Lets the click reach preview_, where the event filter starts a pick; the attribute
        // covers the chip and spinner inside as well.
        picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(0, 0, 2000, 200), r, r);
        picture->setClipPath(clip);
        preview_->layout()->addWidget(picture);
        previewContent_ = picture;
        auto* overlay = new QVBoxLayout(picture);
        overlay->setContentsMargins(8, 8, 8, 8);
        if (!picked_) {
            QLabel* chip =
                followMadeText(plainLabel(texts.tapToChange(), 12, QFont::Medium, tokens.colors.ink, picture),
                               &AppLocalizations::tapToChange);
            chip->setObjectName(u"thumbnail-sheet-tap-to-change"_s);
            setThemedStyleSheet(chip, [](const ZtTokens& t) {
                QColor ground = t.colors.surface;
                ground.setAlphaF(0.85f);
                return u"QLabel { background: %1; border-radius: 8px; padding: 4px 8px; }"_s.arg(
                    ground.name(QColor::HexArgb));
            });
            overlay->addStretch(1);
            overlay->addWidget(chip, 0, Qt::AlignRight | Qt::AlignBottom);
        } else if (busy_) {
            // Reached only with a pick while busy, which is the upload; a removal runs without a
            // spinner.
            overlay->addWidget(new ProgressSpinner(28, 3, std::nullopt, picture), 0, Qt::AlignCenter);
        }
    }
    // The ground and the empty prompt come from the event filter, not from child widgets, so a
    // repaint has to be asked for.
    preview_->update();

    clearLayout(actions_->layout());
    pick_ = remove_ = clear_ = upload_ = nullptr;
    if (!picked_) {
        pick_ =
            kindButton(thumbnail_ ? texts.changeThumbnail() : texts.selectThumbnail(), "filled", actions_);
        pick_->setObjectName(u"thumbnail-sheet-pick"_s);
        setThemedIcon(pick_, Glyph::addPhoto, &ThemeColors::onPrimary, 18);
        pick_->setEnabled(!busy_);
        connect(pick_, &QPushButton::clicked, this,
                [this] { async::detach(pickImage(), u"ThumbnailPick"_s); });
        actions_->layout()->addWidget(pick_);
        if (thumbnail_) {
            remove_ =
                followMadeText(kindButton(texts.remove(), "outlined", actions_), &AppLocalizations::remove);
            remove_->setObjectName(u"thumbnail-sheet-remove"_s);
            if (!busy_) {
                setThemedIcon(remove_, Glyph::deleteOutline, &ThemeColors::danger, 18);
            }
            paintRole(remove_, QPalette::ButtonText, &ThemeColors::danger);
            remove_->setProperty(ZtStyle::kSideFromInk, true);
            remove_->setEnabled(!busy_);
            connect(remove_, &QPushButton::clicked, this,
                    [this] { async::detach(removeThumbnail(), u"ThumbnailRemove"_s); });
            actions_->layout()->addWidget(remove_);
        }
        return;
    }
    auto* row = new QWidget(actions_);
    auto* buttons = new AdaptiveButtonRow(12, 10, row);
    clear_ = followMadeText(kindButton(texts.clear(), "outlined", row), &AppLocalizations::clear);
    clear_->setObjectName(u"thumbnail-sheet-clear"_s);
    clear_->setEnabled(!busy_);
    connect(clear_, &QPushButton::clicked, this, [this] { clearSelection(); });
    upload_ = kindButton(busy_ ? texts.uploading() : texts.upload(), "filled", row);
    upload_->setObjectName(u"thumbnail-sheet-upload"_s);
    upload_->setEnabled(!busy_);
    connect(upload_, &QPushButton::clicked, this,
            [this] { async::detach(uploadImage(), u"ThumbnailUpload"_s); });
    buttons->addWidget(clear_);
    buttons->addWidget(upload_);
    actions_->layout()->addWidget(row);
}

void ThumbnailModalSheet::clearSelection() {
    if (busy_) {
        return;
    }
    picked_.reset();
    rebuild();
}

// Also reached by tapping the preview, so it can run with a pick already waiting: the new one
// replaces it. An empty result leaves the sheet as it was, and picked_ is set only after the crop
// came back.
QCoro::Task<> ThumbnailModalSheet::pickImage() {
    if (busy_) {
        co_return;
    }
    const QPointer<ThumbnailModalSheet> self(this);
    GalleryPicker& picker = GalleryPicker::orDesktop(services_.picker);
    try {
        const GalleryPick pick{1, kThumbnailSide, kThumbnailSide, kQuality};
        QCoro::Task<QList<PickedFile>> picking =
            AppLock::trip([&picker, self, pick] { return picker.pickImages(self.data(), pick); });
        const QList<PickedFile> picked = co_await std::move(picking);
        if (!self || picked.isEmpty()) {
            co_return;
        }
        QCoro::Task<PickedFile> cropping = cropIfSupported(picked.first());
        const PickedFile cropped = co_await std::move(cropping);
        if (!self) {
            co_return;
        }
        self->picked_ = cropped;
        self->rebuild();
    } catch (...) {
        if (self) {
            showTopErrorSnackBar(self, AppLocalizations::of(self).somethingWentWrong());
        }
    }
}

// Passes empty lists for the backgrounds and the pick as the thumbnail. picked_ survives a
// failure, so upload can be pressed again.
QCoro::Task<> ThumbnailModalSheet::uploadImage() {
    if (!picked_ || busy_) {
        co_return;
    }
    QCoro::Task<> saving =
        saveAndClose(chatImagesSave(services_.repository, chatId_, {}, {}, *picked_),
                     u"[ThumbnailSheet] upload failed: "_s, &AppLocalizations::failedToUploadThumbnail);
    co_await std::move(saving);
}

// Closes the sheet on success, where removing a background keeps its sheet open.
QCoro::Task<> ThumbnailModalSheet::removeThumbnail() {
    if (busy_ || !thumbnail_) {
        co_return;
    }
    ChatUpdate update;
    update.thumbnail = QString();
    QCoro::Task<> saving =
        saveAndClose(chatUpdateSave(services_.repository, chatId_, update),
                     u"[ThumbnailSheet] removal failed: "_s, &AppLocalizations::failedToUpdateBackground);
    co_await std::move(saving);
}

// --- Showing them ---------------------------------------------------------------------------------

QCoro::Task<QVariant> showBackgroundSheet(QWidget* context, QString chatId, QStringList backgroundImages,
                                          int selectedBackgroundIndex, bool offerMature,
                                          PictureSheetServices services) {
    // The builder holds copies of all arguments, so it does not depend on the caller's; from reads
    // null if the context went first. The answer is true after an upload, the index of a chosen
    // picture, or -1 for clear. A caller must look at its type before its value: true read as a
    // number would be 1, the index of the second picture.
    const QPointer<QWidget> from(context);
    BottomSheetOptions options;
    options.scrollControlled = true;
    options.showDragHandle = true;
    const async::SharedResult<QVariant> shown = showAppBottomSheet(
        context,
        [=]() -> QWidget* {
            return ChatThemeScope::carry(
                from, new BackgroundModalSheet(chatId, backgroundImages, selectedBackgroundIndex, offerMature,
                                               services, from));
        },
        options, u"background_sheet"_s);
    const QVariant answer = co_await shown;
    co_return answer;
}

QCoro::Task<bool> showThumbnailSheet(QWidget* context, QString chatId, std::optional<QString> thumbnail,
                                     bool offerMature, PictureSheetServices services) {
    const QPointer<QWidget> from(context);
    BottomSheetOptions options;
    options.scrollControlled = true;
    options.showDragHandle = true;
    const async::SharedResult<QVariant> shown = showAppBottomSheet(
        context,
        [=]() -> QWidget* {
            return ChatThemeScope::carry(
                from, new ThumbnailModalSheet(chatId, thumbnail, offerMature, services, from));
        },
        options, u"thumbnail_sheet"_s);
    const QVariant answer = co_await shown;
    // The type is tested first, so an invalid QVariant or one of another type counts as not saved,
    // and only the bool true from saveAndClose() gives true.
    co_return answer.typeId() == QMetaType::Bool&& answer.toBool();
}

}  // namespace zt
