/*
 * Gives assistive technology a tree of objects for a list that paints its rows and has no widgets
 * for them. Qt asks the factory for a list's interface, and that ListInterface makes row and part
 * interfaces on demand, registers them with Qt and remembers their ids. Rows and parts store a
 * key, not an index, and look their row up again for each question, so there is no cached state to
 * refresh when the model changes. Links between the levels go back through the ListInterface, so
 * the same row or part is answered by the same registered object. Focus changes travel the other
 * way, from the list through focusMoved to Qt.
 */
#include "core/widgets/painted_list_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <mutex>
#include <optional>
#include <utility>

#include "core/widgets/painted_list.h"
#include "core/widgets/painted_list_model.h"

namespace zt::painted_list_accessible {

namespace {

class ListInterface;

// The switch has no default, so a compiler can warn when a new role is left out; a value outside
// the enum falls through to the neutral Client role.
QAccessible::Role roleOf(AccessiblePart::Role role) {
    switch (role) {
        case AccessiblePart::Role::button:
            return QAccessible::Button;
        case AccessiblePart::Role::text:
            return QAccessible::StaticText;
        case AccessiblePart::Role::image:
            return QAccessible::Graphic;
    }
    return QAccessible::Client;
}

// The row's index now, from its key; -1 once it has gone.
qsizetype indexOfKey(const PaintedList* list, const QString& key) {
    // A destroyed list answers like a missing row, so callers need one test for both.
    return list ? list->indexOf(key) : -1;
}

// Takes a box in viewport coordinates; `list` must not be null. toAlignedRect rounds outward so
// that no painted edge is cut: 10.4 to 20.6 becomes 10 to 21.
QRect onScreen(const PaintedList* list, const QRectF& box) {
    const QRect local = box.toAlignedRect();
    return QRect(list->viewport()->mapToGlobal(local.topLeft()), local.size());
}

// One part of a row, identified by the row's key and the part's number. The answers about the part
// come from a fresh found(), so they follow the delegate's current parts.
class PartInterface : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    PartInterface(PaintedList* list, QString key, int part) : list_(list), key_(std::move(key)), part_(part) {}

