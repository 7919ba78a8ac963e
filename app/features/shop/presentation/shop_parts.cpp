/*
 * Turns shop entries into the widgets a shopper sees: item tiles, pack tiles, the season banner
 * and the balance button, plus the dates and names they show. A tile constructor first builds its
 * thumbnail, tag and bottom row from the entry, then hands them to ShopTileFrame, which takes them
 * in as children and lays them out. Sizes, fonts and labels are worked out at construction, while
 * painting looks the theme up again. Two replaceable functions are shared by the whole process:
 * the source of the current user, and what a tap on the balance button does.
 */
#include "features/shop/presentation/shop_parts.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

#include "core/cosmetics/avatar_decoration.h"
#include "core/cosmetics/bubble_sample.h"
#include "core/cosmetics/card_frame_sample.h"
#include "core/cosmetics/name_frames.h"
#include "core/cosmetics/nameplate_decoration.h"
#include "core/cosmetics/profile_effect_layer.h"
#include "core/cosmetics/step_image.h"
#include "core/images/instant_image.h"
#include "core/layout/text_scale.h"
#include "core/services/credits_service.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/row_fills.h"
#include "core/theme/toolkit_theme.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/username_rules.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/theme_follow.h"
#include "features/character/presentation/widgets/character_avatar.h"
#include "features/profile/presentation/purchase_credits_screen.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;
using cosmetics::AvatarDecoration;
using cosmetics::ProfileEffectLayer;

namespace {

QString number(qint64 value) {
    return QString::number(value);
}

// The size is rounded to whole pixels after scaling: 14 at a text scale of 1.3 gives 18.2, so 18.
// The floor of 1 is there because Qt refuses a pixel size of zero or less.
QFont scaledFont(const QWidget* context, double pixelSize, bool bold) {
    QFont font = context->font();
    font.setPixelSize(std::max(1, int(std::lround(pixelSize * TextScale::of(context)))));
    font.setBold(bold);
    return font;
}

// A default scheme stands in when no theme is found above the widget, so callers need no null
// check, though they may still have to test single colours for validity.
ColorScheme schemeOf(const QWidget* context) {
    const std::shared_ptr<const ToolkitTheme> theme = ThemeScope::of(context);
    return theme ? theme->scheme : ColorScheme{};
}

// A label that keeps one line and elides the end.
class OneLine : public QWidget {
public:
    // The height is fixed from the font given here, so changing the font later would need a new
    // fixed height as well.
    OneLine(QString text, QFont font, QColor colour, QWidget* parent)
        : QWidget(parent), text_(std::move(text)) {
        colour_.set(this, colour);
        setFont(font);
        setFixedHeight(QFontMetrics(font).height());
        // Ignored makes the layout disregard the width hint, so a long title is elided within its
        // tile instead of forcing the tile wider.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    const QString& text() const { return text_; }
    QSize sizeHint() const override {
        return {QFontMetrics(font()).horizontalAdvance(text_), QFontMetrics(font()).height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Where no followed colour can be had for this widget, the palette's own text colour is
        // used.
        painter.setPen(colour_.at(this).value_or(palette().color(QPalette::WindowText)));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(font()).elidedText(text_, Qt::ElideRight, width()));
    }

private:
    QString text_;
    FollowedColour colour_;
};

// The profile effect's box: the highest surface container with the theme's corners of 10.
class EffectBox : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal r = zt(this).borderRadius(10);
        fillRoundedRect(painter, QRectF(rect()), r, r, schemeOf(this).surfaceContainerHighest);
    }
};

// The soft panel behind a tile's thumbnail: the thumbnail centred, scaled down to fit (never up),
// the tag at the top-left corner.
class ThumbPanel : public QWidget {
public:
    // Both widgets arrive made with some other parent and become children of the panel, which then
    // places them by hand in resizeEvent, as there is no layout here. `tag` may be null.
    ThumbPanel(QWidget* thumbnail, ShopTag* tag, QWidget* parent)
        : QWidget(parent), thumbnail_(thumbnail), tag_(tag) {
        thumbnail_->setParent(this);
        if (tag_) {
            tag_->setParent(this);
            // Siblings paint in stacking order, so the tag is lifted above the thumbnail it
            // overlaps.
            tag_->raise();
        }
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ZtTokens tokens = zt(this);
        QColor tint = tokens.colors.primary;
        // The tint is laid on a little stronger in dark themes, 12% against 7%.
        tint.setAlphaF(tokens.isDark() ? 0.12 : 0.07);
        const qreal r = tokens.borderRadius(10);
        // In bands: a panel this tall is spans enough for QPainter to hand its fill to its threads, for
        // every tile on every frame of a scrolling shop.
        fillRoundedRect(painter, QRectF(rect()), r, r, tint);
    }
    void resizeEvent(QResizeEvent*) override {
        // A thumbnail without a valid size hint is measured by its current size instead.
        const QSize natural = thumbnail_->sizeHint().isValid() ? thumbnail_->sizeHint() : thumbnail_->size();
        // The tighter side decides, and the 1.0 keeps small thumbnails from growing. An 84 by 84
        // thumbnail in a panel of 60 by 42 gets min(1, 0.71, 0.5) = 0.5, so it is placed as 42 by
        // 42 at x = 9, y = 0. The floor of 1 avoids dividing by zero for an empty size.
        const double scale = std::min({1.0, double(width()) / std::max(1, natural.width()),
                                       double(height()) / std::max(1, natural.height())});
        const QSize shown(int(natural.width() * scale), int(natural.height() * scale));
        // Scaling here means a smaller geometry, not a painter transform: the thumbnail has to
        // cope with being given less than its hint.
        thumbnail_->setGeometry(
            QRect(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown));
        if (tag_) {
            // The tag keeps 6 pixels clear on both sides, so a hint of 120 in a panel 100 wide is
            // cut to 88. Its height is left alone, and ShopTag elides its text to the width it
            // gets.
            const QSize tagSize = tag_->sizeHint().boundedTo(QSize(width() - 12, tag_->sizeHint().height()));
            tag_->setGeometry(QRect(QPoint(6, 6), tagSize));
        }
    }

private:
    QWidget* thumbnail_;
    ShopTag* tag_;
};

