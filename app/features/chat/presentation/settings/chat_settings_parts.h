#pragma once
// The building blocks of the chat settings page: the group card every section sits in, the row that
// opens and closes its body, the pinned header that names the chat, and the area that answers a tap.
//
//     auto* group = new SettingsGroup(u"rules"_s, texts.settingsSectionRules());
//     group->setRows({narratorRow, nsfwRow});      // no rows: the group takes no space at all
//     auto* about = new CollapsibleSection(Glyph::menuBook, texts.backgroundStory(), story, clock);
//     about->setExpanded(true);                     // unrolls over 200 ms
//
// Rows handed to a group stay its children; a row left out of a later `setRows` is taken away
// (hidden at once, deleted on a later turn). UI thread only.

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/widgets/glyphs.h"
#include "features/chat/domain/chat.h"

class QHBoxLayout;
class QLabel;
class QMouseEvent;
class QSpacerItem;
class QVBoxLayout;

namespace zt::async {
class Clock;
}

namespace zt {

class ElidedLabel;
class TimedAnimation;

// A row or area that runs `onTap` when a left click is released inside it (with a pointing hand
// while it has one); clicks on child buttons stay theirs.
class TapArea : public QWidget {
public:
    explicit TapArea(std::function<void()> onTap = {}, QWidget* parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> onTap_;
};

// A card of rows under an optional heading, inset 16 from the sides and the top. Object names:
// "chat-settings-section-" + id on the group, "chat-settings-heading-" + id on the heading.
class SettingsGroup : public QWidget {
    Q_OBJECT

public:
    SettingsGroup(QString id, std::optional<QString> heading, QWidget* parent = nullptr);

    const QString& id() const { return id_; }
    void setHeading(const std::optional<QString>& heading);
    // The rows in order; hidden without any.
    void setRows(const QList<QWidget*>& rows);
    const QList<QPointer<QWidget>>& rows() const { return rows_; }
    bool hasRows() const { return !rows_.isEmpty(); }

private:
    QString id_;
    QLabel* heading_ = nullptr;
    QWidget* card_ = nullptr;
    QVBoxLayout* cardLayout_ = nullptr;
    QList<QPointer<QWidget>> rows_;
};

// A header row (icon, title, optional subtitle under it, optional trailing view, a chevron that turns
// half a turn) above a body that unrolls downwards over 200 ms with an ease-in-out curve, then a
// 1 px divider. The open flag belongs to the page: a tap on the header runs `onToggle`, and the page
// answers with `setExpanded`.
class CollapsibleSection : public QWidget {
    Q_OBJECT

public:
    static constexpr qint64 kDurationMs = 200;

    CollapsibleSection(Glyph icon, QString title, QWidget* body, async::Clock& clock, bool expanded = false,
                       QWidget* parent = nullptr);
    ~CollapsibleSection() override;

    QWidget* body() const { return body_; }
    QWidget* header() const { return header_; }
    bool expanded() const { return expanded_; }
    // The eased height factor: 0 closed, 1 open.
    double heightFactor() const;

    void setTitle(const QString& title);
    // A view after the title (none removes it); the section takes it over.
    void setTrailing(QWidget* trailing);
    // A view under the title (none removes it); the section takes it over.
    void setSubtitle(QWidget* subtitle);
    // Runs forwards or backwards when the flag changes; the same flag changes nothing.
    void setExpanded(bool expanded);

    std::function<void()> onToggle;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The clip's height from the body's height at the clip's width and the factor.
    void place();

    QWidget* header_ = nullptr;
    QWidget* icon_ = nullptr;
    QLabel* title_ = nullptr;
    QWidget* chevron_ = nullptr;
    QVBoxLayout* titleColumn_ = nullptr;
    QHBoxLayout* headerRow_ = nullptr;
    QPointer<QWidget> trailing_;
    QSpacerItem* trailingGap_ = nullptr;
    QPointer<QWidget> subtitle_;
    QWidget* clip_ = nullptr;
    QWidget* body_ = nullptr;
    TimedAnimation* animation_ = nullptr;
    bool expanded_ = false;
};

// What the header shows besides the chat: the thread-of link (the viewer owns this thread) and the
// part-of link (the chat is shown as a channel: the main chat's title).
struct ChatInfoHeaderLinks {
    std::optional<QString> threadOf;
    std::function<void()> onThreadOf;
    std::optional<QString> partOf;
    std::function<void()> onPartOf;
};

// The pinned header: the chat's mark, its title (the main chat's for a channel), the channel's name,
// the description, the two links and the live character count. Every service text is plain text.
class ChatInfoHeader : public QWidget {
    Q_OBJECT

public:
    explicit ChatInfoHeader(QWidget* parent = nullptr);

    void setChat(const Chat& chat, const ChatInfoHeaderLinks& links);
    // The count line changes only when the number does.
    void setCharacterCount(int count);

    QLabel* countLabel() const { return count_; }

private:
    QWidget* mark_ = nullptr;
    ElidedLabel* title_ = nullptr;
    QLabel* channelName_ = nullptr;
    QLabel* description_ = nullptr;
    QWidget* threadOf_ = nullptr;
    QWidget* partOf_ = nullptr;
    QLabel* count_ = nullptr;
    int shownCount_ = -1;
    std::function<void()> onThreadOf_;
    std::function<void()> onPartOf_;
};

// The layer over the whole body while characters are added or removed: black at 30 % with a card
// holding a spinner and "Processing...". It takes every press.
class ProcessingOverlay : public QWidget {
    Q_OBJECT

public:
    explicit ProcessingOverlay(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace zt