    // Turns false when the list or the row has gone, and also when the delegate no longer tells a
    // part with this number.
    bool isValid() const override { return found().has_value(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override {
        const std::optional<AccessiblePart> p = found();
        return p && kind == QAccessible::Name ? p->name : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const std::optional<AccessiblePart> p = found();
        const qsizetype index = indexOfKey(list_, key_);
        if (!p || index < 0)
            return {};
        // Part boxes are relative to their row: a box at (10, 5) in a row at (0, 120) lies at (10,
        // 125) in the viewport.
        return onScreen(list_, p->box.translated(list_->rowRect(index).topLeft()));
    }
    QAccessible::Role role() const override {
        const std::optional<AccessiblePart> p = found();
        return p ? roleOf(p->role) : QAccessible::NoRole;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        const std::optional<AccessiblePart> p = found();
        // Past this test the list exists and the row has an index, since found() could not have
        // produced a part otherwise; the dereferences below depend on that.
        if (!p) {
            s.invalid = true;
            return s;
        }
        s.disabled = !p->enabled;
        s.focusable = p->focusable;
        s.selectable = p->role == AccessiblePart::Role::button;
        s.selected = p->selected;
        const qsizetype index = indexOfKey(list_, key_);
        s.focused = list_->hasFocus() && index == list_->currentIndex() && list_->currentPart() == part_;
        const QRectF row = list_->rowRect(index);
        // Judged by the row, not by the part's own box, so a part counts as on screen while its
        // row does.
        s.offscreen = row.bottom() < 0 || row.top() > list_->viewport()->height();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast matters: the action base lies at another address than the object itself, and a
        // void pointer carries no type by which Qt could adjust it.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override {
        const std::optional<AccessiblePart> p = found();
        if (!p || !p->enabled || p->role != AccessiblePart::Role::button)
            return {};
        return {pressAction()};
    }
    // Needs no check of its own for a vanished row or a disabled part: clickPart finds no match
    // then and emits nothing.
    void doAction(const QString& name) override {
        if (name == pressAction() && list_)
            list_->clickPart(indexOfKey(list_, key_), part_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    const QString& key() const { return key_; }
    int part() const { return part_; }

private:
    // Returns a copy because the list of parts is a temporary that ends with the loop.
    std::optional<AccessiblePart> found() const {
        for (const AccessiblePart& p : list_ ? list_->partsOf(indexOfKey(list_, key_)) : QList<AccessiblePart>())
            if (p.part == part_)
                return p;
        return std::nullopt;
    }

    // Becomes null when the widget is destroyed, so an interface that is still held reports itself
    // invalid and does not touch freed memory.
    QPointer<PaintedList> list_;
    QString key_;
    int part_;
};

// One row, found by its key. It has no QObject, so Qt knows it by the id that ListInterface
// registers.
class RowInterface : public QAccessibleInterface {
public:
    RowInterface(PaintedList* list, QString key) : list_(list), key_(std::move(key)) {}

    bool isValid() const override { return indexOfKey(list_, key_) >= 0; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(list_.data()); }
    QAccessibleInterface* child(int index) const override;
    int childCount() const override { return int(parts().size()); }
    // The result is a position among the parts, not a part number: with parts numbered 3 and 7,
    // part 7 is child 1.
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* part = dynamic_cast<const PartInterface*>(child);
        if (!part || part->key() != key_)
            return -1;
        const QList<AccessiblePart> all = parts();
        for (int i = 0; i < all.size(); ++i)
            if (all.at(i).part == part->part())
                return i;
        return -1;
    }
    // Takes global coordinates, as rect() gives them. Where parts overlap, the first one told
    // wins.
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface* c = child(i);
            if (c && c->rect().contains(x, y))
                return c;
        }
        return nullptr;
    }
    QString text(QAccessible::Text kind) const override {
        const qsizetype index = indexOfKey(list_, key_);
        // The index test comes before the model is touched because it also covers a destroyed
        // list.
        if (kind != QAccessible::Name || index < 0 || !list_->model())
            return {};
        const PaintedRow& row = list_->model()->at(index);
        const PaintedRowDelegate* d = list_->delegateFor(row.kind);
        return d ? d->accessibleName(row) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const qsizetype index = indexOfKey(list_, key_);
        return index < 0 ? QRect() : onScreen(list_, list_->rowRect(index));
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        const qsizetype index = indexOfKey(list_, key_);
        if (index < 0) {
            s.invalid = true;
            return s;
        }
        const PaintedRow& row = list_->model()->at(index);
        const PaintedRowDelegate* d = list_->delegateFor(row.kind);
        const bool selectable = d && d->selectable(row);
        s.focusable = selectable;
        s.selectable = selectable;
        // A current part takes the focus from its row, so the two are not reported as focused
        // together.
        s.focused = selectable && list_->hasFocus() && index == list_->currentIndex() && list_->currentPart() < 0;
        const QRectF box = list_->rowRect(index);
        s.offscreen = box.bottom() < 0 || box.top() > list_->viewport()->height();
        return s;
    }

    const QString& key() const { return key_; }

private:
    QList<AccessiblePart> parts() const { return list_ ? list_->partsOf(indexOfKey(list_, key_)) : QList<AccessiblePart>(); }

    QPointer<PaintedList> list_;
    QString key_;
};

class ListInterface : public QAccessibleWidget {
public:
    explicit ListInterface(PaintedList* list) : QAccessibleWidget(list, QAccessible::List) {}
    // Row and part interfaces have no QObject whose destruction would make Qt drop them, so they
    // are deleted here by id.
    ~ListInterface() override {
        for (QAccessible::Id id : std::as_const(rows_))
            QAccessible::deleteAccessibleInterface(id);
        for (QAccessible::Id id : std::as_const(parts_))
            QAccessible::deleteAccessibleInterface(id);
    }

    PaintedList* list() const { return static_cast<PaintedList*>(widget()); }