// A dressed avatar of the user: border and effect round the plain picture, drawn still or animated.
QWidget* dressedAvatar(double radius, const std::optional<QString>& border,
                       const std::optional<QString>& effect, bool animate, QWidget* parent) {
    CharacterAvatar* face = shopMyPicture(radius);
    // The last two flags are opposites, so a decoration is asked either to animate or to be still,
    // never both.
    auto* decoration = new AvatarDecoration(face, radius, border, effect, animate, !animate, parent);
    decoration->setAttribute(Qt::WA_TransparentForMouseEvents);
    return decoration;
}

}  // namespace

// Only the three text lines grow with the text scale; the 110, 6 and 12 are fixed. At scale 1 that
// is 20.3 + 110 + 16.8 + 6 + 20.3 + 12 = 185.4, and at 1.5 it is 86.1 + 128 = 214.1. A change to
// the font sizes in ShopTileFrame or ShopPrice has to be carried over here.
double ShopTileSize::height(double textScale) {
    const auto s = [textScale](double x) { return x * textScale; };
    return 1.45 * s(14) + 110 + 1.4 * s(12) + 6 + 1.45 * s(14) + 12;
}

// English takes a fixed day-then-month form, such as "5 March". Other languages go through ICU,
// and a failure at either check falls back to that same order with the month name from Qt's
// locale.
QString shopDate(const QString& localeName, const QDate& date) {
    const QLocale locale(localeName);
    if (locale.language() == QLocale::English || localeName.startsWith(u"en"_s)) {
        return QLocale(QLocale::English).toString(date, u"d MMMM"_s);
    }
    // Qt has no skeletons: ICU's pattern generator gives the locale's month-and-day form.
    UErrorCode status = U_ZERO_ERROR;
    // Names such as "pt-BR" become "pt_BR" for ICU. The temporary byte array lives until the end
    // of this statement, which is long enough because the ICU locale keeps its own copy.
    const icu::Locale icuLocale(localeName.toUtf8().replace('-', '_').constData());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale, status));
    if (U_FAILURE(status) || !generator) {
        return locale.toString(date, u"d MMMM"_s);
    }
    // ICU calls do nothing once `status` holds a failure, so the single check after the formatter
    // is made covers this call too.
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString("MMMMd"), status);
    icu::SimpleDateFormat format(pattern, icuLocale, status);
    if (U_FAILURE(status)) {
        return locale.toString(date, u"d MMMM"_s);
    }
    // The formatter takes ownership of the time zone, so it must not be deleted here.
    format.adoptTimeZone(icu::TimeZone::createTimeZone("UTC"));
    // Noon in UTC, formatted in UTC, keeps the calendar day as given. With the formatter on the
    // machine's own zone, a far eastern or western offset could push it to the neighbouring day.
    const UDate when = double(QDateTime(date, QTime(12, 0), Qt::UTC).toMSecsSinceEpoch());
    icu::UnicodeString text;
    format.format(when, text);
    // The length is passed because ICU's buffer need not end in a null. Both sides hold UTF-16, so
    // the units are copied without conversion.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// The day is read in the time zone the value already carries; nothing is converted to local time
// first.
QString shopDate(const QWidget* context, const QDateTime& date) {
    return shopDate(AppLocalizations::of(context).localeName(), date.date());
}

