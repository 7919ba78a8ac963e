/*
 * Puts a notice dot on another widget and keeps it in step with what the user has seen.
 * NewFeatureMark asks the discovery service whether some feature is unseen and passes the answer
 * to a NewFeatureDot, which builds or removes the dot. The dot is either a child laid out in a row
 * after the wrapped widget, or a mark that an OverhangMark keeps beside the wrapper in the
 * wrapper's own parent. NewFeatureBadge stands apart from these and paints a text pill.
 */
#include "core/widgets/new_feature_mark.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "core/services/feature_discovery_service.h"
#include "core/theme/notice_dot.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/overhang_mark.h"
#include "libs/locator/locator.h"

namespace zt {

namespace {
// Two rings of 1.5 make the 3 that rebuild() takes off the size: size 8 gives a fill of 5, and 5 +
// 2 × 1.5 is 8 again.
constexpr qreal kRingWidth = 1.5;
constexpr int kInlineGap = 8;
}  // namespace

// Takes the child over as its own, so the child goes away with this widget; a null child is
// allowed and leaves just the dot.
NewFeatureDot::NewFeatureDot(bool show, QWidget* child, Options options, QWidget* parent)
    : QWidget(parent), show_(show), child_(child), options_(std::move(options)) {
    if (child_) {
        child_->setParent(this);
        child_->show();
    }
    rebuild();
}

void NewFeatureDot::setShow(bool show) {
    if (show != show_) {
        show_ = show;
        rebuild();
    }
}

// Drops the present dot and builds a new one from show_ and the options. The placement differs by
// option: an inline dot becomes a child of this widget, any other dot is handed to an
// OverhangMark.
void NewFeatureDot::rebuild() {
    if (overhang_) {
        // dot_ must be cleared together with the overhang, because the OverhangMark destructor
        // deletes its mark; otherwise the delete below would free the dot twice.
        delete overhang_;  // takes its dot along
        overhang_ = nullptr;
        dot_ = nullptr;
    }
    delete dot_;
    dot_ = nullptr;
    if (show_) {
        const QColor ring = options_.ringColor ? *options_.ringColor : ThemeScope::of(this)->scheme.surface;
        dot_ = new NoticeDot(options_.size - 3, std::nullopt, ring, kRingWidth, options_.semanticLabel);
        if (options_.inlineDot) {
            dot_->setParent(this);
            dot_->show();
        } else {
            // With the inset of −1, an anchor 24 wide and a mark 8 wide, x is 24 + 1 − 8 = 17 and
            // y is −1, so the dot reaches one pixel past the top and right edges.
            overhang_ = new OverhangMark(this, dot_, [this](const QSize& anchor, const QSize& mark) {
                const int inset = static_cast<int>(std::lround(options_.inset));
                return QPoint(anchor.width() - inset - mark.width(), inset);
            });
        }
    }
    if (!options_.semanticLabel.isEmpty()) {
        // Read as one node: the child's name and, while shown, the dot's label.
        const QString childName = child_ ? child_->accessibleName() : QString();
        setAccessibleName(show_ ? (childName.isEmpty()
                                       ? options_.semanticLabel
                                       : childName + QStringLiteral(", ") + options_.semanticLabel)
                                : childName);
    }
    // An inline dot changes sizeHint(), so the surrounding layout has to be told; place() then
    // arranges the child in the space held now, as a resize may not follow.
    updateGeometry();
    place();
}

// Just the inline dot takes room: a child of 24 × 24 with a dot of 8 asks for 24 + 8 + 8 = 40 by
// 24. An overhanging dot leaves the hint equal to the child's.
QSize NewFeatureDot::sizeHint() const {
    const QSize childSize = child_ ? child_->sizeHint() : QSize(0, 0);
    if (show_ && options_.inlineDot && dot_) {
        return QSize(childSize.width() + kInlineGap + dot_->width(),
                     std::max(childSize.height(), dot_->height()));
    }
    return childSize;
}

void NewFeatureDot::place() {
    if (!child_) {
        return;
    }
    if (show_ && options_.inlineDot && dot_) {
        const int dotW = dot_->width();
        // The dot keeps its width and the child gets the rest: at width 100 with a dot of 8, the
        // child is 84 wide and the dot starts at 92. The floor of 0 covers a widget narrower than
        // gap and dot.
        const int childW = std::max(0, width() - kInlineGap - dotW);
        child_->setGeometry(0, 0, childW, height());
        dot_->move(childW + kInlineGap, (height() - dot_->height()) / 2);
        return;
    }
    if (options_.fit == StackFit::loose) {
        // A widget without a size hint reports an invalid size, and bounding keeps it invalid;
        // such a child fills the whole widget instead of vanishing.
        const QSize s = child_->sizeHint().boundedTo(size());
        child_->setGeometry(QRect(QPoint(0, 0), s.isValid() ? s : size()));
    } else {
        child_->setGeometry(rect());
    }
}

void NewFeatureDot::resizeEvent(QResizeEvent*) {
    place();
}

NewFeatureMark::NewFeatureMark(QStringList features, QWidget* icon, QWidget* parent)
    : NewFeatureMark(std::move(features), icon,
                     locator::locator().isRegistered<FeatureDiscoveryService>()
                         ? &locator::locator().get<FeatureDiscoveryService>()
                         : nullptr,
                     parent) {}

// With a service, the icon goes to the NewFeatureDot, which becomes its parent; without one the
// icon is a direct child and dot_ stays null. The other methods tell the two cases apart by dot_.
NewFeatureMark::NewFeatureMark(QStringList features, QWidget* icon, FeatureDiscoveryService* service,
                               QWidget* parent)
    : QWidget(parent), features_(std::move(features)), icon_(icon), service_(service) {
    if (!service_) {
        if (icon_) {
            icon_->setParent(this);
            icon_->show();
        }
        return;
    }
    NewFeatureDot::Options options;
    options.size = 8;
    options.inset = -1;
    options.fit = StackFit::loose;
    dot_ = new NewFeatureDot(service_->anyUnseen(features_), icon_, options, this);
    // Each change is answered by asking the service again about the whole feature list; setShow()
    // ignores an unchanged answer, so unrelated changes don't rebuild the dot.
    connect(service_, &FeatureDiscoveryService::changed, this, &NewFeatureMark::refresh);
}

bool NewFeatureMark::showsDot() const {
    return dot_ && dot_->shows();
}

void NewFeatureMark::refresh() {
    if (dot_ && service_) {
        dot_->setShow(service_->anyUnseen(features_));
    }
}

QSize NewFeatureMark::sizeHint() const {
    if (dot_) {
        return dot_->sizeHint();
    }
    return icon_ ? icon_->sizeHint() : QSize(0, 0);
}

void NewFeatureMark::resizeEvent(QResizeEvent*) {
    if (dot_) {
        dot_->setGeometry(rect());
    } else if (icon_) {
        icon_->setGeometry(rect());
    }
}

NewFeatureBadge::NewFeatureBadge(QString label, QWidget* parent) : QWidget(parent), label_(std::move(label)) {
    setAccessibleName(label_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont NewFeatureBadge::labelFont() const {
    QFont f = font();
    f.setPixelSize(10);
    f.setWeight(QFont::Bold);
    return f;
}

QSize NewFeatureBadge::sizeHint() const {
    const QFontMetricsF metrics(labelFont());
    // 11 for the text plus 2 above and below gives a height of 15. The 12 added to the width is
    // the 6 on each side that paintEvent() takes off again, so the two must change together.
    const qreal textHeight = std::round(10 * 1.1);
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(label_) + 12)),
                 static_cast<int>(textHeight + 4));
}

void NewFeatureBadge::paintEvent(QPaintEvent*) {
    const ZtTokens tokens = zt(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tokens.notice());
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
    painter.setFont(labelFont());
    painter.setPen(tokens.onNotice());
    painter.drawText(QRectF(rect()).adjusted(6, 2, -6, -2), Qt::AlignCenter | Qt::TextSingleLine, label_);
}

}  // namespace zt