    int childCount() const override { return list()->model() ? int(list()->model()->size()) : 0; }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount())
            return nullptr;
        return rowFor(list()->keyAt(index));
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* row = dynamic_cast<const RowInterface*>(child);
        return row ? int(list()->indexOf(row->key())) : -1;
    }
    // Returns the deepest hit, a part before its row, and not just a direct child.
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint local = list()->viewport()->mapFromGlobal(QPoint(x, y));
        const qsizetype index = list()->indexAt(QPointF(local));
        if (index < 0)
            return nullptr;
        QAccessibleInterface* row = rowFor(list()->keyAt(index));
        if (QAccessibleInterface* part = row->childAt(x, y))
            return part;
        return row;
    }
    QAccessibleInterface* focusChild() const override {
        PaintedList* l = list();
        if (!l->hasFocus() || l->currentIndex() < 0)
            return nullptr;
        const QString key = l->keyAt(l->currentIndex());
        return l->currentPart() >= 0 ? partFor(key, l->currentPart()) : rowFor(key);
    }

    // The stored id may outlive its interface in Qt's registry. The lookup then gives null, and a
    // new interface replaces the old entry.
    QAccessibleInterface* rowFor(const QString& key) const {
        auto it = rows_.constFind(key);
        if (it != rows_.constEnd())
            if (QAccessibleInterface* known = QAccessible::accessibleInterface(*it))
                return known;
        auto* made = new RowInterface(list(), key);
        rows_.insert(key, QAccessible::registerAccessibleInterface(made));
        return made;
    }
    QAccessibleInterface* partFor(const QString& key, int part) const {
        const std::pair<QString, int> id{key, part};
        auto it = parts_.constFind(id);
        if (it != parts_.constEnd())
            if (QAccessibleInterface* known = QAccessible::accessibleInterface(*it))
                return known;
        auto* made = new PartInterface(list(), key, part);
        parts_.insert(id, QAccessible::registerAccessibleInterface(made));
        return made;
    }

private:
    // Mutable because const queries such as child() fill them. An entry stays when its row goes,
    // so a key that comes back finds its interface again while Qt still holds it.
    mutable QHash<QString, QAccessible::Id> rows_;
    mutable QHash<std::pair<QString, int>, QAccessible::Id> parts_;
};

// Null for a null list, or when Qt answers with some other kind of interface; callers must check.
// The const_cast is there because Qt's query takes a mutable object.
ListInterface* listInterfaceOf(const PaintedList* list) {
    return dynamic_cast<ListInterface*>(QAccessible::queryAccessibleInterface(const_cast<PaintedList*>(list)));
}

QAccessibleInterface* PartInterface::parent() const {
    ListInterface* owner = listInterfaceOf(list_.data());
    return owner ? owner->rowFor(key_) : nullptr;
}

// Translates a child position into the delegate's part number, which is what partFor stores.
QAccessibleInterface* RowInterface::child(int index) const {
    const QList<AccessiblePart> all = parts();
    ListInterface* owner = listInterfaceOf(list_.data());
    if (index < 0 || index >= all.size() || !owner)
        return nullptr;
    return owner->partFor(key_, all.at(index).part);
}

// Qt tries the class names from the object's own up through its bases, so a derived list arrives
// here under the base name. Null leaves the object to other factories.
QAccessibleInterface* factory(const QString& className, QObject* object) {
    if (className == QLatin1String("zt::PaintedList") && object && object->isWidgetType())
        return new ListInterface(static_cast<PaintedList*>(object));
    return nullptr;
}

}  // namespace

void install() {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(factory); });
}

void focusMoved(PaintedList& list) {
    // The first test spares building interfaces while nothing listens. A list without the keyboard
    // must not announce a focus it does not have.
    if (!QAccessible::isActive() || !list.hasFocus())
        return;
    ListInterface* owner = listInterfaceOf(&list);
    if (!owner)
        return;
    if (QAccessibleInterface* focused = owner->focusChild()) {
        QAccessibleEvent event(focused, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

}  // namespace zt::painted_list_accessible
