#pragma once
// A long text of a World chat (its description or its story) shown in place, cut to six lines with
// "Read more" when it is longer, and the sheet that shows it whole, selectable and scrolling.
//
//     auto* about = new WorldChatAbout(std::nullopt, u"world-about"_s, description, title);
//     const std::optional<QString> preview = WorldChatAbout::cutTo(text, font, 320);
//
// The cut is measured with the text layout that draws the preview (same font, same width): the
// preview ends where the sixth line ends, and a sixth line that ends a paragraph gets a no-break
// space and "…" of its own. A narrower widget cuts earlier (it measures again on every resize).
// UI thread only.

#include <qcoro/qcorotask.h>

#include <QFont>
#include <QString>
#include <QWidget>
#include <optional>

class QPushButton;

namespace zt {

class WorldChatAbout : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxLines = 6;

    WorldChatAbout(std::optional<QString> heading, QString keyPrefix, QString text, QString chatTitle,
                   QWidget* parent = nullptr);

    // The preview of `text` at `maxWidth` in `font`, or none when the whole text fits in six lines.
    static std::optional<QString> cutTo(const QString& text, const QFont& font, double maxWidth);
    // The lines drawn for `text` at `width`: at most six, the last cut with "…" when text is left.
    static QStringList linesAt(const QString& text, const QFont& font, double width, int maxLines);

    // What the view shows now (after its last resize).
    const QString& shownText() const { return shown_; }
    bool cut() const { return cut_; }
    QPushButton* moreButton() const { return more_; }
    const QString& text() const { return text_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QFont textFont() const;
    void measure(int width);
    int textHeight(int width) const;

    std::optional<QString> heading_;
    QString keyPrefix_;
    QString text_;
    QString chatTitle_;
    QString shown_;
    bool cut_ = false;
    int measuredWidth_ = -1;
    QPushButton* more_ = nullptr;
};

// The whole text in its own sheet: the heading ("About" when none), the chat's title, the text.
class WorldAboutSheet : public QWidget {
    Q_OBJECT
public:
    WorldAboutSheet(std::optional<QString> heading, QString keyPrefix, QString text, QString chatTitle,
                    QWidget* parent = nullptr);
};

QCoro::Task<void> showWorldAboutSheet(QWidget* context, std::optional<QString> heading, QString keyPrefix,
                                      QString text, QString chatTitle);

}  // namespace zt
