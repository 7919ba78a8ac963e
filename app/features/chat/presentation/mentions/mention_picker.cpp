#include "features/chat/presentation/mentions/mention_picker.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "core/theme/theme_scope.h"
#include "core/utils/display_text.h"
#include "features/chat/presentation/widgets/composer_keys.h"
#include "l10n/app_localizations.h"
#include "l10n/localizations.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

namespace {

QFont sized(QFont font, int pixels, int weight = QFont::Normal) {
    font.setPixelSize(pixels);
    font.setWeight(QFont::Weight(weight));
    return font;
}

void paintInitialDisc(QPainter& painter, const QRectF& box, const QString& name, const ColorScheme& scheme,
                      const QFont& base) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(scheme.primaryContainer);
    painter.drawEllipse(box);
    painter.setPen(scheme.onPrimaryContainer);
    painter.setFont(sized(base, int(box.height() * 0.45), QFont::DemiBold));
    painter.drawText(box, Qt::AlignCenter, initialOf(name));
}

}  // namespace

// The two tabs, each a label and a count pill; a tap chooses the tab.
class MentionTabBar : public QWidget {
public:
    MentionTabBar(MentionPicker& picker, QWidget* parent) : QWidget(parent), picker_(picker) {
        setObjectName(u"mention_tabs"_s);
        setFixedHeight(MentionPicker::kTabHeight + 1);
        setCursor(Qt::PointingHandCursor);
    }
    void setCounts(int people, int characters) {
        counts_[0] = people;
        counts_[1] = characters;
        update();
    }
    // The rectangle of tab 0 ("mention_tab_users") or 1 ("mention_tab_characters").
    QRect tabRect(int tab) const {
        const int half = width() / 2;
        return tab == 0 ? QRect(0, 0, half, MentionPicker::kTabHeight)
                        : QRect(half, 0, width() - half, MentionPicker::kTabHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ColorScheme scheme = ThemeScope::of(this)->scheme;
        const AppLocalizations& l10n = AppLocalizations::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QString labels[2] = {l10n.mentionTabPeople(), l10n.mentionTabCharacters()};
        for (int tab = 0; tab < 2; ++tab) {
            const QRect box = tabRect(tab);
            const bool selected = picker_.tab() == tab;
            const QFont font = sized(this->font(), 14, selected ? QFont::Bold : QFont::Medium);
            const QFont countFont = sized(this->font(), 11, QFont::DemiBold);
            const QString count = QString::number(counts_[tab]);
            const int pillWidth = std::max(18, QFontMetrics(countFont).horizontalAdvance(count) + 10);
            const int room = box.width() - 16 - 6 - pillWidth;
            const QString label =
                QFontMetrics(font).elidedText(labels[tab], Qt::ElideRight, std::max(room, 0));
            const int labelWidth = QFontMetrics(font).horizontalAdvance(label);
            const int left = box.left() + (box.width() - labelWidth - 6 - pillWidth) / 2;
            painter.setFont(font);
            painter.setPen(selected ? scheme.primary : scheme.onSurfaceVariant);
            painter.drawText(QRect(left, box.top(), labelWidth + 1, box.height()), Qt::AlignVCenter, label);
            const QRectF pill(left + labelWidth + 6, box.center().y() - 9, pillWidth, 18);
            painter.setPen(Qt::NoPen);
            painter.setBrush(selected ? scheme.primaryContainer : scheme.surfaceContainerHighest);
            painter.drawRoundedRect(pill, 9, 9);
            painter.setFont(countFont);
            painter.setPen(selected ? scheme.onPrimaryContainer : scheme.onSurfaceVariant);
            painter.drawText(pill, Qt::AlignCenter, count);
            if (selected) {
                painter.fillRect(QRectF(box.left() + 12, box.bottom() - 2, box.width() - 24, 3),
                                 scheme.primary);
            }
        }
        painter.fillRect(QRect(0, MentionPicker::kTabHeight, width(), 1), scheme.outlineVariant);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        const QPoint at = event->position().toPoint();
        for (int tab = 0; tab < 2; ++tab) {
            if (tabRect(tab).contains(at)) {
                picker_.chooseTab(tab);
            }
        }
    }

private:
    MentionPicker& picker_;
    int counts_[2] = {0, 0};
};

// The rows of the current tab, painted; a click picks.
class MentionRowsView : public QAbstractScrollArea {
public:
    MentionRowsView(MentionPicker& picker, MentionPicker::OnPick& onPick, QWidget* parent)
        : QAbstractScrollArea(parent), picker_(picker), onPick_(onPick) {
        setObjectName(u"mention_rows"_s);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setCursor(Qt::PointingHandCursor);
        viewport()->setAutoFillBackground(false);
        verticalScrollBar()->setSingleStep(MentionPicker::kRowHeight / 3);
    }
    void refresh() {
        const int content = int(picker_.rows().size()) * MentionPicker::kRowHeight;
        verticalScrollBar()->setPageStep(viewport()->height());
        verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
        viewport()->update();
    }
    int rowAt(QPoint point) const {
        const int row = (point.y() + verticalScrollBar()->value()) / MentionPicker::kRowHeight;
        return row >= 0 && row < picker_.rows().size() ? row : -1;
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QAbstractScrollArea::resizeEvent(event);
        refresh();
    }
    void scrollContentsBy(int, int) override { viewport()->update(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        const int row = rowAt(event->position().toPoint());
        if (row >= 0 && event->button() == Qt::LeftButton && onPick_) {
            const Mention mention = picker_.rows().at(row).mention;
            onPick_(mention);
        }
    }
    void paintEvent(QPaintEvent*) override {
        const ColorScheme scheme = ThemeScope::of(this)->scheme;
        const AppLocalizations& l10n = AppLocalizations::of(this);
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        const int offset = verticalScrollBar()->value();
        const int first = offset / MentionPicker::kRowHeight;
        const int last = (offset + viewport()->height()) / MentionPicker::kRowHeight;
        const QList<MentionCandidate>& rows = picker_.rows();
        for (int i = first; i <= last && i < rows.size(); ++i) {
            const MentionCandidate& c = rows.at(i);
            const QRectF box(4, i * MentionPicker::kRowHeight - offset + 2, viewport()->width() - 8,
                             MentionPicker::kRowHeight - 4);
            if (i == picker_.highlighted()) {
                QColor tint = scheme.primary;
                tint.setAlphaF(0.12f);
                painter.setPen(Qt::NoPen);
                painter.setBrush(tint);
                painter.drawRoundedRect(box, 12, 12);
            }
            paintInitialDisc(painter, QRectF(box.left() + 12, box.center().y() - 18, 36, 36), c.name(),
                             scheme, font());
            const qreal textLeft = box.left() + 12 + 36 + 16;
            const qreal textWidth = box.right() - 12 - textLeft;
            const bool twoLines = c.isAi || c.ownerName.has_value();
            const QFont title = sized(font(), 15, QFont::DemiBold);
            painter.setFont(title);
            painter.setPen(scheme.onSurface);
            const QRectF titleBox(textLeft, twoLines ? box.top() + 8 : box.top(), textWidth,
                                  twoLines ? 22 : box.height());
            painter.drawText(titleBox, Qt::AlignVCenter | Qt::AlignLeft,
                             QFontMetrics(title).elidedText(c.name(), Qt::ElideRight, int(textWidth)));
            const QFont small = sized(font(), 12);
            if (c.isAi) {
                const QRectF pill(textLeft, box.top() + 32, 24, 16);
                painter.setPen(Qt::NoPen);
                painter.setBrush(scheme.tertiary);
                painter.drawRoundedRect(pill, 8, 8);
                painter.setPen(scheme.onTertiary);
                painter.setFont(sized(font(), 10, QFont::Bold));
                painter.drawText(pill, Qt::AlignCenter, u"AI"_s);
            } else if (c.ownerName) {
                const QString owner = c.mine ? l10n.tourSampleYou() : *c.ownerName;
                paintInitialDisc(painter, QRectF(textLeft, box.top() + 32, 16, 16), *c.ownerName, scheme,
                                 font());
                painter.setFont(small);
                painter.setPen(scheme.onSurfaceVariant);
                painter.drawText(QRectF(textLeft + 22, box.top() + 30, textWidth - 22, 20),
                                 Qt::AlignVCenter | Qt::AlignLeft,
                                 QFontMetrics(small).elidedText(owner, Qt::ElideRight, int(textWidth - 22)));
            }
        }
    }

private:
    MentionPicker& picker_;
    MentionPicker::OnPick& onPick_;
};

MentionPicker::MentionPicker(QString query, MentionCandidates candidates, OnPick onPick, int maxHeight,
                             QWidget* parent)
    : QWidget(parent),
      query_(std::move(query)),
      candidates_(std::move(candidates)),
      onPick_(std::move(onPick)),
      maxHeight_(maxHeight) {
    setObjectName(u"mention_picker"_s);
    if (LocalizationScope::nearest(parent != nullptr ? static_cast<QObject*>(parent) : this) != nullptr) {
        setAccessibleName(AppLocalizations::of(parent != nullptr ? static_cast<QObject*>(parent) : this)
                              .mentionPopupLabel());
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(0);
    tabs_ = new MentionTabBar(*this, this);
    column->addWidget(tabs_);
    rowsView_ = new MentionRowsView(*this, onPick_, this);
    column->addWidget(rowsView_);
    empty_ = new QLabel(this);
    empty_->setObjectName(u"mention_empty"_s);
    empty_->setContentsMargins(16, 12, 16, 12);
    column->addWidget(empty_);
    followMatches(false);
    refresh();
}

MentionPicker::~MentionPicker() = default;

QAbstractScrollArea* MentionPicker::rowsView() const {
    return rowsView_;
}

QString MentionPicker::rowKey(const MentionCandidate& candidate) {
    return u"mention_"_s + mentionKindName(candidate.mention.kind) + u'_' + candidate.mention.id;
}

const QList<MentionCandidate>& MentionPicker::rowsOf(int tab) const {
    return tab == people ? candidates_.people : candidates_.characters;
}

void MentionPicker::setInputs(QString query, MentionCandidates candidates) {
    const bool queryChanged = query != query_;
    query_ = std::move(query);
    candidates_ = std::move(candidates);
    followMatches(queryChanged);
    refresh();
}

void MentionPicker::setMaxHeight(int maxHeight) {
    maxHeight_ = maxHeight;
    refresh();
}

void MentionPicker::followMatches(bool queryChanged) {
    const int other = 1 - tab_;
    if (!tabChosen_ && rowsOf(tab_).isEmpty() && !rowsOf(other).isEmpty()) {
        tab_ = other;
        highlighted_ = 0;
    }
    if (queryChanged || highlighted_ >= rowsOf(tab_).size()) {
        highlighted_ = 0;
    }
}

void MentionPicker::chooseTab(int tab) {
    tabChosen_ = true;
    if (tab != tab_) {
        tab_ = tab;
        highlighted_ = 0;
        rowsView_->verticalScrollBar()->setValue(0);
    }
    refresh();
}

void MentionPicker::switchTo(int tab) {
    tabChosen_ = true;
    tab_ = tab;
}

bool MentionPicker::handleKey(const ComposerKey& event, const std::function<void()>& onClose) {
    switch (mentionKeyOf(event)) {
        case MentionKey::pass:
            return false;
        case MentionKey::close:
            if (onClose) {
                onClose();
            }
            return true;
        case MentionKey::pick: {
            const QList<MentionCandidate>& rows = rowsOf(tab_);
            if (rows.isEmpty()) {
                return false;
            }
            const Mention mention = rows.at(std::clamp(highlighted_, 0, int(rows.size()) - 1)).mention;
            if (onPick_) {
                onPick_(mention);
            }
            return true;
        }
        case MentionKey::up:
            move(-1);
            return true;
        case MentionKey::down:
            move(1);
            return true;
    }
    return false;
}

void MentionPicker::move(int delta) {
    int target = highlighted_ + delta;
    int tab = tab_;
    if (tab == people && target >= rowsOf(people).size() && !rowsOf(characters).isEmpty()) {
        tab = characters;
        target = 0;
    } else if (tab == characters && target < 0 && !rowsOf(people).isEmpty()) {
        tab = people;
        target = int(rowsOf(people).size()) - 1;
    }
    const QList<MentionCandidate>& rows = rowsOf(tab);
    if (rows.isEmpty()) {
        return;
    }
    target = std::clamp(target, 0, int(rows.size()) - 1);
    if (tab != tab_) {
        switchTo(tab);
    }
    highlighted_ = target;
    refresh();
    reveal(target);
}

void MentionPicker::reveal(int index) {
    QScrollBar* bar = rowsView_->verticalScrollBar();
    const int viewport = rowsView_->viewport()->height();
    const int top = index * kRowHeight;
    const int bottom = top + kRowHeight;
    int offset = bar->value();
    if (top < offset) {
        offset = top;
    } else if (bottom > offset + viewport) {
        offset = bottom - viewport;
    }
    bar->setValue(std::clamp(offset, 0, bar->maximum()));
}

void MentionPicker::refresh() {
    tabs_->setCounts(int(candidates_.people.size()), int(candidates_.characters.size()));
    const QList<MentionCandidate>& rows = rowsOf(tab_);
    const bool none = rows.isEmpty();
    rowsView_->setVisible(!none);
    empty_->setVisible(none);
    if (none) {
        const AppLocalizations& l10n =
            AppLocalizations::of(parentWidget() != nullptr ? parentWidget() : this);
        empty_->setText(!query_.trimmed().isEmpty() ? l10n.mentionNoMatch()
                        : tab_ == characters        ? l10n.noCharactersInChat()
                                                    : l10n.mentionNoOneElse());
    }
    const int listHeight = std::min(int(rows.size()) * kRowHeight, std::max(0, maxHeight_ - kTabHeight - 5));
    rowsView_->setFixedHeight(std::max(listHeight, 0));
    rowsView_->refresh();
    tabs_->update();
    updateGeometry();
}

QSize MentionPicker::sizeHint() const {
    const int body = rowsOf(tab_).isEmpty() ? empty_->sizeHint().height() : rowsView_->height();
    return {QWidget::sizeHint().width(), std::min(maxHeight_, kTabHeight + 1 + body + 4)};
}

}  // namespace zt
