#pragma once
// A small least-recently-used memo of a function from text to a value. Message texts are re-rendered on
// every scroll; the memo makes each distinct text parsed once. UI thread only (not locked).
// Values are returned by copy: keep T cheap to copy (implicitly shared lists, small optionals).

#include <QHash>
#include <QString>
#include <functional>
#include <list>
#include <utility>

namespace zt {

template <typename T>
class StringMemo {
public:
    // `compute` runs for texts not held. Absent values (an empty std::optional) are held like any other.
    explicit StringMemo(std::function<T(const QString&)> compute, int capacity = 512)
        : compute_(std::move(compute)), capacity_(capacity < 1 ? 1 : capacity) {}

    // The held value of `text` (which becomes the most recent), else the computed one; holding more
    // than `capacity` texts drops the least recently used.
    T call(const QString& text) {
        auto it = index_.find(text);
        if (it != index_.end()) {
            entries_.splice(entries_.end(), entries_, it.value());
            return it.value()->second;
        }
        entries_.emplace_back(text, compute_(text));
        auto last = std::prev(entries_.end());
        index_.insert(text, last);
        if (qsizetype(entries_.size()) > capacity_) {
            index_.remove(entries_.front().first);
            entries_.pop_front();
        }
        return last->second;
    }

    T operator()(const QString& text) { return call(text); }

    bool holds(const QString& text) const { return index_.contains(text); }
    qsizetype size() const { return qsizetype(entries_.size()); }
    int capacity() const { return capacity_; }

private:
    using Entries = std::list<std::pair<QString, T>>;
    std::function<T(const QString&)> compute_;
    int capacity_;
    Entries entries_;  // front: least recently used
    QHash<QString, typename Entries::iterator> index_;
};

}  // namespace zt
