#pragma once
// Small pieces the World's sheets share: plain labels, themed buttons, the chat picture with its
// globe placeholder, dividers, section headers, the "still shown" test of an action's caller, and
// the credit steps of the paid actions (the balance checked first, the paywall once after a 402).

#include <qcoro/qcorotask.h>

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QWidget;

namespace zt {

class CreditsService;

enum class WorldButton { filled, tonal, outlined, text };

// Plain text (never rich), wrapped unless `lines` is 1.
QLabel* worldLabel(const QString& text, int pixelSize, QFont::Weight weight, const QColor& ink,
                   QWidget* parent, int lines = 0, bool italic = false);
QPushButton* worldButton(const QString& text, WorldButton kind, QWidget* parent);
// A picture loaded from the network and cropped to fill `width` × `height` (width 0: the width the
// layout gives); without a picture, or when it fails, a box with the globe.
QWidget* worldPicture(const std::optional<QString>& url, int width, int height, double radius,
                      QWidget* parent);
QWidget* worldDivider(QWidget* parent);
// The small bold title of a section, in the primary colour.
QLabel* worldSectionHeader(const QString& text, QWidget* parent);

// A scroll area as tall as its content wants (a sheet then takes the content's height, and scrolls
// only when the window is shorter).
QWidget* worldFitScroll(QWidget* body, QWidget* parent);

// The caller of an action still exists and its route is still on the stack (a page pushed over it
// hides it, yet the action's outcome is still told).
bool worldMounted(const QPointer<QWidget>& context);

// Shows the paywall for `cost` over `context`; true when the balance then covers it.
using WorldPaywall = std::function<QCoro::Task<bool>(QWidget* context, qint64 cost)>;

// Whether a paid action may start: always without a credits service; else when the balance covers
// `cost`, or when the paywall (if there is one) ends with enough. False once `stillHere` says the
// caller has gone after a wait.
QCoro::Task<bool> worldCreditsCover(CreditsService* credits, WorldPaywall paywall, QWidget* context,
                                    qint64 cost, std::function<bool()> stillHere);
// The service refused for want of credits: the paywall once, then `again` when it ended with enough
// and the caller is still there.
QCoro::Task<void> worldPayThenRetry(WorldPaywall paywall, QWidget* context, qint64 cost,
                                    std::function<bool()> stillHere,
                                    std::function<QCoro::Task<void>()> again);
// After a paid action: the known balance is dropped and read again.
void worldRefreshBalance(CreditsService* credits, const QString& logTag);

}  // namespace zt