// The switch has no default, so a compiler can warn when a new kind is added without a name. The
// empty string after it is only for a value outside the enumerators.
QString shopKindName(const AppLocalizations& l10n, CosmeticKind kind) {
    switch (kind) {
        case CosmeticKind::border:
            return l10n.avatarBorder();
        case CosmeticKind::avatarEffect:
            return l10n.avatarEffect();
        case CosmeticKind::profileEffect:
            return l10n.profileEffect();
        case CosmeticKind::bubble:
            return l10n.chatBubble();
        case CosmeticKind::cardFrame:
            return l10n.cardFrame();
        case CosmeticKind::nameplate:
            return l10n.nameplate();
        case CosmeticKind::nameFont:
            return l10n.nameFonts();
        case CosmeticKind::nameFrame:
            return l10n.nameFrames();
    }
    return {};
}

// Name fonts and name frames use the same strings as in shopKindName, as those are plural already.
// A new kind has to be added in both functions.
QString shopKindPlural(const AppLocalizations& l10n, CosmeticKind kind) {
    switch (kind) {
        case CosmeticKind::border:
            return l10n.shopKindBorders();
        case CosmeticKind::avatarEffect:
            return l10n.shopKindAvatarEffects();
        case CosmeticKind::profileEffect:
            return l10n.shopKindProfileEffects();
        case CosmeticKind::bubble:
            return l10n.shopKindBubbles();
        case CosmeticKind::cardFrame:
            return l10n.shopKindCardFrames();
        case CosmeticKind::nameplate:
            return l10n.shopKindBackdrops();
        case CosmeticKind::nameFont:
            return l10n.nameFonts();
        case CosmeticKind::nameFrame:
            return l10n.nameFrames();
    }
    return {};
}

// Returned by reference so that the app can assign the source once at start or replace it later.
// The function-local static is made on first use, which avoids any dependence on the order of
// static initialisation.
std::function<std::optional<ShopMe>()>& ShopMe::source() {
    static std::function<std::optional<ShopMe>()> source;
    return source;
}

namespace {
// An empty std::function throws when called, so an unset source is treated as having no user.
std::optional<ShopMe> me() {
    return ShopMe::source() ? ShopMe::source()() : std::nullopt;
}
}  // namespace

// Picks the name, or the username when the name is absent or blank, then strips its styling. With
// the name "  " and the username "ana" the result starts from "ana"; with no user, the sanitiser
// gets nothing and the fallback "?".
QString shopMyName(const std::optional<ShopMe>& who) {
    const std::optional<QString> raw =
        who ? (who->name && !who->name->trimmed().isEmpty() ? who->name : who->username) : std::nullopt;
    const QString sanitized = sanitizeUsername(raw, u"?"_s);
    QString plain = sanitized;
    // The frame comes off before the font is undone, so the lookup sees the frame's characters as
    // they were written and not after the font mapping has had a chance to change them.
    if (const NameFrame* frame = NameFrames::frameOf(plain)) {
        plain = frame->unwrap(plain);
    }
    plain = NameFonts::plain(plain);
    // A name that is blank once its styling is gone would leave nothing to show, so the styled
    // form is kept in that case.
    return plain.trimmed().isEmpty() ? sanitized : plain;
}

QString shopMyName() {
    return shopMyName(me());
}

std::optional<QString> shopPictureUrl() {
    const std::optional<ShopMe> who = me();
    return who ? who->pictureUrl : std::nullopt;
}

CharacterAvatar* shopMyPicture(double radius, QWidget* parent) {
    auto* avatar = new CharacterAvatar(parent);
    avatar->setAvatar({.name = shopMyName(), .imageUrl = shopPictureUrl(), .radius = radius});
    avatar->setFixedSize(int(std::ceil(2 * radius)), int(std::ceil(2 * radius)));
    return avatar;
}

// ---- ShopTag ----

