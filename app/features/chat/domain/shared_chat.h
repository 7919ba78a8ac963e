#pragma once
// Chats held by the lists that show them: a chat of a thousand bytes is held once and every list,
// row and state that shows it holds its address. A new state changes the chats that changed and keeps
// the very objects of all the others, so the chat list's rebuild after a storm of messages compares
// addresses and copies pointers instead of copying and comparing thousands of chats.
//
//     SharedChat one = chat;                 // made once; copies share it
//     const Chat& read = one;                // reads as the chat itself: one->title, *one
//     ChatList list = QList<Chat>{...};      // reads as a list of chats: list[i].id, for (const Chat& c :
//     list) list.replace(i, changed);              // the others stay the same objects list.sharedAt(i); //
//     the handle, for a list or row that keeps it
//
// Both are values: equal when they hold equal chats (the same object first, without reading it).
// A ChatList turns into a QList<Chat> where a reader still asks for one; that copies every chat, so
// the paths that run at every change take the ChatList itself. Immutable objects; any thread.

#include <QList>
#include <algorithm>
#include <compare>
#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <utility>

#include "features/chat/domain/chat.h"

namespace zt {

class SharedChat {
public:
    SharedChat() : chat_(empty()) {}
    // Implicit: a chat is shared where a handle is asked for.
    SharedChat(Chat chat) : chat_(std::make_shared<const Chat>(std::move(chat))) {}  // NOLINT

    const Chat& get() const { return *chat_; }
    const Chat& operator*() const { return *chat_; }
    const Chat* operator->() const { return chat_.get(); }
    operator const Chat&() const { return *chat_; }  // NOLINT

    bool isSameObject(const SharedChat& other) const { return chat_ == other.chat_; }
    bool operator==(const SharedChat& other) const { return chat_ == other.chat_ || *chat_ == *other.chat_; }
    bool operator==(const Chat& other) const { return *chat_ == other; }

private:
    static const std::shared_ptr<const Chat>& empty() {
        static const std::shared_ptr<const Chat> none = std::make_shared<const Chat>();
        return none;
    }
    std::shared_ptr<const Chat> chat_;
};

class ChatList {
public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Chat;
        using difference_type = std::ptrdiff_t;
        using pointer = const Chat*;
        using reference = const Chat&;

        const_iterator() = default;
        explicit const_iterator(QList<SharedChat>::const_iterator at) : at_(at) {}
        reference operator*() const { return at_->get(); }
        pointer operator->() const { return &at_->get(); }
        reference operator[](difference_type n) const { return (at_ + n)->get(); }
        const SharedChat& shared() const { return *at_; }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        const_iterator operator++(int) { return const_iterator(at_++); }
        const_iterator& operator--() {
            --at_;
            return *this;
        }
        const_iterator operator--(int) { return const_iterator(at_--); }
        const_iterator& operator+=(difference_type n) {
            at_ += n;
            return *this;
        }
        const_iterator& operator-=(difference_type n) {
            at_ -= n;
            return *this;
        }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return a.at_ - b.at_;
        }
        bool operator==(const const_iterator& other) const { return at_ == other.at_; }
        std::strong_ordering operator<=>(const const_iterator& other) const {
            return (at_ - other.at_) <=> 0;
        }

    private:
        QList<SharedChat>::const_iterator at_;
    };
    using iterator = const_iterator;
    using value_type = Chat;
    using size_type = qsizetype;
    using const_reference = const Chat&;

    ChatList() = default;
    ChatList(QList<SharedChat> chats) : chats_(std::move(chats)) {}  // NOLINT
    ChatList(const QList<Chat>& chats) {                             // NOLINT
        chats_.reserve(chats.size());
        for (const Chat& chat : chats) {
            chats_.append(SharedChat(chat));
        }
    }
    ChatList(std::initializer_list<Chat> chats) : ChatList(QList<Chat>(chats)) {}

    // Every chat copied, for a reader that asks for values.
    QList<Chat> values() const {
        QList<Chat> out;
        out.reserve(chats_.size());
        for (const SharedChat& chat : chats_) {
            out.append(chat.get());
        }
        return out;
    }
    operator QList<Chat>() const { return values(); }  // NOLINT
    const QList<SharedChat>& shared() const { return chats_; }
    const SharedChat& sharedAt(qsizetype i) const { return chats_.at(i); }

    qsizetype size() const { return chats_.size(); }
    qsizetype count() const { return chats_.size(); }
    qsizetype length() const { return chats_.size(); }
    bool isEmpty() const { return chats_.isEmpty(); }
    bool empty() const { return chats_.isEmpty(); }
    const Chat& at(qsizetype i) const { return chats_.at(i).get(); }
    const Chat& operator[](qsizetype i) const { return chats_.at(i).get(); }
    const Chat& first() const { return chats_.first().get(); }
    const Chat& last() const { return chats_.last().get(); }
    const Chat& front() const { return first(); }
    const Chat& back() const { return last(); }
    const_iterator begin() const { return const_iterator(chats_.cbegin()); }
    const_iterator end() const { return const_iterator(chats_.cend()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    bool isSharedWith(const ChatList& other) const { return chats_.isSharedWith(other.chats_); }

    void reserve(qsizetype n) { chats_.reserve(n); }
    void clear() { chats_.clear(); }
    void append(SharedChat chat) { chats_.append(std::move(chat)); }
    void prepend(SharedChat chat) { chats_.prepend(std::move(chat)); }
    void insert(qsizetype i, SharedChat chat) { chats_.insert(i, std::move(chat)); }
    void replace(qsizetype i, SharedChat chat) { chats_.replace(i, std::move(chat)); }
    void removeAt(qsizetype i) { chats_.removeAt(i); }
    template <typename Predicate>
    qsizetype removeIf(Predicate pred) {
        return chats_.removeIf([&](const SharedChat& chat) { return pred(chat.get()); });
    }

    bool operator==(const ChatList& other) const { return chats_ == other.chats_; }
    bool operator==(const QList<Chat>& other) const {
        return chats_.size() == other.size() &&
               std::equal(chats_.cbegin(), chats_.cend(), other.cbegin(),
                          [](const SharedChat& a, const Chat& b) { return a.get() == b; });
    }

private:
    QList<SharedChat> chats_;
};

}  // namespace zt
