/*
 * Words and paints the small parts around a chat message. Text and painting are separate steps:
 * the caller gets the day label first and hands it to the paint, which measures it itself. Nothing
 * is kept between calls, so results follow from the arguments and the theme. Within a paint, what
 * lies underneath is drawn first: backdrop before tint, shadow before letters.
 */
#include "features/chat/presentation/widgets/row_pieces.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

#include "core/theme/zt_tokens.h"
#include "core/widgets/row_fills.h"
#include "features/chat/presentation/widgets/chat_theme_scope.h"
#include "features/chat/presentation/widgets/message_presentation.h"
#include "features/chat/presentation/widgets/row_backdrop.h"
#include "l10n/app_localizations.h"

namespace zt {

// Days are elapsed 24-hour periods, not calendar dates: 20 hours ago is still today, even when
// midnight lies between.
QString DateDivider::label(const QDateTime& at, const QDateTime& now, const AppLocalizations& l10n,
                           const QString& locale) {
    const qint64 days = MessagePresentation::wholeDays(at, now);
    if (days == 0)
        return l10n.today();
    if (days == 1)
        return l10n.yesterday();
    const QString full = MessagePresentation::formatTimestamp(at, l10n, locale, now);
    const qsizetype comma = full.indexOf(QLatin1Char(','));
    // A timestamp without a comma is returned whole.
    return comma < 0 ? full : full.left(comma);
}

void DateDivider::paint(QPainter& painter, const QRectF& band, const QString& label, const QWidget* context) {
    QFont f;
    f.setPixelSize(12);
    f.setWeight(QFont::Medium);
    const QFontMetricsF metrics(f);
    const double textWidth = metrics.horizontalAdvance(label);
    const double y = band.center().y();
    const double left = band.left() + 16;
    const double right = band.right() - 16;
    const double textLeft = band.center().x() - textWidth / 2;
    painter.save();
    painter.setPen(QPen(ChatBackgroundTheme::dividerColor(context), 1));
    // Lines are drawn only where room is left. In a band from 0 to 400 an 80 wide label starts at
    // 160, so the lines run from 16 to 144 and from 256 to 384. A label too wide for that loses
    // its lines instead of having them drawn backwards through it.
    if (textLeft - 16 > left)
        painter.drawLine(QPointF(left, y), QPointF(textLeft - 16, y));
    if (textLeft + textWidth + 16 < right)
        painter.drawLine(QPointF(textLeft + textWidth + 16, y), QPointF(right, y));
    painter.setFont(f);
    const QRectF text(textLeft, band.top(), textWidth + 1, band.height());
    for (const ChatBackgroundTheme::Shadow& shadow : ChatBackgroundTheme::metadataShadows(context)) {
        // The shadow's blur is spread as a few faint copies around its offset.
        const double spread = shadow.blur / 2;
        QColor c = shadow.color;
        // Three copies overlap, so each gets a third of the opacity. A blur of 4 puts them at -2,
        // 0 and 2 px around the offset.
        c.setAlphaF(c.alphaF() / 3);
        painter.setPen(c);
        for (const QPointF& step : {QPointF(0, 0), QPointF(-spread, 0), QPointF(spread, 0)}) {
            painter.drawText(text.translated(shadow.offset + step), Qt::AlignCenter, label);
        }
    }
    painter.setPen(ChatBackgroundTheme::metadataColor(context));
    painter.drawText(text, Qt::AlignCenter, label);
    painter.restore();
}

void MentionHighlight::paint(QPainter& painter, const QRectF& box, const ZtTokens& tokens) {
    QColor fill = tokens.colors.primary;
    fill.setAlphaF(0.08);
    QColor edge = tokens.colors.primary;
    edge.setAlphaF(0.75);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.fillRect(box, fill);
    // Drawn over the fill, so the first 3 px carry both colours.
    painter.fillRect(QRectF(box.left(), box.top(), 3, box.height()), edge);
    painter.restore();
}

// The tint is translucent and has to go over the backdrop. Without a backdrop, or before one is
// captured, the tint stands alone. Both use the same radius, so their corners match.
void MetadataPill::paint(QPainter& painter, const QRectF& pill, const ZtTokens& tokens,
                         const RowBackdrop* backdrop, const QTransform* toViewport, FillClip clip) {
    QColor fill = tokens.colors.surface;
    fill.setAlphaF(tokens.isDark() ? 0.35 : 0.55);
    if (backdrop)
        backdrop->paintUnder(painter, pill, tokens.borderRadius(10), toViewport);
    const double r = tokens.borderRadius(10);
    fillRoundedRect(painter, pill, r, r, fill, clip);
}

QString TranslationFooter::text(const MessageTranslation& translation, const AppLocalizations& l10n,
                                const QString& languageName) {
    switch (translation.status) {
        case TranslationStatus::pending:
            return l10n.translating();
        case TranslationStatus::translated: {
            QString out;
            // The language is named only while the translation itself is on view and both its
            // source and a name are known; otherwise the toggle text stands alone.
            if (translation.source && !translation.showingOriginal && !languageName.isEmpty())
                out = l10n.translatedFrom(languageName) + QStringLiteral(" · ");
            return out + toggleText(translation, l10n);
        }
        default:
            return {};
    }
}

QString TranslationFooter::toggleText(const MessageTranslation& translation, const AppLocalizations& l10n) {
    return translation.showingOriginal ? l10n.translateShowTranslation() : l10n.translateShowOriginal();
}

// The order is fixed as character, type, asker, time. Joining the collected parts leaves no stray
// separator when some are missing.
QString messageSenderDetails(const AppLocalizations& l10n, const std::optional<QString>& askedBy,
                             const std::optional<QString>& characterName, const QString& time,
                             const QString& typeLabel) {
    QStringList parts;
    if (characterName && !characterName->isEmpty())
        parts << l10n.messageAsCharacter(*characterName);
    if (!typeLabel.isEmpty())
        parts << typeLabel;
    if (askedBy && !askedBy->isEmpty())
        parts << l10n.messageAskedForBy(*askedBy);
    if (!time.isEmpty())
        parts << time;
    return parts.join(QStringLiteral(" · "));
}

// At t = 0.275, x is 0.5 and the result about 0.145: the move starts slowly and speeds up towards
// the end.
double TypistTuck::tuckAt(double t) {
    const double x = std::clamp(t / 0.55, 0.0, 1.0);
    // The curve runs from (0, 0) to (1, 1), so the ends are exact without solving.
    if (x <= 0 || x >= 1)
        return x;
    // The cubic Bézier (0.55, 0.055), (0.675, 0.19): solve x(s) by bisection, then read y(s).
    auto bez = [](double a, double b, double s) {
        const double u = 1 - s;
        // The end points 0 and 1 are built in: the first term drops out and the last has weight 1.
        return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
    };
    // x(s) only rises on [0, 1], so halving the interval closes in on the single solution; 40
    // rounds leave a width of about 1e-12.
    double lo = 0, hi = 1;
    for (int i = 0; i < 40; ++i) {
        const double mid = (lo + hi) / 2;
        (bez(0.55, 0.675, mid) < x ? lo : hi) = mid;
    }
    return bez(0.055, 0.19, (lo + hi) / 2);
}

}  // namespace zt