ShopTag::ShopTag(QString text, ShopTone tone, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), tone_(tone) {
    // The text scale and base font come from the parent when there is one, and are fixed from then
    // on.
    setFont(scaledFont(parent ? parent : this, 11, true));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Maximum lets a layout shrink the tag below its hint but not stretch it, so the pill stays
    // tight around its word.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

// Returns the background first and the text colour second. The two must be chosen as a pair, as
// each is meant to be read on the other.
std::pair<QColor, QColor> ShopTag::colorsOf(ShopTone tone, const QWidget* context) {
    const ColorScheme scheme = schemeOf(context);
    const ZtTokens tokens = zt(context);
    const auto either = [](const QColor& preferred, const QColor& fallback) {
        return preferred.isValid() ? preferred : fallback;
    };
    switch (tone) {
        case ShopTone::plain: {
            // A theme whose secondary container is its primary one would give the "New" mark the
            // look of the "Owned" one: the secondary colour then tells them apart.
            const QColor owned = either(tokens.colors.primaryContainer, tokens.colors.primary);
            // `owned` is worked out just as the owned tone's background is below, so the
            // comparison is with the colour really shown there. Changing one without the other
            // would let the two marks look alike again.
            if (scheme.secondaryContainer.isValid() && scheme.secondaryContainer != owned) {
                return {scheme.secondaryContainer, scheme.onSecondaryContainer};
            }
            return {tokens.colors.secondary, tokens.colors.onSecondary};
        }
        case ShopTone::season:
            return {tokens.colors.primary, tokens.colors.onPrimary};
        case ShopTone::owned:
            // Background and ink test the same container colour: if it is missing, both fall back
            // to the primary pair, and the ink still suits its background.
            return {either(tokens.colors.primaryContainer, tokens.colors.primary),
                    tokens.colors.primaryContainer.isValid() ? tokens.colors.onPrimaryContainer
                                                             : tokens.colors.onPrimary};
    }
    return {tokens.colors.primary, tokens.colors.onPrimary};
}

QSize ShopTag::sizeHint() const {
    // The word's exact width rounded up: a width rounded down is a hair short of what the elision
    // in paintEvent measures, and the word is cut to "N…".
    const QFontMetricsF metrics(font());
    // The 17 is the padding of 8 on each side plus one spare pixel. A word 30.2 wide asks for 31 +
    // 17 = 48, and paintEvent then has 48 - 16 = 32 to fit it in. The padding there and here must
    // change together.
    return {int(std::ceil(metrics.horizontalAdvance(text_))) + 17, int(std::ceil(metrics.height())) + 6};
}

QSize ShopTag::minimumSizeHint() const {
    // Wide enough for the side padding and 8 pixels of text, which leaves the elision something to
    // work with when space runs out.
    return {24, sizeHint().height()};
}

void ShopTag::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto [background, ink] = colorsOf(tone_, this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    // A radius of half the height turns the rectangle into a pill at whatever text size.
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    painter.setPen(ink);
    painter.drawText(rect().adjusted(8, 0, -8, 0), Qt::AlignCenter,
                     QFontMetrics(font()).elidedText(text_, Qt::ElideRight, width() - 16));
}

// ---- ShopPrice ----

ShopPrice::ShopPrice(int credits, std::optional<int> former, QWidget* parent)
    : QWidget(parent), credits_(credits), former_(former) {
    setFont(scaledFont(parent ? parent : this, 14, true));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

// The former price counts only when it is really higher: 80 against 100 shows the 100 struck
// through, while 100 against 100 shows just the one number. Measuring and painting both ask here,
// so they agree.
std::optional<int> ShopPrice::shownFormer() const {
    return former_ && credits_ < *former_ ? former_ : std::nullopt;
}

QSize ShopPrice::sizeHint() const {
    const QFontMetrics metrics(font());
    // The 18 is the diamond's 14 plus a gap of 4. These offsets are repeated in paintEvent, and a
    // change in one place only would clip the numbers or leave a hole.
    int width = 18 + metrics.horizontalAdvance(number(credits_));
    if (const std::optional<int> former = shownFormer()) {
        QFont small = font();
        small.setBold(false);
        // Whole-number arithmetic: a font of 14 gives 70 / 6, so 11. The size has to match the one
        // used in paintEvent.
        small.setPixelSize(std::max(1, font().pixelSize() * 5 / 6));
        width += 6 + QFontMetrics(small).horizontalAdvance(number(*former));
    }
    return {width, metrics.height()};
}

QSize ShopPrice::minimumSizeHint() const {
    // A price is not elided, so its full width is also its minimum; a shortened number would read
    // as a different price.
    return sizeHint();
}

void ShopPrice::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ZtTokens tokens = zt(this);
    const QFontMetrics metrics(font());
    // With a small text scale the row can be lower than 14, and the diamond then shrinks with it
    // instead of being cut.
    const int glyph = std::min(14, height());
    painter.drawPixmap(0, (height() - glyph) / 2,
                       glyphIcon(Glyph::diamond, tokens.colors.primary, glyph).pixmap(glyph));
    painter.setPen(tokens.colors.primary);
    const QString credits = number(credits_);
    painter.drawText(QRect(18, 0, width() - 18, height()), Qt::AlignLeft | Qt::AlignVCenter, credits);
    if (const std::optional<int> former = shownFormer()) {
        QFont small = font();
        small.setBold(false);
        small.setStrikeOut(true);
        small.setPixelSize(std::max(1, font().pixelSize() * 5 / 6));
        painter.setFont(small);
        painter.setPen(tokens.colors.inkMuted);
        // Follows the sums in sizeHint: a price 30 wide puts the former one at 18 + 30 + 6 = 54.
        const int x = 18 + metrics.horizontalAdvance(credits) + 6;
        painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         number(*former));
    }
}

// ---- CosmeticThumb ----

