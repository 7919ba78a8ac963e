#include "features/chat/presentation/widgets/message_hold_menu.h"

#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

#include "core/navigation/navigator.h"
#include "core/navigation/overlays.h"
#include "core/navigation/route.h"
#include "core/theme/zt_tokens.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"

namespace zt {

namespace {

constexpr int kCardWidth = 260;
constexpr int kEntryHeight = 46;

// The lifted picture, drawn at its logical size.
class LiftedPicture : public QWidget {
public:
    LiftedPicture(QImage image, QWidget* parent) : QWidget(parent), image_(std::move(image)) {
        setObjectName(QStringLiteral("hold-menu-preview"));
        const qreal ratio = image_.devicePixelRatio() > 0 ? image_.devicePixelRatio() : 1;
        setFixedSize((image_.size() / ratio).expandedTo(QSize(1, 1)));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), image_);
    }

private:
    QImage image_;
};

// The picture above a card of entries; an entry closes the route with its index.
class HoldMenuView : public QWidget {
public:
    HoldMenuView(const QImage& picture, const QList<HoldMenuAction>& entries) {
        setObjectName(QStringLiteral("hold-menu"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        if (!picture.isNull()) {
            auto* lifted = new LiftedPicture(picture, this);
            const int width = lifted->width();
            if (width > 640) {
                lifted->setFixedSize(640, lifted->height() * 640 / width);
            }
            column->addWidget(lifted, 0, Qt::AlignHCenter);
        }
        card_ = new QWidget(this);
        card_->setObjectName(QStringLiteral("hold-menu-card"));
        card_->setFixedWidth(kCardWidth);
        auto* rows = new QVBoxLayout(card_);
        rows->setContentsMargins(0, 6, 0, 6);
        rows->setSpacing(0);
        for (int i = 0; i < entries.size(); ++i) {
            const HoldMenuAction& entry = entries.at(i);
            auto* button = new QPushButton(entry.label, card_);
            button->setObjectName(entry.key.isEmpty() ? QStringLiteral("hold-menu-entry-%1").arg(i)
                                                      : entry.key);
            button->setFlat(true);
            button->setCursor(Qt::PointingHandCursor);
            button->setFixedHeight(kEntryHeight);
            button->setIconSize(QSize(20, 20));
            button->setStyleSheet(QStringLiteral("text-align: left; padding-left: 16px; border: none;"));
            colours_.append(entry.color);
            glyphs_.append(entry.icon);
            buttons_.append(button);
            connect(button, &QPushButton::clicked, this, [this, i] { closeRoute(this, i); });
            rows->addWidget(button);
        }
        column->addWidget(card_, 0, Qt::AlignHCenter);
        applyTheme();
    }

protected:
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) {
            applyTheme();
        }
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ZtTokens tokens = zt(this);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tokens.overlay());
        painter.drawRoundedRect(QRectF(card_->geometry()), tokens.borderRadius(16), tokens.borderRadius(16));
    }

private:
    void applyTheme() {
        const ZtTokens tokens = zt(this);
        for (int i = 0; i < buttons_.size(); ++i) {
            const QColor ink = colours_.at(i).value_or(tokens.colors.ink);
            QPalette p = buttons_.at(i)->palette();
            p.setColor(QPalette::ButtonText, ink);
            buttons_.at(i)->setPalette(p);
            buttons_.at(i)->setIcon(glyphIcon(glyphs_.at(i), ink, 20));
        }
    }

    QWidget* card_ = nullptr;
    QList<QPushButton*> buttons_;
    QList<std::optional<QColor>> colours_;
    QList<Glyph> glyphs_;
};

}  // namespace

bool HoldMenuHandle::isOpen() const {
    return route_ && route_->isActive() && !closing_;
}

QCoro::Task<> showMessageHoldMenu(QWidget* context, QList<HoldMenuAction> entries, bool withReactions,
                                  std::function<void(bool)> onHidden, HoldPreviewBoundary boundary,
                                  double previewOutset, std::shared_ptr<HoldMenuHandle> handle) {
    Q_UNUSED(withReactions);
    Q_UNUSED(previewOutset);
    Navigator* navigator = rootNavigatorOf(context);
    if (!navigator) {
        co_return;
    }
    const QImage picture = boundary.capture ? boundary.capture() : QImage();
    if (onHidden) {
        onHidden(true);
    }
    auto route =
        std::make_unique<DialogRoute>(RouteSettings{QStringLiteral("hold-menu"), {}},
                                      [picture, entries] { return new HoldMenuView(picture, entries); });
    QPointer<Route> shown(route.get());
    if (handle) {
        handle->route_ = shown;
        handle->closing_ = false;
    }
    const async::SharedResult<QVariant> result = navigator->push(std::move(route));
    const QVariant chosen = co_await result;
    if (handle) {
        handle->route_.clear();
        handle->closing_ = false;
    }
    if (onHidden) {
        onHidden(false);
    }
    bool ok = false;
    const int index = chosen.toInt(&ok);
    if (chosen.isValid() && ok && index >= 0 && index < entries.size() && entries.at(index).onSelected) {
        entries.at(index).onSelected();
    }
}

}  // namespace zt
