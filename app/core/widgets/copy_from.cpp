/*
 * Offers a list of existing items to copy from, applies the chosen one and lets the copy be
 * undone. A click starts `pick()`, which shows the sheet, waits for an id, awaits the caller's
 * `apply_` and keeps the undo function it gives back. `CopyFromButton::rebuild()` turns the
 * current state into what is visible: the button, the button with a spinner, the done box or
 * nothing, so a change of state must be followed by it. Inside the sheet, the search query refills
 * the list, and a clicked tile closes the route with its id.
 */
#include "core/widgets/copy_from.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/analytics/analytics.h"
#include "core/navigation/overlays.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/search_field.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "l10n/localizations.h"
#include "libs/async/detach.h"

namespace zt {

namespace {

QColor mutedOf(const QWidget* w) {
    // A theme may leave the muted colour unset; an invalid `QColor` would paint as black, so the
    // normal text colour stands in.
    const auto theme = ThemeScope::of(w);
    return theme->scheme.onSurfaceVariant.isValid() ? theme->scheme.onSurfaceVariant
                                                    : theme->scheme.onSurface;
}

// The full-width outlined button with a leading icon.
class WideOutlinedButton : public QAbstractButton {
public:
    WideOutlinedButton(const QString& label, QWidget* parent) : QAbstractButton(parent) {
        setText(label);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // Makes Qt repaint when the pointer enters or leaves, which the tint read from
        // `underMouse()` depends on.
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Only the drawing of the icon stops; the label keeps its offset of 26 and does not jump.
    void setShowIcon(bool show) {
        showIcon_ = show;
        update();
    }
    QSize sizeHint() const override {
        QFont f = font();
        f.setPixelSize(14);
        f.setWeight(QFont::Medium);
        const QFontMetrics m(f);
        // Margins, icon, gap and text in a row: a label 80 wide gives 138. The height is the
        // taller of icon and text plus 24, so 42 with a 17 pixel font height.
        return QSize(16 + 18 + 8 + m.horizontalAdvance(text()) + 16, std::max(18, m.height()) + 24);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const auto theme = ThemeScope::of(this);
        const qreal radius = zt(this).borderRadius(12);
        QColor ink = theme->scheme.primary;
        QColor side = theme->scheme.outline;
        if (!isEnabled()) {
            ink = theme->scheme.onSurface;
            ink.setAlphaF(0.38f);
            side = theme->scheme.onSurface;
            side.setAlphaF(0.12f);
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel inwards puts the middle of the 1 pixel outline on pixel centres, so its
        // outer half is not cut off at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(side, 1));
        QColor layer = ink;
        // Pressed wins over hovered or focused; otherwise the fill is fully transparent and only
        // the outline shows.
        layer.setAlphaF(isDown() ? 0.12f : (underMouse() || hasFocus()) ? 0.08f : 0.0f);
        painter.setBrush(layer);
        painter.drawRoundedRect(box, radius, radius);
        QFont f = font();
        f.setPixelSize(14);
        f.setWeight(QFont::Medium);
        painter.setFont(f);
        const QFontMetrics m(f);
        const int contentW = 18 + 8 + m.horizontalAdvance(text());
        // Icon and label are centred together until they no longer fit. At width 300 a label of 80
        // starts the pair at 97; a label of 300 would give a negative start, so 16 holds and the
        // text is elided to 242.
        const int x = std::max(16, (width() - contentW) / 2);
        if (showIcon_) {
            paintGlyph(painter, Glyph::copy, QRectF(x, (height() - 18) / 2.0, 18, 18), ink);
        }
        painter.setPen(ink);
        const QString label = m.elidedText(text(), Qt::ElideRight, width() - x - 26 - 16);
        painter.drawText(QRect(x + 26, 0, width() - x - 26 - 16, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         label);
    }

private:
    bool showIcon_ = true;
};

// The bordered box shown after a copy.
class DoneBox : public QWidget {
public:
    explicit DoneBox(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        const auto theme = ThemeScope::of(this);
        const qreal radius = zt(this).borderRadius(12);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(theme->scheme.outlineVariant, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }
};

// One item of the sheet: thumbnail, title and description; a click picks it.
class PickTile : public QAbstractButton {
public:
    PickTile(const FolderPickItem& item, QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("copy-from-") + item.id);
        setText(item.title);
        setAccessibleName(item.title);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        description_ = item.description.value_or(QString());
        if (item.thumbnail) {
            // The item supplies a function that makes the thumbnail, and it may return null. The
            // tile becomes the parent and so deletes it.
            thumbnail_ = item.thumbnail();
            if (thumbnail_) {
                thumbnail_->setParent(this);
                // Without this the picture would take the mouse itself, and a click on it would
                // not pick the tile.
                thumbnail_->setAttribute(Qt::WA_TransparentForMouseEvents);
            }
        }
        setFixedHeight(description_.isEmpty() ? 56 : 72);
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        if (thumbnail_) {
            // The tile has no layout, so the thumbnail is placed by hand. Each side is capped at
            // 40 on its own: a hint of 100 × 30 becomes 40 × 30, at y 21 in a tile 72 tall.
            const QSize s = thumbnail_->sizeHint().isValid() ? thumbnail_->sizeHint().boundedTo(QSize(40, 40))
                                                             : QSize(40, 40);
            thumbnail_->setGeometry(16, (height() - s.height()) / 2, s.width(), s.height());
        }
    }
    void paintEvent(QPaintEvent*) override {
        const auto theme = ThemeScope::of(this);
        QPainter painter(this);
        if (isDown() || underMouse() || hasFocus()) {
            QColor layer = theme->scheme.onSurface;
            layer.setAlphaF(isDown() ? 0.12f : 0.08f);
            painter.fillRect(rect(), layer);
        }
        // The text starts at 72 beside a thumbnail, even one narrower than 40, so titles line up
        // down the list.
        const int x = thumbnail_ ? 16 + 40 + 16 : 16;
        const int w = width() - x - 24;
        QFont title = font();
        title.setPixelSize(16);
        painter.setFont(title);
        painter.setPen(theme->scheme.onSurface);
        const QFontMetrics tm(title);
        // A title alone is centred in height; with a description it moves up to leave room for the
        // second line.
        const int titleY = description_.isEmpty() ? (height() - tm.height()) / 2 : 14;
        painter.drawText(QRect(x, titleY, w, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         tm.elidedText(text(), Qt::ElideRight, w));
        if (!description_.isEmpty()) {
            QFont small = font();
            small.setPixelSize(14);
            painter.setFont(small);
            painter.setPen(theme->scheme.onSurfaceVariant);
            const QFontMetrics sm(small);
            painter.drawText(QRect(x, titleY + tm.height() + 2, w, sm.height()),
                             Qt::AlignLeft | Qt::AlignVCenter,
                             sm.elidedText(description_.simplified(), Qt::ElideRight, w));
        }
    }

private:
    QString description_;
    QWidget* thumbnail_ = nullptr;
};

}  // namespace

// The texts and items are taken by value because the coroutine is suspended while the sheet is
// open, when references to the caller's temporaries would have ended.
QCoro::Task<std::optional<QString>> showCopyFromSheet(QWidget* context, QString hint,
                                                      QList<FolderPickItem> items, QString emptyText,
                                                      QString searchHint, QString title) {
    BottomSheetOptions options;
    options.heightFactor = 0.78;
    options.scrollControlled = true;
    options.showDragHandle = true;
    const async::SharedResult<QVariant> shown = showAppBottomSheet(
        context,
        [title, hint, searchHint, emptyText, items] {
            return new CopyFromSheet(title, hint, searchHint, emptyText, items);
        },
        options, QStringLiteral("copy_from"));
    const QVariant answer = co_await shown;
    // An invalid answer and an empty string both mean that nothing was chosen, so an item must
    // have a non-empty id to be picked.
    if (!answer.isValid() || answer.toString().isEmpty()) {
        co_return std::nullopt;
    }
    co_return answer.toString();
}

CopyFromSheet::CopyFromSheet(QString title, QString hint, QString searchHint, QString emptyText,
                             QList<FolderPickItem> items, QWidget* parent)
    : QWidget(parent), items_(std::move(items)), emptyText_(std::move(emptyText)) {
    setObjectName(QStringLiteral("copy-from-sheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 0, 20, 4);
    header->setSpacing(10);
    auto* icon = new GlyphIcon(Glyph::copy, 24);
    header->addWidget(icon, 0, Qt::AlignTop);
    auto* titleText = new ClampedText(title, 2, 22, QFont::Normal);
    titleText->setObjectName(QStringLiteral("copy-from-title"));
    header->addWidget(titleText, 1);
    column->addLayout(header);

    auto* hintBox = new QVBoxLayout;
    hintBox->setContentsMargins(20, 0, 20, 4);
    auto* hintText = new ClampedText(hint, 6, 12, QFont::Normal);
    hintText->setObjectName(QStringLiteral("copy-from-hint"));
    hintBox->addWidget(hintText);
    column->addLayout(hintBox);

    search_ = new SearchField(searchHint, QMargins(16, 12, 16, 8));
    search_->setObjectName(QStringLiteral("copy-from-search"));
    search_->setOnChanged([this](const QString& text) { setQuery(text); });
    search_->setOnClear([this] {
        search_->setText(QString());
        // The query is reset here explicitly, so the full list does not depend on `setText`
        // reporting the change.
        setQuery(QString());
    });
    column->addWidget(search_);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The list takes the viewport's width, and with the horizontal bar off long titles are elided
    // instead of scrolled.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_ = new QWidget;
    rows_ = new QVBoxLayout(list_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    scroll->setWidget(list_);
    column->addWidget(scroll, 1);

    const auto theme = ThemeScope::of(this);
    icon->setColor(theme->scheme.primary);
    titleText->setColor(theme->scheme.onSurface);
    hintText->setColor(mutedOf(this));
    // Comes last because it fills `rows_`, which must exist by then.
    rebuild();
}

QList<FolderPickItem> CopyFromSheet::shown() const {
    return matchingItems(items_, query_);
}

void CopyFromSheet::setQuery(const QString& query) {
    query_ = query;
    rebuild();
}

void CopyFromSheet::rebuild() {
    // `takeAt` hands the layout item over, so both it and its widget are deleted here. The closing
    // stretch has no widget, and deleting null does nothing. Deleting at once is possible because
    // refills come from the constructor or the search field, not from a click on a tile.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<FolderPickItem> items = shown();
    if (items.isEmpty()) {
        auto* empty = new ClampedText(emptyText_, 4, 14, QFont::Normal, mutedOf(this));
        empty->setObjectName(QStringLiteral("copy-from-empty"));
        auto* box = new QWidget;
        auto* centre = new QHBoxLayout(box);
        centre->setContentsMargins(32, 32, 32, 32);
        centre->addStretch(1);
        centre->addWidget(empty);
        centre->addStretch(1);
        rows_->addWidget(box);
    } else {
        for (const FolderPickItem& item : items) {
            auto* tile = new PickTile(item, list_);
            const QString id = item.id;
            // The id is captured by value, since `item` refers to a list that ends with this
            // function. It becomes the answer that `showCopyFromSheet` awaits.
            connect(tile, &QAbstractButton::clicked, this, [this, id] { closeRoute(this, id); });
            rows_->addWidget(tile);
        }
    }
    // Keeps a few rows at the top of a tall sheet; the loop above removed the previous stretch, so
    // it is added anew.
    rows_->addStretch(1);
}

CopyFromButton::CopyFromButton(Texts texts, Candidates candidates, Apply apply, QWidget* parent)
    : QWidget(parent),
      texts_(std::move(texts)),
      candidates_(std::move(candidates)),
      apply_(std::move(apply)),
      reporter_([](const QString& kind) { Analytics::createFormCopied(kind); }) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* button = new WideOutlinedButton(texts_.label, this);
    copyButton_ = button;
    column->addWidget(button);
    // A child of the button, so it disappears with it.
    spinner_ = new ProgressSpinner(18, 2, std::nullopt, button);
    spinner_->hide();
    connect(button, &QAbstractButton::clicked, this,
            [this] { async::detach(pick(), QStringLiteral("CopyFrom")); });

    done_ = new DoneBox(this);
    done_->setObjectName(QStringLiteral("copy-from-done"));
    auto* row = new QHBoxLayout(done_);
    row->setContentsMargins(16, 4, 4, 4);
    row->setSpacing(12);
    const auto theme = ThemeScope::of(this);
    row->addWidget(new GlyphIcon(Glyph::copy, 20, theme->scheme.primary));
    doneText_ = new ClampedText(QString(), 2, 14, QFont::Normal, theme->scheme.onSurface);
    row->addWidget(doneText_, 1);
    undoButton_ = new QPushButton(done_);
    undoButton_->setObjectName(QStringLiteral("copy-from-undo"));
    undoButton_->setProperty(ZtStyle::kButtonKind, QStringLiteral("text"));
    undoButton_->setCursor(Qt::PointingHandCursor);
    connect(undoButton_, &QPushButton::clicked, this, [this] { undoCopy(); });
    row->addWidget(undoButton_);
    column->addWidget(done_);
    button->setObjectName(QStringLiteral("copy-from-button"));
    rebuild();
}

void CopyFromButton::setEnabledForCopy(bool enabled) {
    enabled_ = enabled;
    rebuild();
}

void CopyFromButton::refresh() {
    rebuild();
}

void CopyFromButton::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Showing is a second chance to find the catalogue, which may have been out of reach during
    // construction, and to ask for the candidates again.
    rebuild();
}

void CopyFromButton::rebuild() {
    auto* button = static_cast<WideOutlinedButton*>(copyButton_);
    // Texts come from the catalogue of the screen the button is on (none yet while it is built).
    if (LocalizationScope::nearest(this)) {
        followText(undoButton_, &AppLocalizations::copyFromUndo);
        // The title is captured by value, so a later change of `copiedFrom_` reaches the label
        // only through another `rebuild()`.
        followText(doneText_, [a = copiedFrom_.value_or(QString())](const AppLocalizations& t) {
            return t.copiedFrom(a);
        });
    }
    // A copy that can be undone comes before everything else: the done box shows even when the
    // candidates have run out.
    if (undo_) {
        button->hide();
        done_->show();
        return;
    }
    done_->hide();
    // Nothing to copy from: the button takes no space at all.
    const bool any = candidates_ && !candidates_().isEmpty();
    button->setVisible(any);
    // Disabled while `apply_` is awaited, so a second copy cannot start before the first has
    // ended.
    button->setEnabled(enabled_ && !busy_);
    button->setShowIcon(!busy_);
    spinner_->setVisible(busy_);
    // The hint's height is used because the button may not have been laid out yet: at 42 the 18
    // pixel spinner sits at y 12.
    spinner_->move(16, (button->sizeHint().height() - 18) / 2);
}

QCoro::Task<> CopyFromButton::pick() {
    // The button can be destroyed during either wait, so this pointer is checked after each
    // `co_await` before a member is touched.
    const QPointer<CopyFromButton> self(this);
    // The list is kept for the whole pick: the title is looked up among the items that were
    // offered, even if the candidates have changed meanwhile.
    const QList<FolderPickItem> items = candidates_ ? candidates_() : QList<FolderPickItem>();
    const std::optional<QString> chosen = co_await showCopyFromSheet(
        this, texts_.hint, items, texts_.emptyText, texts_.searchHint, texts_.title);
    if (!chosen || !self) {
        co_return;
    }
    std::optional<QString> title;
    for (const FolderPickItem& item : items) {
        if (item.id == *chosen) {
            title = item.title;
            break;
        }
    }
    busy_ = true;
    rebuild();
    // The local copy lives in the coroutine's frame, so the function stays alive should the button
    // go during the wait.
    Apply apply = apply_;
    const std::optional<Undo> undo = co_await apply(*chosen);
    if (!self) {
        co_return;
    }
    busy_ = false;
    // No result and an empty undo function both count as a copy that did not happen: the button
    // returns, the user is told, and nothing is reported.
    if (!undo || !*undo) {
        rebuild();
        showTopSnackBar(this, AppLocalizations::of(this).copyFromNoRoom());
        co_return;
    }
    if (reporter_) {
        reporter_(texts_.kind);
    }
    undo_ = *undo;
    // Set before `rebuild()`, which builds the done text from it.
    copiedFrom_ = title;
    rebuild();
}

void CopyFromButton::undoCopy() {
    if (undo_) {
        // Run from a copy, so the function stays intact even if the call changes `undo_`.
        Undo undo = undo_;
        undo();
    }
    // With the function cleared, `rebuild()` leaves the done box and one copy is undone at most
    // once.
    undo_ = nullptr;
    copiedFrom_.reset();
    rebuild();
}

}  // namespace zt
