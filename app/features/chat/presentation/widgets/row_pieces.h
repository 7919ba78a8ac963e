#pragma once
// The small painted pieces the message row and the event lines put around a message: the day
// divider, the mention highlight, the blurred meta pill, the translation footer and the typist's tuck
// behind a character avatar. Each is a value with a paint (or a pure rule); none holds state.
//
//     const QString label = DateDivider::label(m.createdAt, now, l10n, locale);
//     DateDivider::paint(painter, band, label, list.viewport());

#include <QColor>
#include <QDateTime>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <optional>

#include "core/widgets/row_fills.h"
#include "features/chat/domain/message.h"

class QPainter;

class QWidget;

namespace zt {

class AppLocalizations;
class RowBackdrop;
struct ZtTokens;

struct DateDivider {
    static constexpr double kHeight = 16 + 16 + 16;  // 16 px above and below a line of text

    // 0 whole 24-hour periods: "Today"; 1: "Yesterday"; else the timestamp's text before its first
    // comma (the weekday and time within a week, the month and day beyond).
    static QString label(const QDateTime& at, const QDateTime& now, const AppLocalizations& l10n,
                         const QString& locale);
    // A divider line, the label with 16 px each side and a divider line, centred in `band`, in the
    // colours and shadow of text drawn straight on the chat's background: those of a background picture
    // while `context`'s chat shows one, the theme's plain ones otherwise (also without a context).
    static void paint(QPainter& painter, const QRectF& band, const QString& label, const QWidget* context);
};

struct MentionHighlight {
    // The primary colour at 0.08 with a 3 px line at 0.75 on the start side.
    static void paint(QPainter& painter, const QRectF& box, const ZtTokens& tokens);
};

struct MetadataPill {
    static constexpr double kPadX = 8;
    static constexpr double kPadY = 3;
    static constexpr double kBlurSigma = 6;
    // The frosted pill behind a meta line: the list's blurred backdrop (when given) under the surface
    // colour at 0.55 (0.35 dark), with corners of 10 scaled by the theme. `toViewport`: see
    // `RowBackdrop::paintUnder`. `clip`: what the painter's clip is known to be made of.
    static void paint(QPainter& painter, const QRectF& pill, const ZtTokens& tokens,
                      const RowBackdrop* backdrop = nullptr, const QTransform* toViewport = nullptr,
                      FillClip clip = FillClip::unknown);
};

struct TranslationFooter {
    // The line under a translated message, or empty when the translation shows nothing here.
    static QString text(const MessageTranslation& translation, const AppLocalizations& l10n,
                        const QString& languageName);
    static QString toggleText(const MessageTranslation& translation, const AppLocalizations& l10n);
};

// The details line of a message in its hold menu's sender header: "as " + the character's name, the
// type label, "Asked for by " + the asker, the time; empty or missing parts left out, joined by " · ".
QString messageSenderDetails(const AppLocalizations& l10n, const std::optional<QString>& askedBy,
                             const std::optional<QString>& characterName, const QString& time,
                             const QString& typeLabel);

struct TypistTuck {
    // The ease-in-cubic of t / 0.55 clamped to [0, 1]: the typist is tucked away at t = 0.55.
    static double tuckAt(double t);
};

}  // namespace zt
