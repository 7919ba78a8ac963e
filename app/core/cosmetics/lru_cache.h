#pragma once
// A small least-recently-used map for the painters' bounded caches: a hit moves the entry to the
// most recent end; an insert into a full cache drops the oldest first.

#include <list>
#include <map>
#include <utility>

namespace zt::cosmetics {

template <typename Key, typename Value>
class LruCache {
public:
    explicit LruCache(int capacity) : capacity_(capacity) {}

    // The value of `key` (now the most recent), or null.
    Value* find(const Key& key) {
        auto it = index_.find(key);
        if (it == index_.end()) {
            return nullptr;
        }
        order_.splice(order_.end(), order_, it->second);
        return &it->second->second;
    }

    Value& insert(const Key& key, Value value) {
        if (auto it = index_.find(key); it != index_.end()) {
            order_.erase(it->second);
            index_.erase(it);
        }
        while (int(order_.size()) >= capacity_ && !order_.empty()) {
            index_.erase(order_.front().first);
            order_.pop_front();
        }
        order_.emplace_back(key, std::move(value));
        index_[key] = std::prev(order_.end());
        return order_.back().second;
    }

    int size() const { return int(order_.size()); }
    void clear() {
        order_.clear();
        index_.clear();
    }

private:
    int capacity_;
    std::list<std::pair<Key, Value>> order_;
    std::map<Key, typename std::list<std::pair<Key, Value>>::iterator> index_;
};

}  // namespace zt::cosmetics
