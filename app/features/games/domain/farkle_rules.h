#pragma once
// The Farkle scoring rules, the same as the service's, so the card can show before a move is sent
// which dice may be set aside and what a selection is worth. The service still has the last word
// (it may refuse a keep with "keep_doesnt_score"). Pure functions.

#include <QList>
#include <QSet>
#include <optional>

namespace zt {

// The points of the whole selection; none when it is empty, holds a face outside 1 … 6, or leaves a
// die unused by a scoring combination. Sets of many dice saturate instead of overflowing.
std::optional<qint64> farkleScore(const QList<int>& faces);

// The positions (0-based, of the first six dice) that belong to at least one scoring selection;
// empty for a farkle.
QSet<int> farkleKeepable(const QList<int>& faces);

}  // namespace zt
