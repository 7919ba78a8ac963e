#pragma once
// The marks of features the user has not looked at yet: a dot over (or beside) a control, and
// the "New" label.
//
//     new NewFeatureMark({"roles.chat_menu"}, new GlyphIcon(Glyph::group));

#include <QColor>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

namespace zt {

class FeatureDiscoveryService;
class NoticeDot;
class OverhangMark;

// How the dot's stack sizes its child: at its own size (loose), or filling the stack.
enum class StackFit { loose, expand, passthrough };

// `child` with the notice dot (diameter `size`, the fill `size` − 3 inside a ring of 1.5 in
// `ringColor`, the theme's surface colour when none is given) placed `inset` from the child's top
// and right edges (a negative inset overhangs them), or, when `inline`, in a row after the child
// with a gap of 8. While `show` is false only the child shows. With a semantic label the dot is
// read with it, and the whole reads as one node.
class NewFeatureDot : public QWidget {
    Q_OBJECT

public:
    struct Options {
        qreal size = 8;
        qreal inset = -1;
        QString semanticLabel;
        std::optional<QColor> ringColor;
        StackFit fit = StackFit::loose;
        bool inlineDot = false;
    };

    NewFeatureDot(bool show, QWidget* child, Options options, QWidget* parent = nullptr);

    void setShow(bool show);
    bool shows() const { return show_; }
    QWidget* child() const { return child_; }
    // The dot; null while `show` is false.
    NoticeDot* dot() const { return dot_; }
    const Options& options() const { return options_; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void place();

    bool show_;
    QPointer<QWidget> child_;
    Options options_;
    NoticeDot* dot_ = nullptr;
    OverhangMark* overhang_ = nullptr;
};

// `icon` with a dot while any of `features` is unseen; follows the feature-discovery service's
// changes. Without a registered service it is just the icon.
class NewFeatureMark : public QWidget {
    Q_OBJECT

public:
    NewFeatureMark(QStringList features, QWidget* icon, QWidget* parent = nullptr);
    // With an explicit service (tests, screens that already hold it); null: just the icon.
    NewFeatureMark(QStringList features, QWidget* icon, FeatureDiscoveryService* service,
                   QWidget* parent = nullptr);

    bool showsDot() const;
    NewFeatureDot* dot() const { return dot_; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    QStringList features_;
    QPointer<QWidget> icon_;
    QPointer<FeatureDiscoveryService> service_;
    NewFeatureDot* dot_ = nullptr;
};

// A small "New" pill on the theme's notice colour.
class NewFeatureBadge : public QWidget {
    Q_OBJECT

public:
    explicit NewFeatureBadge(QString label, QWidget* parent = nullptr);

    const QString& label() const { return label_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;

    QString label_;
};

}  // namespace zt
