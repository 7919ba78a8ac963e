// The composer's mention panel: following the "@" query at the caret, the candidates, the panel's
// size and place, picking and closing.

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

#include "core/theme/theme_scope.h"
#include "features/chat/presentation/cubit/typing_indicator_cubit.h"
#include "features/chat/presentation/mentions/mention_picker.h"
#include "features/chat/presentation/mentions/mention_text_field.h"
#include "features/chat/presentation/widgets/composer_pill.h"
#include "features/chat/presentation/widgets/message_input_bar.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

namespace {

// Keeps the mention panel in step with the caret. followMention works out the query at the caret
// and opens, feeds or closes the panel, and pickMention writes the choice into the text and closes
// it. mentionQuery_ is the open state that the other methods test, and it is reset together with
// the slot's child. dismissedMentionAt_ remembers the place of an "@" that the user typed past, so
// that it does not open again at each further letter.
constexpr int kWidePanelFrom = 600;
constexpr int kWidePanelWidth = 420;

// The rounded surface the picker sits on: 420 wide with four round corners when there is room,
// else the full width with round top corners.
class MentionPanel : public QWidget {
public:
    MentionPanel(MentionPicker* picker, QWidget* parent) : QWidget(parent), picker_(picker) {
        setObjectName(u"mention-panel"_s);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 6, 0, 0);
        column->addWidget(picker);
    }
    // Margins and repaint follow only a change, but the maximum width is set on each call: wide_
    // starts as false, so a first call with false skips the block.
    void setWide(bool wide) {
        if (wide != wide_) {
            wide_ = wide;
            // The side and bottom margins keep the picker off the border, which runs all round
            // only in the wide form.
            layout()->setContentsMargins(wide ? 2 : 0, 6, wide ? 2 : 0, wide ? 6 : 0);
            update();
        }
        setMaximumWidth(wide ? kWidePanelWidth : QWIDGETSIZE_MAX);
    }
    bool wide() const { return wide_; }
    QSize sizeHint() const override {
        const QMargins m = layout()->contentsMargins();
        // The height follows the picker: its own plus 12 when wide (6 above, 6 below), plus 6 when
        // narrow.
        return {kWidePanelWidth, picker_->sizeHint().height() + m.top() + m.bottom()};
    }
    // Zero width lets the panel shrink below 420 in a narrow window, while its height is kept.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        const std::shared_ptr<const ToolkitTheme> themeHeld = ThemeScope::of(this);
        const ToolkitTheme& theme = *themeHeld;
        const qreal r = theme.tokensOrFallback().borderRadius(16);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        const QRectF box = rect();
        if (wide_) {
            // The half-pixel inset puts the 1 px outline on whole pixels and inside the widget.
            shape.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), r, r);
        } else {
            // The shape reaches r below the widget, so its lower corners and bottom line are cut
            // off and only the top looks round.
            shape.addRoundedRect(box.adjusted(0, 0, 0, r), r, r);
        }
        painter.setPen(QPen(theme.scheme.outlineVariant, 1));
        painter.setBrush(theme.scheme.surfaceContainerLow);
        painter.drawPath(shape);
    }

private:
    MentionPicker* picker_;
    bool wide_ = false;
};

bool holdsWhiteSpace(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

}  // namespace

QWidget* MessageInputBarState::mentionPanel() const {
    return mentionQuery_ ? mentionSlot_->child() : nullptr;
}

QWidget* MessageInputBarState::replyPreview() const {
    return replySlot_->child();
}

MentionCandidates MessageInputBarState::mentionCandidates(const QString& query) const {
    // The namespace is needed: inside this method the plain name finds the member and hides the
    // free function. Missing sources count as empty lists.
    return zt::mentionCandidates(
        context_.chatCharacters ? context_.chatCharacters() : QList<ChatCharacter>(), context_.characterOf,
        context_.myUserId, context_.participants ? context_.participants() : QList<ChatParticipant>(), query);
}