CosmeticThumb::CosmeticThumb(const CosmeticItem& item, double size, QWidget* parent) : QWidget(parent) {
    // Each kind sets `natural_`, which becomes the size hint that ThumbPanel scales from, and the
    // kinds with a sample also set `inner`. The samples are made in their still form, as many
    // tiles can be on screen at once.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QString());
    QWidget* inner = nullptr;
    switch (item.kind) {
        case CosmeticKind::nameplate: {
            // The width follows `size` within limits: 132, as the item tile passes, gives 124,
            // while 50 is raised to 56 and 200 is held at 140.
            const double width = std::clamp(size - 8, 56.0, 140.0);
            inner = new NameplateSample(item.id, width, 44, false, this);
            natural_ = QSize(int(width), 44);
            break;
        }
        case CosmeticKind::cardFrame: {
            natural_ = QSize(72, 64);
            // The sample is made without a parent and handed to the snapshot view, together with
            // the size to show it at.
            auto* sample = new cosmetics::CardFrameSample(item.id, false);
            inner = new cosmetics::StillSnapshotView(sample, natural_, this);
            break;
        }
        case CosmeticKind::bubble: {
            auto* sample = new cosmetics::BubbleSample(
                item.id, AppLocalizations::of(parent ? parent : this).bubbleSampleShort(), std::nullopt, 12,
                false, this);
            // The bubble's size depends on its translated text, so it is taken from the sample and
            // not fixed in advance.
            natural_ = sample->sizeHint();
            inner = sample;
            break;
        }
        case CosmeticKind::profileEffect: {
            natural_ = QSize(72, 60);
            auto* box = new EffectBox;
            // The box gets its size before the effect layer is added, because no layout manages
            // the layer: its geometry is copied from the box's rectangle just below and would be
            // wrong if the box were still unsized.
            box->setFixedSize(natural_);
            auto* layer =
                new ProfileEffectLayer(item.id, false, 0, zt(parent ? parent : this).borderRadius(10), box);
            layer->setGeometry(box->rect());
            inner = new cosmetics::StillSnapshotView(box, natural_, this);
            break;
        }
        case CosmeticKind::border:
        case CosmeticKind::avatarEffect: {
            // The item's id goes to exactly one of the two decoration slots, and the other stays
            // empty.
            const bool border = item.kind == CosmeticKind::border;
            inner = dressedAvatar(24, border ? std::optional(item.id) : std::nullopt,
                                  border ? std::nullopt : std::optional(item.id), false, this);
            // The avatar is 48 across, so 84 leaves 18 pixels on each side for what reaches beyond
            // its edge.
            natural_ = QSize(84, 84);
            break;
        }
        case CosmeticKind::nameFont:
        case CosmeticKind::nameFrame:
            natural_ = QSize(int(size), int(size));
            break;
    }
    // Kinds that set no sample get no layout, but their size hint still reserves the space.
    if (inner) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(inner, 0, Qt::AlignCenter);
    }
}

QSize CosmeticThumb::sizeHint() const {
    return natural_;
}

// ---- PackArt ----

PackArt::PackArt(const ShopPackEntry& entry, double height, std::optional<double> width, bool animate,
                 QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    std::optional<QString> border;
    std::optional<QString> effect;
    std::optional<QString> plate;
    // The first piece of each kind wins and later ones of that kind are passed over. Pieces of
    // other kinds are not drawn, though they still count in the tile's text.
    for (const ShopItemEntry& piece : entry.pieces) {
        if (piece.item.kind == CosmeticKind::border && !border) {
            border = piece.item.id;
        } else if (piece.item.kind == CosmeticKind::avatarEffect && !effect) {
            effect = piece.item.id;
        } else if (piece.item.kind == CosmeticKind::nameplate && !plate) {
            plate = piece.item.id;
        }
    }
    // `e` is the avatar's radius. A height of 84 gives a radius of 25.2, a natural width of 134
    // and a gap of 15 between two avatars; a height of 120 gives 36, 192 and 21.
    const double e = 0.3 * height;
    natural_ = QSize(int(width.value_or(1.6 * height)), int(height));
    // The art's height is its own: a nameplate around the avatars measures only them, and the layouts
    // above ask that measure first, which left the decorations cut off at the avatars' height.
    setFixedHeight(natural_.height());
    // Made without a parent because its place is settled only at the end: inside the nameplate if
    // the pack has one, else directly in this widget.
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(0.6 * e));
    row->addStretch(1);
    // A pack with both a border and an effect shows them on separate avatars, so that each can be
    // seen by itself. With one of them, or neither, a single avatar carries what there is.
    if (border && effect) {
        row->addWidget(dressedAvatar(e, border, std::nullopt, animate, box), 0, Qt::AlignCenter);
        row->addWidget(dressedAvatar(e, std::nullopt, effect, animate, box), 0, Qt::AlignCenter);
        avatars_ = 2;
    } else {
        row->addWidget(dressedAvatar(e, border, effect, animate, box), 0, Qt::AlignCenter);
    }
    row->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (plate) {
        plate_ = true;
        layout->addWidget(new NameplateDecoration(box, plate, {}, std::nullopt, true, animate, this));
    } else {
        box->setParent(this);
        layout->addWidget(box);
    }
}

QSize PackArt::sizeHint() const {
    return natural_;
}

// ---- ShopTileFrame ----

