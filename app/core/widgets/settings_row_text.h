#pragma once
// The subtitle line of a settings row: the rows of the profile tab, More Settings and Notifications,
// and the rows other parts of the app put in those lists (the AI features switch, the microphone
// choice), so that every row's second line has one size. Word-wrapped plain text a tenth smaller
// than its parent's font; clicks go through to the row. The row colours it from its theme.
//
//     subtitle_ = settingsSubtitleLabel(l10n.aiFeaturesSubtitle(), this);

#include <QString>

class QLabel;
class QWidget;

namespace zt {

QLabel* settingsSubtitleLabel(const QString& text, QWidget* parent);

}  // namespace zt