// Returns true while the panel is up for the query at the caret. It can be called repeatedly,
// since an unchanged query changes nothing.
bool MessageInputBarState::followMention() {
    MentionTextEditingController* controller = mentions();
    if (controller == nullptr) {
        return false;
    }
    std::optional<MentionQuery> query;
    const TextSelection& selection = controller->selection();
    // Only a plain caret in the focused field counts; a selected range gives no query and so
    // closes the panel.
    if (field_->hasFocus() && selection.isValid() && selection.isCollapsed()) {
        query = mentionQueryAt(controller->text(), selection.base, controller->composerMentions());
    }
    if (!query) {
        // The caret has left the "@", so the dismissal is forgotten and a return to it may open
        // the panel again.
        dismissedMentionAt_.reset();
        closeMention();
        return false;
    }
    if (dismissedMentionAt_ == query->at) {
        closeMention();
        return false;
    }
    const MentionCandidates candidates = mentionCandidates(query->query);
    // No match alone does not close the panel. With no candidates, "xq" keeps it open, while "xq
    // and" holds a space and counts as ordinary text.
    if (!candidates.isEmpty() || !holdsWhiteSpace(query->query)) {
        if (mentionQuery_ != query) {
            const bool opening = !mentionQuery_;
            mentionQuery_ = query;
            // The speaker picker and the mention panel are not open together.
            if (speakerOpen_) {
                speakerOpen_ = false;
                speakerSlot_->setChild(nullptr);
            }
            if (opening || !mentionPicker_) {
                mentionSlot_->setChild(buildMentionPanel(*query));
            } else {
                mentionPicker_->setInputs(query->query, candidates);
            }
            watchBackNavigation();
            placeMentionPanel();
        }
        return true;
    }
    // The user typed on past every name: this "@" stays dismissed until the caret leaves it.
    dismissedMentionAt_ = query->at;
    closeMention();
    return false;
}

// Takes 45 % of the window height within 96 to 320: a height of 600 gives 270, 800 gives 360 cut
// to 320, and 200 gives 90 raised to 96.
int MessageInputBarState::mentionPanelMaxHeight() const {
    const QWidget* top = window();
    const int viewHeight = top != nullptr ? top->height() : 600;
    return std::clamp(int(viewHeight * 0.45), 96, 320);
}

QWidget* MessageInputBarState::buildMentionPanel(const MentionQuery& query) {
    auto* picker = new MentionPicker(
        query.query, mentionCandidates(query.query), [this](const Mention& mention) { pickMention(mention); },
        mentionPanelMaxHeight(), clock_, this, context_.media);
    // Taps on the panel leave the focus in the text field.
    picker->setFocusPolicy(Qt::NoFocus);
    for (QWidget* child : picker->findChildren<QWidget*>()) {
        child->setFocusPolicy(Qt::NoFocus);
    }
    mentionPicker_ = picker;
    auto* panel = new MentionPanel(picker, this);
    return panel;
}

// Feeds the open panel again when the query is the same but the candidates or the window height
// may have changed, a case followMention passes over.
void MessageInputBarState::refreshMentionPanel() {
    if (mentionQuery_ && mentionPicker_) {
        mentionPicker_->setInputs(mentionQuery_->query, mentionCandidates(mentionQuery_->query));
        mentionPicker_->setMaxHeight(mentionPanelMaxHeight());
        mentionSlot_->updateGeometry();
    }
}

void MessageInputBarState::placeMentionPanel() {
    // MentionPanel has no Q_OBJECT, so qobject_cast cannot be used here. An empty slot gives null
    // and nothing is placed.
    if (auto* panel = dynamic_cast<MentionPanel*>(mentionSlot_->child())) {
        panel->setWide(width() >= kWidePanelFrom);
    }
}

void MessageInputBarState::pickMention(const Mention& mention) {
    MentionTextEditingController* controller = mentions();
    if (controller == nullptr || !mentionQuery_) {
        return;
    }
    // A copy, so the position stays at hand whatever the text change does to mentionQuery_.
    const MentionQuery query = *mentionQuery_;
    int end = controller->selection().base;
    // With the caret before the "@", the end comes from the query instead: "@" at 5 with query
    // "ann" ends at 5 + 3 + 1 = 9, the 1 being the "@" itself.
    if (end < query.at) {
        end = query.at + int(query.query.size()) + 1;
    }
    controller->insertMention(mention, end, query.at);
    closeMention();
    if (!field_->hasFocus()) {
        field_->setFocus(Qt::OtherFocusReason);
    }
    // The typing indicator is told of the text directly, with the mention already in it.
    if (context_.typing != nullptr) {
        context_.typing->onTextChanged(controller->text());
    }
}

void MessageInputBarState::closeMention() {
    // followMention calls this whenever there is no query, so the early return spares the slot and
    // the back handling needless work.
    if (!mentionQuery_) {
        return;
    }
    mentionQuery_.reset();
    mentionPicker_.clear();
    mentionSlot_->setChild(nullptr);
    watchBackNavigation();
}

}  // namespace zt