ShopTileFrame::ShopTileFrame(QWidget* thumbnail, const QString& title, const QString& subtitle,
                             QWidget* bottom, ShopTag* tag, std::function<void()> onTap,
                             const QString& semanticLabel, QWidget* parent)
    : CardButton(std::move(onTap), parent), thumbnail_(thumbnail), tag_(tag), label_(semanticLabel) {
    // The thumbnail, tag and bottom row come in as finished widgets, made by the subclasses before
    // this object existed, and are moved under the tile here.
    setAccessibleName(semanticLabel);
    const ZtTokens tokens = zt(parent ? parent : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(0);
    panel_ = new ThumbPanel(thumbnail, tag, this);
    // The panel alone has a stretch, so it takes the height left over once the text rows and
    // spacing have theirs.
    column->addWidget(panel_, 1);
    column->addSpacing(6);
    title_ = new OneLine(title, scaledFont(parent ? parent : this, 14, true), tokens.colors.ink, this);
    column->addWidget(title_);
    subtitle_ =
        new OneLine(subtitle, scaledFont(parent ? parent : this, 12, false), tokens.colors.inkMuted, this);
    column->addWidget(subtitle_);
    bottom->setParent(this);
    // Aligned left so that the price or tag keeps its own width instead of being stretched across
    // the tile.
    column->addWidget(bottom, 0, Qt::AlignLeft);
}

QString ShopTileFrame::title() const {
    // The cast holds because the constructor stores a OneLine in `title_` and in `subtitle_`.
    // Putting another kind of widget there would make both getters undefined behaviour.
    return static_cast<OneLine*>(title_)->text();
}

QString ShopTileFrame::subtitle() const {
    return static_cast<OneLine*>(subtitle_)->text();
}

void ShopTileFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ZtTokens tokens = zt(this);
    // Keyboard focus shows only in the colour of the outline, so the tile does not shift or change
    // size when it gains focus.
    painter.setPen(QPen(hasFocus() ? tokens.colors.primary : tokens.colors.line, 1));
    painter.setBrush(tokens.colors.surface);
    const qreal r = tokens.borderRadius(14);
    // The half-pixel inset centres the 1-pixel outline on whole pixels; drawn on the bare
    // rectangle, half of it would fall outside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
}

// ---- ShopItemTile ----

namespace {

QString itemSubtitle(const AppLocalizations& l10n, const ShopItemEntry& entry) {
    QString subtitle = shopKindName(l10n, entry.item.kind);
    if (entry.still()) {
        subtitle += u" · "_s + l10n.shopStill();
    }
    return subtitle;
}

QWidget* itemBottom(const ShopItemEntry& entry, QWidget* parent) {
    if (entry.owned) {
        return new ShopTag(AppLocalizations::of(parent).shopOwned(), ShopTone::owned, parent);
    }
    // A single item has no former price to strike through; only packs pass one.
    return new ShopPrice(entry.price, std::nullopt, parent);
}

// Returns null for an absent tag, which ThumbPanel accepts.
ShopTag* tagFor(const std::optional<std::pair<QString, ShopTone>>& tag, QWidget* parent) {
    return tag ? new ShopTag(tag->first, tag->second, parent) : nullptr;
}

}  // namespace

// A tile has room for one tag, and a deadline outranks novelty: an item that is both new and on a
// dated offer shows the date. An offer without an end date falls through to the novelty check.
std::optional<std::pair<QString, ShopTone>> ShopItemTile::tagOf(const ShopItemEntry& entry,
                                                                const QWidget* context) {
    const AppLocalizations& l10n = AppLocalizations::of(context);
    if (entry.offer && entry.offer->until) {
        return std::pair(l10n.shopUntil(shopDate(context, *entry.offer->until)), ShopTone::season);
    }
    if (entry.isNewOn(shopToday())) {
        return std::pair(l10n.featureBadgeNew(), ShopTone::plain);
    }
    return std::nullopt;
}

// The parts are made with `parent` and not `this`, because they are built before the base class is
// constructed. ShopTileFrame moves them under the tile. The accessible label joins name, kind and
// either the price or the owned word, as the tile is read out as one button.
ShopItemTile::ShopItemTile(const ShopItemEntry& entry, std::function<void()> onTap, QWidget* parent)
    : ShopTileFrame(new CosmeticThumb(entry.item, 132, parent), entry.item.name,
                    itemSubtitle(AppLocalizations::of(parent), entry), itemBottom(entry, parent),
                    tagFor(tagOf(entry, parent), parent), std::move(onTap),
                    QStringList{entry.item.name, itemSubtitle(AppLocalizations::of(parent), entry),
                                entry.owned ? AppLocalizations::of(parent).shopOwned() : number(entry.price)}
                        .join(u", "_s),
                    parent) {
    setObjectName(u"shop-item-"_s + entry.item.id);
}

// ---- ShopPackTile ----

QString ShopPackTile::piecesText(const AppLocalizations& l10n, const ShopPackEntry& entry) {
    const int count = int(entry.pieces.size());
    const int owned = entry.ownedCount();
    // The owned count is given only for a partly owned pack: 1 of 4 uses that form, while 0 of 4,
    // or a pack with nothing missing, uses the plain count.
    if (owned > 0 && !entry.quote.missing.isEmpty()) {
        return l10n.shopPiecesOwned(count, owned);
    }
    return l10n.shopPieceCount(count);
}

