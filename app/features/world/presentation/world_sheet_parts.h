#pragma once
// Small pieces the World's sheets share: plain labels, themed buttons, the chat picture with its
// globe placeholder, dividers, section headers, and the "still shown" test of an action's caller.

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QString>
#include <optional>

class QLabel;
class QPushButton;
class QWidget;

namespace zt {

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

// The caller of an action still exists and is on screen.
bool worldMounted(const QPointer<QWidget>& context);

}  // namespace zt
