#pragma once
// The notice-count family: the text of a count, the count pill, and a child with a count pill
// over its corner (the chats tab, the unread markers of the conversation view).
//
//     auto* icon = new NoticeBadge(unread, new GlyphIcon(Glyph::chatBubbleOutline), ringColour);

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

namespace zt {

class OverhangMark;

// Counts below 100 in decimal digits; 100 and above "99+".
QString noticeCountText(int count);

// A pill with the count text on the theme's notice colour; a circle while the text is short.
// With a ring colour it carries a ring of width 2 in that colour (the colour of what lies under
// it). Read by assistive technology as the count text, followed by ", " and the suffix when given.
class NoticeCount : public QWidget {
    Q_OBJECT

public:
    NoticeCount(int count, qreal size, std::optional<QColor> ringColor = std::nullopt,
                QString semanticsSuffix = {}, QWidget* parent = nullptr);

    int count() const { return count_; }
    void setCount(int count);
    QString text() const { return noticeCountText(count_); }
    qreal ringWidth() const { return ringColor_ ? 2 : 0; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont textFont() const;
    void updateName();

    int count_;
    qreal size_;
    std::optional<QColor> ringColor_;
    QString suffix_;
};

// `child` with a count pill of size 16 placed 12 from the child's start edge and 8 above its
// top, reaching beyond the child. Below a count of 1 only the child shows.
class NoticeBadge : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal kSize = 16;
    static constexpr int kFromStart = 12;
    static constexpr int kAbove = 8;

    NoticeBadge(int count, QWidget* child, std::optional<QColor> ringColor = std::nullopt,
                QWidget* parent = nullptr);

    int count() const { return count_; }
    void setCount(int count);
    QWidget* child() const { return child_; }
    // The pill; hidden while the count is below 1.
    NoticeCount* pill() const { return pill_; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int count_;
    QPointer<QWidget> child_;
    NoticeCount* pill_;
    OverhangMark* overhang_;
};

}  // namespace zt
