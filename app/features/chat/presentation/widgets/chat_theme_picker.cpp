/*
 * Lets a user choose a theme for one chat, either as an embedded section or inside a bottom sheet.
 * A tap only hands the choice to ChatThemes::select. No tile or card changes its own look:
 * rebuild() throws the contents away and makes them again when ChatThemes, the app's theme or the
 * parent widget changes. The offered themes, the current one and the scroll offset are worked out
 * anew from ChatThemes on each call. The scroll position is the one thing rebuild() carries over
 * from the old widgets.
 */
#include "features/chat/presentation/widgets/chat_theme_picker.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

#include "core/layout/text_scale.h"
#include "core/navigation/overlays.h"
#include "core/theme/chat_themes.h"
#include "core/theme/theme_cubit.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/theme_follow.h"
#include "features/chat/presentation/widgets/chat_theme_scope.h"
#include "features/chat/roles/presentation/roles_ui.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "l10n/localizations.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"

namespace zt {

namespace {

// A theme's background with a short bar (20 × 8, rounded) of its primary colour in the middle.
void paintSwatch(QPainter& p, const QRectF& box, const ThemeSpec& theme) {
    // Clears the outline pen that the tile's paintEvent has set before it calls this; otherwise
    // each swatch would get a border too.
    p.setPen(Qt::NoPen);
    p.setBrush(theme.colors.bg);
    p.drawRoundedRect(box, 6, 6);
    p.setBrush(theme.colors.primary);
    p.drawRoundedRect(QRectF(box.center().x() - 10, box.center().y() - 4, 20, 8), 4, 4);
}

// "Same as the app": what the app's theme is now, and whether the chat follows it.
class FollowAppTile : public QWidget {
public:
    // Words and check mark are child widgets, while frame and swatches are painted in
    // paintEvent(). `following` is fixed for the tile's life, so a changed choice needs a new
    // tile.
    FollowAppTile(QList<ThemeSpec> swatches, QString subtitle, bool following, std::function<void()> onTap,
                  QWidget* parent)
        : QWidget(parent), swatches_(std::move(swatches)), following_(following), onTap_(std::move(onTap)) {
        setObjectName(QStringLiteral("chat-theme-follow-app"));
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(AppLocalizations::of(parent).chatThemeFollowApp());
        const ZtTokens tokens = zt(parent);
        auto* row = new QHBoxLayout(this);
        // The left margin keeps the painted swatches clear of the words: 12 + 2 × 44 + 12 = 112.
        // Two swatches end at 12 + 44 + 40 = 96, which leaves 16 px before the text. With a single
        // swatch the same room is kept, so the words do not shift.
        row->setContentsMargins(12 + 2 * 44 + 12, 10, 12, 10);
        row->setSpacing(8);
        auto* words = new QVBoxLayout;
        words->setSpacing(2);
        words->addWidget(plainLabel(AppLocalizations::of(parent).chatThemeFollowApp(), 14, QFont::Bold,
                                    tokens.colors.ink, this));
        auto* sub = plainLabel(subtitle, 12, QFont::Normal, tokens.colors.inkMuted, this);
        sub->setObjectName(QStringLiteral("chat-theme-follow-app-subtitle"));
        words->addWidget(sub);
        row->addLayout(words, 1);
        if (following) {
            auto* check = new GlyphIcon(Glyph::checkCircle, 22, tokens.colors.primary, this);
            check->setObjectName(QStringLiteral("chat-theme-follow-app-check"));
            row->addWidget(check, 0, Qt::AlignVCenter);
        }
        setMinimumHeight(64);
    }
    int swatchCount() const { return static_cast<int>(swatches_.size()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ZtTokens tokens = zt(this);
        const qreal r = tokens.borderRadius(12);
        const qreal stroke = following_ ? 2.5 : 1;
        p.setPen(QPen(following_ ? tokens.colors.primary : tokens.colors.line, stroke));
        p.setBrush(Qt::NoBrush);
        // The pen is centred on the path, so the frame is inset by half its width (1.25 px for the
        // 2.5 px stroke) to keep the outer half from being cut off at the widget's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2), r, r);
        qreal x = 12;
        for (const ThemeSpec& theme : swatches_) {
            // Swatches are 40 wide on a step of 44, which leaves gaps of 4 px. At the minimum
            // height of 64 they start at y = (64 − 36) / 2 = 14.
            paintSwatch(p, QRectF(x, (height() - 36) / 2.0, 40, 36), theme);
            x += 44;
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The tap counts on release and only while the pointer is still over the tile, so dragging
        // off it cancels.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) {
            // Runs a local copy, so the function object outlives the call even if the tap leads to
            // this tile, and onTap_ with it, being destroyed.
            const auto tap = onTap_;
            tap();
        }
    }

private:
    QList<ThemeSpec> swatches_;
    bool following_;
    std::function<void()> onTap_;
};

}  // namespace

// --- ChatThemePicker -----------------------------------------------------------------------------

std::function<void(QWidget*, const QString&)>& ChatThemePicker::openThemeShop() {
    // One hook shared by all pickers, returned by reference so that the app can assign it. It
    // starts empty, and an empty std::function tests as false.
    static std::function<void(QWidget*, const QString&)> hook;
    return hook;
}

// column_ and the listeners are set up before the first rebuild(), which fills column_. Without a
// parent that carries localizations this first call builds nothing, and the contents come with the
// later ParentChange event.
ChatThemePicker::ChatThemePicker(QString chatId, ChatThemes& themes, ThemeCubit* app, QWidget* parent)
    : QWidget(parent), chatId_(std::move(chatId)), themes_(&themes), app_(app) {
    setObjectName(QStringLiteral("chat-theme-picker"));
    // A cubit passed in wins over the registered one. With neither, app_ stays null and the
    // follow-app tile shows the light and dark themes of the ChatThemes catalogue.
    if (!app_) {
        locator::Locator& registry = locator::locator();
        if (registry.isRegistered<ThemeCubit>()) {
            app_ = &registry.get<ThemeCubit>();
        }
    }
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(16, 4, 16, 16);
    column_->setSpacing(12);
    connect(&themes, &ChatThemes::changed, this, &ChatThemePicker::rebuild);
    if (app_) {
        app_->listen(this, [this](const ThemeState&) { rebuild(); });
    }
    rebuild();
}

bool ChatThemePicker::event(QEvent* event) {
    // The texts come from the catalogue of the place the picker is put in.
    if (event->type() == QEvent::ParentChange) {
        rebuild();
    } else if (event->type() == QEvent::Show && !scrolled_ && row_) {
        scrolled_ = true;
        // Once, when first shown: the chat's theme in view.
        const QPointer<QScrollArea> row(row_);
        const int offset = initialOffset();
        // Queued because a scroll bar clamps a value to its range, and the range may not be known
        // until the new row has been laid out. The guarded pointer covers a row that is destroyed
        // before the call runs.
        QMetaObject::invokeMethod(
            this,
            [row, offset] {
                if (row) {
                    row->horizontalScrollBar()->setValue(offset);
                }
            },
            Qt::QueuedConnection);
    }
    return QWidget::event(event);
}

QList<ThemeSpec> ChatThemePicker::offered() const {
    QList<ThemeSpec> offered;
    if (!themes_) {
        return offered;
    }
    for (const ThemeSpec& spec : themes_->catalog().ordered()) {
        if (themes_->isOwned(spec)) {
            offered.append(spec);
        }
    }
    return offered;
}

// A stored theme that is no longer offered reads as none: the follow-app tile is then marked and
// no card is. The stored choice itself is not touched. The comparison is on whole specs, not just
// on ids.
std::optional<ThemeSpec> ChatThemePicker::current() const {
    if (!themes_) {
        return std::nullopt;
    }
    const std::optional<ThemeSpec> stored = themes_->themeFor(chatId_);
    if (stored && offered().contains(*stored)) {
        return stored;
    }
    return std::nullopt;
}

int ChatThemePicker::initialOffset() const {
    const std::optional<ThemeSpec> now = current();
    if (!now) {
        return 0;
    }
    const qsizetype at = offered().indexOf(*now);
    // The lead leaves the end of the previous card visible. Place 0 gives −64 and is raised to 0,
    // place 1 gives 138 − 64 = 74, place 3 gives 414 − 64 = 350.
    return at < 0 ? 0 : std::max(0, static_cast<int>(at) * kCardStep - kScrollLead);
}

// A fixed app theme gives one swatch and its own name; otherwise the light and dark pair is shown
// under the automatic name.
QWidget* ChatThemePicker::followAppTile() {
    const AppLocalizations& texts = AppLocalizations::of(this);
    QList<ThemeSpec> swatches;
    QString name = texts.themeAutomatic();
    if (app_) {
        const ThemeState& state = app_->state();
        if (const std::optional<ThemeSpec> fixed = state.fixed()) {
            swatches = {*fixed};
            // A theme without a name is shown by its id, so the subtitle does not end up with a
            // gap.
            name = fixed->name.isEmpty() ? fixed->id : fixed->name;
        } else {
            swatches = {state.catalog.light(), state.catalog.dark()};
        }
    } else if (themes_) {
        swatches = {themes_->catalog().light(), themes_->catalog().dark()};
    }
    // The tap handler takes a guarded pointer and its own copy of the chat id, so it does not
    // depend on the picker and does nothing once ChatThemes is gone.
    const QPointer<ChatThemes> held = themes_;
    const QString chatId = chatId_;
    return followMadeText(new FollowAppTile(
                              swatches, texts.chatThemeFollowAppSubtitle(name), !current().has_value(),
                              [held, chatId] {
                                  if (held) {
                                      // Selecting no theme is how a chat goes back to following
                                      // the app.
                                      async::detach(held->select(chatId, std::nullopt),
                                                    QStringLiteral("ChatThemePick"));
                                  }
                              },
                              this),
                          [a = name](const AppLocalizations& t) { return t.chatThemeFollowAppSubtitle(a); });
}

// Replaces the whole contents in a fixed order: note, follow-app tile, row of cards, shop link.
// The signal handlers can call it at any time, so it must work both on an empty column and on a
// filled one.
void ChatThemePicker::rebuild() {
    // Texts need a localization scope above the picker. Without one, or without ChatThemes, the
    // existing contents are left as they are.
    if (!themes_ || !LocalizationScope::nearest(this)) {
        return;
    }
    // Read before the old row is retired below. −1 means there was no row, which has to differ
    // from 0, a real position at the start.
    const int keptOffset = row_ ? row_->horizontalScrollBar()->value() : -1;
    // Deleting a layout item does not delete the widget it holds, so the widget is retired
    // separately. takeAt(0) returns null once the column is empty.
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            retireWidget(w);
        }
        delete item;
    }
    row_ = nullptr;
    const AppLocalizations& texts = AppLocalizations::of(this);
    const ZtTokens tokens = zt(this);

