#pragma once
// A small least-recently-used map for the painters' bounded caches: a hit moves the entry to the
// most recent end; an insert into a full cache drops the oldest first. A cache may also hold a byte
// budget: each insert then says what its value holds, and the oldest entries go until the total
// fits (the newest entry stays even when it alone is over the budget, so a caller always gets its
// value back).

#include <cstdint>
#include <list>
#include <map>
#include <utility>

namespace zt::cosmetics {

template <typename Key, typename Value>
class LruCache {
public:
    explicit LruCache(int capacity, std::int64_t budgetBytes = 0)
        : capacity_(capacity), budgetBytes_(budgetBytes) {}

    // The value of `key` (now the most recent), or null.
    Value* find(const Key& key) {
        auto it = index_.find(key);
        if (it == index_.end()) {
            return nullptr;
        }
        order_.splice(order_.end(), order_, it->second);
        return &it->second->value;
    }

    bool contains(const Key& key) const { return index_.count(key) != 0; }

    // Puts `value` under `key` as the most recent; `bytes` is what it holds, counted against the
    // budget.
    Value& insert(const Key& key, Value value, std::int64_t bytes = 0) {
        if (auto it = index_.find(key); it != index_.end()) {
            bytes_ -= it->second->bytes;
            order_.erase(it->second);
            index_.erase(it);
        }
        while (!order_.empty() &&
               (int(order_.size()) >= capacity_ || (budgetBytes_ > 0 && bytes_ + bytes > budgetBytes_))) {
            dropOldest();
        }
        order_.push_back(Entry{key, std::move(value), bytes});
        bytes_ += bytes;
        index_[key] = std::prev(order_.end());
        return order_.back().value;
    }

    int size() const { return int(order_.size()); }
    std::int64_t bytes() const { return bytes_; }
    // Every key, least recently used first.
    template <typename F>
    void forEachKey(F f) const {
        for (const Entry& e : order_) {
            f(e.key);
        }
    }
    void clear() {
        order_.clear();
        index_.clear();
        bytes_ = 0;
    }

private:
    struct Entry {
        Key key;
        Value value;
        std::int64_t bytes;
    };

    void dropOldest() {
        bytes_ -= order_.front().bytes;
        index_.erase(order_.front().key);
        order_.pop_front();
    }

    int capacity_;
    std::int64_t budgetBytes_;
    std::int64_t bytes_ = 0;
    std::list<Entry> order_;
    std::map<Key, typename std::list<Entry>::iterator> index_;
};

}  // namespace zt::cosmetics
