/*
 * Turns a content refusal into a title and a body, shows them in a dialog, and draws the small
 * badge for mature chats. The two text functions map the refusal's reason, field, category and
 * character name to keys and arguments of the localized texts. showListingRefusalDialog() uses the
 * first of them, picks icon and buttons by the reason, and answers whether the user took the 18+
 * offer. MatureBadge measures and paints with the same font and size helpers, so its layout and
 * its drawing agree.
 */
#include "features/world/presentation/listing_refusal_dialog.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVariant>

#include "core/navigation/overlays.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/prepared_text.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// Gives a key that selects a phrase in the listing texts, not text to show. A character refusal
// without a name skips the first case and uses the plain field name, as do a role or channel whose
// own flag is off.
QString placeOf(const ContentRefusal& refusal, bool ownChannel, bool ownRole) {
    if (refusal.field == RefusalField::character && refusal.characterName) {
        return u"namedCharacter"_s;
    }
    if (refusal.field == RefusalField::role && ownRole) {
        return u"roleName"_s;
    }
    if (refusal.field == RefusalField::channel && ownChannel) {
        return u"channelName"_s;
    }
    // Fields without a phrase of their own ("bio", "none", …) fall to the catalogue's "This chat has".
    return refusalFieldName(refusal.field);
}

}  // namespace

// The pair holds the body first and the title second. Both are QString, so swapping them at a call
// would still compile.
QPair<QString, QString> listingRefusalText(const AppLocalizations& texts, const ContentRefusal& refusal,
                                           bool edit, bool ownChannel, bool ownRole) {
    const QString place = placeOf(refusal, ownChannel, ownRole);
    const QString category = refusalCategoryName(refusal.category);
    const QString name = refusal.characterName.value_or(QString());
    switch (refusal.reason) {
        case RefusalReason::needs18Plus:
            return edit ? qMakePair(texts.worldListingEditNeeds18Body(place, category, name),
                                    texts.worldListingEditTitle())
                        : qMakePair(texts.worldListingNeeds18Body(place, category, name),
                                    texts.worldListingNeeds18Title());
        case RefusalReason::notAllowed:
            return edit ? qMakePair(texts.worldListingEditNotAllowedBody(place, category, name),
                                    texts.worldListingEditTitle())
                        : qMakePair(texts.worldListingNotAllowedBody(place, category, name),
                                    texts.worldListingNotAllowedTitle());
        // Leaves the switch for the general wording below, which takes the refusal itself; place,
        // ownChannel and ownRole have no effect on it.
        case RefusalReason::notAllowedAnywhere:
            break;
    }
    return qMakePair(contentRefusalBody(texts, refusal, RefusalSubject::chat),
                     edit ? texts.worldListingEditTitle() : texts.contentNotAllowedTitle());
}

QPair<QString, QString> characterRefusalText(const AppLocalizations& texts, const ContentRefusal& refusal,
                                             bool ownsChat, bool plural) {
    const bool named = refusal.characterName.has_value();
    const QString name = refusal.characterName.value_or(QString());
    const QString category = refusalCategoryName(refusal.category);
    // Title and body rank the two facts differently: the title puts plural first, the body the
    // name. Several characters refused over one called Ann give "other" for the title and "named"
    // for the body; one unnamed character gives "one" for both.
    const QString titleKey = plural ? u"other"_s : (named ? u"named"_s : u"one"_s);
    const QString bodyKey = named ? u"named"_s : (plural ? u"other"_s : u"one"_s);
    const QString title = texts.worldCharacterRefusedTitle(titleKey, name);
    switch (refusal.reason) {
        case RefusalReason::needs18Plus:
            // Ownership changes the wording for this reason only; the other two ignore ownsChat.
            return {texts.worldCharacterRefusedNeeds18Body(bodyKey, category,
                                                           ownsChat ? u"yes"_s : u"other"_s, name),
                    title};
        case RefusalReason::notAllowed:
            return {texts.worldCharacterRefusedNotAllowedBody(bodyKey, category, name), title};
        case RefusalReason::notAllowedAnywhere:
            break;
    }
    const QString subject = named ? u"namedCard"_s : (plural ? u"cards"_s : u"card"_s);
    return {texts.contentNotAllowedBody(subject, category, name), title};
}