    auto* note = new QWidget(this);
    note->setObjectName(QStringLiteral("chat-theme-only-you"));
    auto* noteRow = new QHBoxLayout(note);
    noteRow->setContentsMargins(0, 0, 0, 0);
    noteRow->setSpacing(8);
    noteRow->addWidget(new GlyphIcon(Glyph::visibility, 16, tokens.colors.inkMuted, note), 0, Qt::AlignTop);
    auto* noteText =
        followMadeText(plainLabel(texts.chatThemeOnlyYou(), 12, QFont::Normal, tokens.colors.inkMuted, note),
                       &AppLocalizations::chatThemeOnlyYou);
    noteText->setWordWrap(true);
    noteRow->addWidget(noteText, 1);
    column_->addWidget(note);
    column_->addWidget(followAppTile());

    const QList<ThemeSpec> themes = offered();
    const std::optional<ThemeSpec> now = current();
    row_ = new QScrollArea(this);
    row_->setObjectName(QStringLiteral("chat-theme-row"));
    row_->setFrameShape(QFrame::NoFrame);
    row_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    row_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Large text stacks a card's status under its name: the cards grow, and the row with them.
    const int cardHeight =
        ThemePreviewCard::kHeight + int(std::ceil(ThemePreviewCard::stackedExtra(TextScale::of(this))));
    row_->setFixedHeight(cardHeight + 14);
    auto* strip = new QWidget(row_);
    auto* cards = new QHBoxLayout(strip);
    cards->setContentsMargins(0, 0, 0, 0);
    // Card width plus spacing must come to exactly kCardStep, because initialOffset() multiplies
    // by that step to find a card.
    cards->setSpacing(kCardStep - ThemePreviewCard::kWidth);
    const QPointer<ChatThemes> held = themes_;
    const QString chatId = chatId_;
    for (const ThemeSpec& spec : themes) {
        const bool selected = now && now->id == spec.id;
        // The handler keeps its own copy of the id, since `spec` refers into a list that ends with
        // this function.
        const QString id = spec.id;
        auto* card = new ThemePreviewCard(
            spec, selected ? ThemeCardStatus::inUse : ThemeCardStatus::owned,
            selected ? texts.themeInUse() : texts.themeOwned(), std::nullopt, selected,
            [held, chatId, id] {
                if (held) {
                    async::detach(held->select(chatId, id), QStringLiteral("ChatThemePick"));
                }
            },
            strip);
        card->setObjectName(QStringLiteral("chat-theme-") + id);
        card->setFixedSize(ThemePreviewCard::kWidth, cardHeight);
        cards->addWidget(card);
    }
    cards->addStretch(1);
    // Set only after the cards are in the layout: the scroll area does not resize its widget here,
    // so the strip takes its size from its size hint at this moment.
    row_->setWidget(strip);
    // The cards stand on the section's own fill, not on a panel of the scroll area.
    row_->viewport()->setAutoFillBackground(false);
    // Must follow setWidget(), which turns the fill on for the widget it is given.
    strip->setAutoFillBackground(false);
    column_->addWidget(row_);
    // On the first build there is no place to keep, and the Show event chooses the start instead.
    if (keptOffset >= 0) {
        // The row keeps its place when the choice changes.
        const QPointer<QScrollArea> row(row_);
        QMetaObject::invokeMethod(
            this,
            [row, keptOffset] {
                if (row) {
                    row->horizontalScrollBar()->setValue(keptOffset);
                }
            },
            Qt::QueuedConnection);
    }

