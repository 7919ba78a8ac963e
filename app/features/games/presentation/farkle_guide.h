#pragma once
// The rules of Farkle in a bottom sheet: the goal, a turn in three steps, Farkle and hot dice, the
// scoring table with example dice, the turn timer and leaving. Every points figure of the table is
// computed with `farkleScore`, so the guide cannot disagree with the rules the card applies.
//
//     auto* button = new FarkleGuideButton(card);   // opens the guide

#include <QList>
#include <QScrollArea>
#include <QString>
#include <QToolButton>

namespace zt {

class AppLocalizations;

// The rows of the scoring table, in order.
enum class FarkleGuideScore { one, five, threeOnes, threeOfAKind, fourOfAKind, straight, threePairs };

struct FarkleGuideRow {
    FarkleGuideScore score;
    QString name;      // "one", "five", "threeOnes", …
    QList<int> faces;  // the example dice
};
const QList<FarkleGuideRow>& farkleGuideRows();
QString farkleGuideLabel(FarkleGuideScore score, const AppLocalizations& l10n);
// The points of a row's example, by the rules.
qint64 farkleGuidePoints(const FarkleGuideRow& row);

class FarkleGuideButton : public QToolButton {
    Q_OBJECT
public:
    // `context` gives the texts and colours while `parent` is not yet in a window (none: `parent`).
    explicit FarkleGuideButton(QWidget* parent = nullptr, const QWidget* context = nullptr);
};

class FarkleGuide : public QScrollArea {
    Q_OBJECT
public:
    // `context`: where the texts and colours are read (the sheet is built before it is shown).
    explicit FarkleGuide(const QWidget* context, QWidget* parent = nullptr);
};

// Opens the guide at 85 % of the height; completes when it closes.
void showFarkleGuide(QWidget* context);

}  // namespace zt