namespace {

QWidget* packBottom(const ShopPackEntry& entry, QWidget* parent) {
    if (entry.owned()) {
        return new ShopTag(AppLocalizations::of(parent).shopOwned(), ShopTone::owned, parent);
    }
    // The total of the pieces bought singly goes in as the former price. A quote of 300 against
    // 400 shows both, and one that saves nothing shows just 300, as ShopPrice drops a former price
    // that is not higher.
    return new ShopPrice(entry.quote.price, entry.quote.singleTotal, parent);
}

ShopTag* packTag(const ShopPackEntry& entry, QWidget* parent) {
    if (!entry.pack.until) {
        return nullptr;
    }
    return new ShopTag(AppLocalizations::of(parent).shopUntil(shopDate(parent, *entry.pack.until)),
                       ShopTone::season, parent);
}

}  // namespace

// The art is still here, unlike in SeasonBanner, since a listing may hold many packs.
ShopPackTile::ShopPackTile(const ShopPackEntry& entry, std::function<void()> onTap, QWidget* parent)
    : ShopTileFrame(
          new PackArt(entry, 84, std::nullopt, false, parent),
          AppLocalizations::of(parent).shopPackName(entry.pack.name),
          piecesText(AppLocalizations::of(parent), entry), packBottom(entry, parent), packTag(entry, parent),
          std::move(onTap),
          QStringList{AppLocalizations::of(parent).shopPackName(entry.pack.name),
                      piecesText(AppLocalizations::of(parent), entry),
                      entry.owned() ? AppLocalizations::of(parent).shopOwned() : number(entry.quote.price)}
              .join(u", "_s),
          parent) {
    setObjectName(u"shop-pack-"_s + entry.pack.id);
}

// ---- SeasonBanner ----

SeasonBanner::SeasonBanner(const ShopPackEntry& entry, std::function<void()> onTap, QWidget* parent)
    : CardButton(std::move(onTap), parent) {
    setObjectName(u"shop-season-banner"_s);
    const AppLocalizations& l10n = AppLocalizations::of(parent ? parent : this);
    const ZtTokens tokens = zt(parent ? parent : this);
    // Matches the background picked in paintEvent, which tests the same container colour; the two
    // choices have to stay in step for the text to be readable.
    const QColor ink =
        tokens.colors.primaryContainer.isValid() ? tokens.colors.onPrimaryContainer : tokens.colors.onPrimary;
    auto* column = new QVBoxLayout(this);
    // No side margins on the outer column, so the art can span the whole banner; the details below
    // bring their own 16.
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(6);
    column->addWidget(new PackArt(entry, 120, std::nullopt, true, this));
    auto* details = new QVBoxLayout;
    details->setContentsMargins(16, 4, 16, 0);
    details->setSpacing(6);
    const QString until =
        l10n.shopUntil(shopDate(parent ? parent : this, entry.pack.until.value_or(shopToday())));
    details->addWidget(new ShopTag(until, ShopTone::season, this), 0, Qt::AlignLeft);
    auto* title = new QLabel(this);
    // The pack's name is captured by value because `entry` is a reference that may be gone when
    // the language changes and the text is made again.
    followText(title, [a = entry.pack.name](const AppLocalizations& t) { return t.shopPackName(a); });
    title->setObjectName(u"shop-season-title"_s);
    QFont titleFont = scaledFont(parent ? parent : this, 22, true);
    titleFont.setWeight(QFont::ExtraBold);
    title->setFont(titleFont);
    followRole(title, QPalette::WindowText, ink);
    details->addWidget(title);
    auto* pieces = new QLabel(ShopPackTile::piecesText(l10n, entry), this);
    followRole(pieces, QPalette::WindowText, ink);
    details->addWidget(pieces);
    if (entry.owned()) {
        details->addWidget(followMadeText(new ShopTag(l10n.shopOwned(), ShopTone::owned, this),
                                          &AppLocalizations::shopOwned),
                           0, Qt::AlignLeft);
    } else {
        details->addWidget(new ShopPrice(entry.quote.price, entry.quote.singleTotal, this), 0, Qt::AlignLeft);
    }
    column->addLayout(details);
    QStringList label{l10n.shopPackName(entry.pack.name), until};
    // The price is read out only while there is something to buy.
    if (!entry.owned()) {
        label.append(number(entry.quote.price));
    }
    label_ = label.join(u", "_s);
    setAccessibleName(label_);
}

void SeasonBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ZtTokens tokens = zt(this);
    // The focus ring is 2 wide, so the rectangle is drawn 1 pixel in to keep the ring inside the
    // widget. Without focus there is no outline and the fill reaches the edges.
    painter.setPen(hasFocus() ? QPen(tokens.colors.primary, 2) : QPen(Qt::NoPen));
    painter.setBrush(tokens.colors.primaryContainer.isValid() ? tokens.colors.primaryContainer
                                                              : tokens.colors.primary);
    const qreal r = tokens.borderRadius(18);
    painter.drawRoundedRect(hasFocus() ? QRectF(rect()).adjusted(1, 1, -1, -1) : QRectF(rect()), r, r);
}

// ---- ShopBalanceButton ----

std::function<void(QWidget*)>& ShopBalanceButton::opener() {
    // The default opens the credits screen. The task is detached because a tap handler has nothing
    // to await it with; the name passed along labels it.
    static std::function<void(QWidget*)> open = [](QWidget* context) {
        async::detach(PurchaseCreditsScreen::open(context), u"ShopBalance"_s);
    };
    return open;
}

// Asks the locator whether the service is registered before fetching it, and passes null on
// otherwise, which the other constructor shows as a balance of 0.
ShopBalanceButton::ShopBalanceButton(QWidget* parent)
    : ShopBalanceButton(locator::locator().isRegistered<CreditsService>()
                            ? &locator::locator().get<CreditsService>()
                            : nullptr,
                        parent) {}

ShopBalanceButton::ShopBalanceButton(CreditsService* credits, QWidget* parent)
    : CardButton(
          [this] {
              // The opener is looked up at each tap, so one assigned after the button was made
              // still takes effect, and an empty one makes the tap do nothing.
              if (opener()) {
                  opener()(this);
              }
          },
          parent) {
    setObjectName(u"shop-balance"_s);
    const AppLocalizations& l10n = AppLocalizations::of(parent ? parent : this);
    followToolTip(this, &AppLocalizations::shopGetMoreCredits);
    setAccessibleDescription(l10n.shopGetMoreCredits());
    if (credits) {
        // The current value is shown at once, since the signal reports only later changes. With
        // `this` as the context object, Qt drops the connection when the button is destroyed, so
        // the lambda cannot run on a dead button.
        showBalance(credits->balanceNotifier().value());
        connect(&credits->balanceNotifier(), &BalanceNotifier::valueChanged, this,
                [this](std::optional<qint64> value) { showBalance(value); });
    } else {
        showBalance(std::nullopt);
    }
}

void ShopBalanceButton::showBalance(std::optional<qint64> balance) {
    // A balance that is not known is shown as 0.
    balance_ = balance.value_or(0);
    setAccessibleName(AppLocalizations::of(this).shopBalanceLabel(balance_));
    // The width depends on the number of digits: going from 99 to 100 needs more room, so the
    // layout has to ask for the size again, and a repaint alone would not do.
    updateGeometry();
    update();
}

QSize ShopBalanceButton::sizeHint() const {
    const QFontMetrics metrics(font());
    // From left to right: margin, diamond, gap, number, gap, plus sign, margin. That is 68 beside
    // the number, so one 40 wide gives 108. paintEvent relies on the same offsets.
    return {12 + 16 + 6 + metrics.horizontalAdvance(number(balance_)) + 6 + 16 + 12,
            std::max(32, metrics.height() + 12)};
}

void ShopBalanceButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ZtTokens tokens = zt(this);
    const std::shared_ptr<const ToolkitTheme> theme = ThemeScope::of(this);
    const QColor background =
        theme && theme->chip.background.isValid() ? theme->chip.background : tokens.colors.surface;
    const QColor side = theme && theme->chip.side.isValid() ? theme->chip.side : tokens.colors.line;
    // The pill is 9 lower than the widget, 23 in a height of 32, so the area that takes taps is
    // larger than what is drawn.
    const QRectF pill = QRectF(rect()).adjusted(0.5, 4.5, -0.5, -4.5);
    painter.setPen(QPen(hasFocus() ? tokens.colors.primary : side, 1));
    painter.setBrush(background);
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    // Centres the 16-pixel glyphs on the pill: in a height of 32 the centre is 16, so they start
    // at 8.
    const int y = int(pill.center().y()) - 8;
    painter.drawPixmap(12, y, glyphIcon(Glyph::diamond, tokens.colors.primary, 16).pixmap(16));
    painter.setPen(tokens.colors.ink);
    const QFontMetrics metrics(font());
    const QString text = number(balance_);
    // The 34 is the margin, diamond and gap from sizeHint, 12 + 16 + 6, and the extra 2 is slack
    // against clipping the last digit.
    painter.drawText(QRectF(34, pill.top(), metrics.horizontalAdvance(text) + 2, pill.height()),
                     Qt::AlignVCenter, text);
    // Placed from the right edge: 16 for the glyph and 12 for the margin. In a button 108 wide it
    // starts at 79, clear of a 40-wide number that ends at 74.
    painter.drawPixmap(int(pill.right()) - 28, y,
                       glyphIcon(Glyph::addCircleOutline, tokens.colors.primary, 16).pixmap(16));
}

}  // namespace zt