    // The link appears only if some catalogue theme is not offered and a shop hook is set. A hook
    // assigned later shows up with the next rebuild.
    if (themes.size() < themes_->catalog().ordered().size() && openThemeShop()) {
        QPushButton* shop = followMadeText(kindButton(texts.chatThemeMoreThemes(), "text", this),
                                           &AppLocalizations::chatThemeMoreThemes);
        shop->setObjectName(QStringLiteral("chat-theme-shop"));
        setThemedIcon(shop, Glyph::storefront, &ThemeColors::primary, 18);
        connect(shop, &QPushButton::clicked, this, [this] {
            // Checked again because the hook may have been cleared since the button was made.
            if (openThemeShop()) {
                openThemeShop()(this, chatId_);
            }
        });
        column_->addWidget(shop, 0, Qt::AlignLeft);
    }
}

// The builder holds guarded pointers because it may run after this function returns. The heading
// is looked up now, while `context` is certain to exist.
void showChatThemeSheet(QWidget* context, const QString& chatId, ChatThemes& themes) {
    const QPointer<QWidget> from(context);
    const QPointer<ChatThemes> held(&themes);
    const QString heading = AppLocalizations::of(context).chatThemeTitle();
    BottomSheetOptions options;
    options.scrollControlled = true;
    options.showDragHandle = true;
    showAppBottomSheet(
        context,
        [from, held, chatId, heading]() -> QWidget* {
            auto* sheet = new QWidget(from);
            auto* column = new QVBoxLayout(sheet);
            column->setContentsMargins(16, 0, 16, 16);
            column->setSpacing(12);
            auto* title = new QLabel(heading, sheet);
            QFont font = title->font();
            font.setPixelSize(16);
            font.setWeight(QFont::Medium);
            title->setFont(font);
            column->addWidget(title);
            // If ChatThemes has gone by now, the sheet shows its heading alone. The null cubit
            // makes the picker look for the registered one.
            if (held) {
                column->addWidget(new ChatThemePicker(chatId, *held, nullptr, sheet));
            }
            // Gives the sheet a scope of the same chat, so a theme picked here restyles the sheet
            // as well. Outside a chat the sheet comes back unchanged.
            return ChatThemeScope::carry(from, sheet);
        },
        options, QStringLiteral("chat_theme_sheet"));
}

}  // namespace zt