QCoro::Task<bool> showListingRefusalDialog(QWidget* context, ContentRefusal refusal, bool canMarkMature,
                                           bool edit, bool ownChannel, bool ownRole) {
    if (!context) {
        co_return false;
    }
    const QPointer<QWidget> guard(context);
    const auto [body, title] =
        listingRefusalText(AppLocalizations::of(context), refusal, edit, ownChannel, ownRole);
    // The caller's permission is not enough: marking the chat mature is offered only when 18+ is
    // what the refusal asks for.
    const bool offer = canMarkMature && refusal.reason == RefusalReason::needs18Plus;
    const RefusalReason reason = refusal.reason;
    async::SharedResult<QVariant> closed =
        showAppDialog(context, [guard, title, body, offer, reason]() -> QWidget* {
            const AppLocalizations& l10n = AppLocalizations::of(guard.data());
            const auto theme = ThemeScope::of(guard.data());
            const QColor primary = theme ? theme->scheme.primary : QColor();
            const QColor error = theme ? theme->scheme.error : QColor();
            auto* dialog = new AppAlertDialog;
            dialog->setObjectName(u"listing-refusal"_s);
            switch (reason) {
                case RefusalReason::needs18Plus:
                    dialog->setIcon(Glyph::eighteenPlus, 24, primary);
                    break;
                case RefusalReason::notAllowed:
                    dialog->setIcon(Glyph::publicOff, 24, error);
                    break;
                case RefusalReason::notAllowedAnywhere:
                    dialog->setIcon(Glyph::block, 24, error);
                    break;
            }
            dialog->titleLabel()->setTextFormat(Qt::PlainText);
            dialog->setTitle(title);
            dialog->setContent(
                new ClampedText(body, 12, 14, QFont::Normal, theme ? theme->scheme.onSurface : QColor()));
            if (offer) {
                followMadeText(dialog->addAction(l10n.ok(), AppAlertDialog::Action::outlined,
                                                 [dialog] { closeRoute(dialog, false); }),
                               &AppLocalizations::ok);
                followMadeText(
                    dialog->addAction(l10n.worldListingAs18Button(), AppAlertDialog::Action::filled,
                                      [dialog] { closeRoute(dialog, true); }),
                    &AppLocalizations::worldListingAs18Button);
            } else {
                followMadeText(dialog->addAction(l10n.ok(), AppAlertDialog::Action::filled,
                                                 [dialog] { closeRoute(dialog, false); }),
                               &AppLocalizations::ok);
            }
            return dialog;
        });
    // A QVariant without a value converts to false, so only the 18+ button's true counts as
    // acceptance.
    const QVariant answer = co_await closed;
    co_return answer.toBool();
}

MatureBadge::MatureBadge(QWidget* parent) : QWidget(parent) {
    setObjectName(u"mature-badge"_s);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The badge paints its text itself and has no label child, so assistive tools get the text
    // from this name.
    setAccessibleName(text());
}

QString MatureBadge::text() const {
    return AppLocalizations::of(this).worldMatureBadge();
}

QFont MatureBadge::badgeFont(const QFont& base) {
    QFont f = base;
    f.setPixelSize(10);
    f.setBold(true);
    return f;
}

// Adds 6 px on the left and right and 2 px above and below: text 20 wide and 12 high gives 32 by
// 16.
QSizeF MatureBadge::naturalSize(const QString& text, const QFont& base) {
    const QFontMetricsF metrics(badgeFont(base));
    return {metrics.horizontalAdvance(text) + 12, metrics.height() + 4};
}

// Works on a painter that belongs to the caller; save and restore keep the font, pen, brush and
// render hint from leaking into later drawing.
void MatureBadge::paint(QPainter& painter, const QRectF& box, const QString& text, const QFont& base,
                        const QColor& fill, const QColor& ink) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 6, 6);
    painter.setFont(badgeFont(base));
    painter.setPen(ink);
    drawPreparedText(painter, box, Qt::AlignCenter, text);
    painter.restore();
}

QSize MatureBadge::sizeHint() const {
    // toSize() rounds to whole pixels, so a natural width of 32.4 becomes 32; paintEvent() then
    // makes up the difference by scaling slightly.
    return naturalSize(text(), font()).toSize();
}

QSize MatureBadge::minimumSizeHint() const {
    return sizeHint();
}

void MatureBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const auto theme = ThemeScope::of(this);
    // Takes the container colour if the scheme has a valid one, else its error colour, else a
    // fixed colour when there is no theme. The ink below follows the same steps.
    const QColor fill = theme && theme->scheme.errorContainer.isValid()
                            ? theme->scheme.errorContainer
                            : (theme ? theme->scheme.error : QColor(0xF9DEDC));
    const QColor ink = theme && theme->scheme.onErrorContainer.isValid()
                           ? theme->scheme.onErrorContainer
                           : (theme ? theme->scheme.onError : QColor(0x410E0B));
    // Scaled down as a whole when given less room than it asks for.
    const QSizeF natural = naturalSize(text(), font());
    // The tighter side decides, and 1.0 caps it so that extra room never enlarges the badge: 32 by
    // 16 natural in a 16 by 16 widget gives 0.5.
    const qreal scale =
        std::min<qreal>(1.0, std::min(width() / natural.width(), height() / natural.height()));
    painter.scale(scale, scale);
    // The painter is already scaled, so the widget's height is divided by scale to get the same
    // units. With 0.5 and a height of 16 that is (32 - 16) / 2 = 8, or 4 real pixels above an 8 px
    // high badge. Horizontally it starts at the left edge.
    const QRectF box(0, (height() / scale - natural.height()) / 2, natural.width(), natural.height());
    paint(painter, box, text(), font(), fill, ink);
}

}  // namespace zt
