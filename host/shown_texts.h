#pragma once
// What a person can read in a window: every text drawn when the window paints (labels, buttons,
// fields and what painters draw into lists, badges and chips, caught where the painter hands it to
// the paint engine), and the texts shown without painting: tool tips, placeholders of fields with
// something typed, accessible names, window titles and the entries of buttons' menus. Texts drawn into
// pictures first (a cached image) are not seen. The whole-application tests read it in-process; the
// host reports it for checks that drive the program from outside (host_main.h).

#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QStringList>
#include <QTextEdit>
#include <QTextItem>
#include <QToolButton>
#include <QWidget>
#include <optional>

namespace zt::host {

class ShownTexts {
public:
    // Everything `root` shows now, each text once, in the order found.
    static QStringList in(QWidget* root) {
        ShownTexts found;
        found.drawnBy(root);
        found.unpainted(root);
        return found.texts_;
    }

    // A text drawn when `root` paints, with where it was drawn: the start of its baseline, in `root`'s
    // coordinates.
    struct Placed {
        QString text;
        QPointF at;
    };
    // The texts `root` draws now, in the order drawn, each where it is drawn (a text shown twice, as a
    // chat's title typed into the search field and in the row found, is there twice).
    static QList<Placed> placedIn(QWidget* root) {
        ShownTexts found;
        found.drawnBy(root);
        return found.placed_;
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(ShownTexts& into) : QPaintEngine(QPaintEngine::AllFeatures), into_(into) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        // Qt's own fall-backs of these call each other: shapes and pictures are not looked at.
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath&) override {}
        void drawRects(const QRectF*, int) override {}
        void drawRects(const QRect*, int) override {}
        void drawLines(const QLineF*, int) override {}
        void drawLines(const QLine*, int) override {}
        void drawEllipse(const QRectF&) override {}
        void drawEllipse(const QRect&) override {}
        void drawPoints(const QPointF*, int) override {}
        void drawPoints(const QPoint*, int) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
        void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
        void drawTextItem(const QPointF& p, const QTextItem& item) override {
            into_.add(item.text(), state != nullptr ? state->transform().map(p) : p);
        }
        Type type() const override { return QPaintEngine::User; }

    private:
        ShownTexts& into_;
    };

    class Device : public QPaintDevice {
    public:
        Device(ShownTexts& into, QSize size) : engine_(into), size_(size) {}
        ~Device() override = default;
        QPaintEngine* paintEngine() const override { return &engine_; }

    protected:
        int metric(PaintDeviceMetric metric) const override {
            switch (metric) {
                case PdmWidth:
                    return size_.width();
                case PdmHeight:
                    return size_.height();
                case PdmWidthMM:
                    return size_.width() * 254 / 960;
                case PdmHeightMM:
                    return size_.height() * 254 / 960;
                case PdmNumColors:
                    return 0x7fffffff;
                case PdmDepth:
                    return 32;
                case PdmDpiX:
                case PdmDpiY:
                case PdmPhysicalDpiX:
                case PdmPhysicalDpiY:
                    return 96;
                case PdmDevicePixelRatio:
                    return 1;
                case PdmDevicePixelRatioScaled:
                    return int(devicePixelRatioFScale());
            }
            return 0;
        }

    private:
        mutable Engine engine_;
        QSize size_;
    };

    void add(const QString& text, std::optional<QPointF> at = std::nullopt) {
        const QString t = text.simplified();
        if (t.isEmpty()) {
            return;
        }
        if (!seen_.contains(t)) {
            seen_.insert(t);
            texts_.append(t);
        }
        if (at) {
            placed_.append(Placed{t, *at});
        }
    }

    void drawnBy(QWidget* root) {
        Device device(*this, root->size());
        root->render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
    }

    static bool shown(QWidget* w) { return w->isVisible() && !w->visibleRegion().isEmpty(); }

    void addMenu(QMenu* menu) {
        if (menu == nullptr) {
            return;
        }
        for (QAction* action : menu->actions()) {
            if (action->isVisible() && !action->isSeparator()) {
                add(QString(action->text()).remove(u'&'));
                add(action->toolTip() == action->text() ? QString() : action->toolTip());
            }
        }
    }

    void unpainted(QWidget* root) {
        QList<QWidget*> all = root->findChildren<QWidget*>();
        all.prepend(root);
        for (QWidget* w : all) {
            if (!shown(w)) {
                continue;
            }
            add(w->toolTip());
            add(w->accessibleName());
            if (w->isWindow()) {
                add(w->windowTitle());
            }
            if (auto* line = qobject_cast<QLineEdit*>(w)) {
                add(line->placeholderText());
            } else if (auto* edit = qobject_cast<QTextEdit*>(w)) {
                add(edit->placeholderText());
            } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
                add(plain->placeholderText());
            }
            if (auto* tool = qobject_cast<QToolButton*>(w)) {
                addMenu(tool->menu());
            } else if (auto* push = qobject_cast<QPushButton*>(w)) {
                addMenu(push->menu());
            }
        }
    }

    QStringList texts_;
    QList<Placed> placed_;
    QSet<QString> seen_;
};

}  // namespace zt::host
