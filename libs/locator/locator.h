#pragma once
// The service locator: one registry of long-lived services, looked up by type.
//
// Two kinds of entry exist: an instance registered at once (owned, or shared with the caller), and a lazy
// factory that builds the instance on its first lookup and keeps it. No entry builds a new instance per
// lookup. An entry may carry an optional instance name, so that two services of one type can coexist.
//
// Only the composition root and feature entry points should touch the locator; code below them gets its
// dependencies through constructors.
//
// Errors are typed exceptions that name the demangled type: looking up a missing service throws
// `MissingServiceError`, registering a type twice throws `DuplicateServiceError`, and a factory that
// (directly or through other factories) asks for its own type throws `CircularDependencyError` instead of
// recursing.
//
// Ownership: the locator owns what it builds or is handed; `reset()` and the destructor destroy the services
// in the reverse order of their creation, so a service never outlives the services it was built from.
//
// Not thread-safe: register and look up on the UI thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace zt::locator {

// The readable (demangled) name of a type, e.g. "zt::ChatService".
std::string typeName(const std::type_info& type);

template <typename T>
std::string typeName() {
    return typeName(typeid(T));
}

// Base of every locator error; `type()` is the demangled name of the type concerned.
class LocatorError : public std::logic_error {
public:
    LocatorError(const std::string& message, std::string type, std::string name);
    const std::string& type() const { return type_; }
    const std::string& name() const { return name_; }

private:
    std::string type_;
    std::string name_;
};

class MissingServiceError : public LocatorError {
public:
    MissingServiceError(std::string type, std::string name);
};

class DuplicateServiceError : public LocatorError {
public:
    DuplicateServiceError(std::string type, std::string name);
};

class CircularDependencyError : public LocatorError {
public:
    CircularDependencyError(std::string type, std::string name);
};

class Locator {
public:
    Locator() = default;
    ~Locator();
    Locator(const Locator&) = delete;
    Locator& operator=(const Locator&) = delete;

    // Registers an instance: a std::unique_ptr (the locator owns it) or a std::shared_ptr (ownership is
    // shared with the caller) of `T` or of a class derived from it. `T` is usually an interface:
    // registerSingleton<HttpClient>(std::make_unique<QtHttpClient>()).
    template <typename T, typename Pointer>
    void registerSingleton(Pointer instance, const std::string& name = {}) {
        static_assert(std::is_convertible_v<Pointer, std::shared_ptr<T>>,
                      "register a unique_ptr or shared_ptr convertible to shared_ptr<T>");
        std::shared_ptr<T> shared = std::move(instance);
        if (!shared) {
            throw std::invalid_argument("locator: null instance registered for " + typeName<T>());
        }
        Entry entry;
        entry.instance = std::static_pointer_cast<void>(std::move(shared));
        insert(key<T>(name), typeName<T>(), std::move(entry));
    }

    // Registers a factory that builds the instance on the first lookup; later lookups get the same instance.
    // The factory returns a std::unique_ptr or std::shared_ptr of `T` or of a class derived from it. If it
    // throws, nothing is kept and the next lookup calls it again.
    template <typename T, typename Factory>
    void registerLazySingleton(Factory factory, const std::string& name = {}) {
        using Made = std::invoke_result_t<Factory&>;
        static_assert(std::is_convertible_v<Made, std::shared_ptr<T>>,
                      "the factory must return a unique_ptr or shared_ptr convertible to shared_ptr<T>");
        Entry entry;
        entry.factory = [factory = std::move(factory)]() mutable -> std::shared_ptr<void> {
            std::shared_ptr<T> made = factory();
            return std::static_pointer_cast<void>(std::move(made));
        };
        insert(key<T>(name), typeName<T>(), std::move(entry));
    }

    // The registered service of type `T`, building a lazy entry on first use.
    // Throws MissingServiceError when nothing is registered for `T` (and `name`).
    template <typename T>
    T& get(const std::string& name = {}) {
        return *static_cast<T*>(resolve(key<T>(name), typeName<T>()));
    }

    // The registered service of type `T` like get(), or null when nothing is registered for `T` (and
    // `name`): for callers that go without a service the build or a test did not register.
    template <typename T>
    T* find(const std::string& name = {}) {
        return isRegistered<T>(name) ? &get<T>(name) : nullptr;
    }

    // Whether an entry (built or not) exists for `T`; never builds a lazy entry.
    template <typename T>
    bool isRegistered(const std::string& name = {}) const {
        return entries_.count(key<T>(name)) != 0;
    }

    // Removes the entry of `T` and destroys its instance when the locator was its last owner.
    // Returns false when nothing was registered.
    template <typename T>
    bool unregister(const std::string& name = {}) {
        return erase(key<T>(name));
    }

    // Destroys every service, newest first, and empties the registry (tests and shutdown).
    void reset();

    std::size_t size() const { return entries_.size(); }

private:
    using Key = std::pair<std::type_index, std::string>;

    struct Entry {
        std::shared_ptr<void> instance;
        std::function<std::shared_ptr<void>()> factory;
        bool building = false;
        std::uint64_t createdAt = 0;  // creation order, 0 while unbuilt
    };

    template <typename T>
    static Key key(const std::string& name) {
        return Key(std::type_index(typeid(T)), name);
    }

    void insert(Key key, const std::string& type, Entry entry);
    void* resolve(const Key& key, const std::string& type);
    bool erase(const Key& key);

    std::map<Key, Entry> entries_;
    std::uint64_t nextCreation_ = 1;
};

// The process-wide locator. It is never destroyed implicitly (services often outlive static destruction
// order guarantees); the application calls `locator().reset()` while its event loop objects still exist.
Locator& locator();

// The process-wide locator's service of type `T`, or null when it has none (see Locator::find).
template <typename T>
T* find(const std::string& name = {}) {
    return locator().find<T>(name);
}

}  // namespace zt::locator
