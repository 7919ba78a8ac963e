/*
 * Keeps services in a map keyed by type and name, builds lazy ones on demand and tears them down
 * in order. Registration ends in insert, lookup in resolve and removal in erase, which reset also
 * uses for its entries. An instance gets a rising creation number when it enters the registry, and
 * reset relies on that number to destroy the newest first. Factories and destructors may call back
 * into the registry, so resolve finds its entry again after a factory has run, and erase drops the
 * entry before the instance dies.
 */
#include "libs/locator/locator.h"

#include <cxxabi.h>

#include <cstdlib>

namespace zt::locator {

namespace {

std::string describe(const std::string& type, const std::string& name) {
    return name.empty() ? type : type + " named \"" + name + "\"";
}

}  // namespace

std::string typeName(const std::type_info& type) {
    int status = 0;
    // Given a null buffer, the demangler allocates the result with malloc, so it has to go back
    // through free and not delete.
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    if (status != 0 || demangled == nullptr) {
        return type.name();
    }
    std::string result(demangled);
    std::free(demangled);
    return result;
}

LocatorError::LocatorError(const std::string& message, std::string type, std::string name)
    : std::logic_error(message), type_(std::move(type)), name_(std::move(name)) {}

// The strings are copied to the base, not moved, because describe reads them in the same argument
// list and the order of evaluation is unspecified.
MissingServiceError::MissingServiceError(std::string type, std::string name)
    : LocatorError("locator: no service registered for " + describe(type, name), type, name) {}

DuplicateServiceError::DuplicateServiceError(std::string type, std::string name)
    : LocatorError("locator: a service is already registered for " + describe(type, name), type, name) {}

CircularDependencyError::CircularDependencyError(std::string type, std::string name)
    : LocatorError("locator: the factory of " + describe(type, name) + " asked for itself while being built",
                   type, name) {}

Locator::~Locator() {
    reset();
}

void Locator::insert(Key key, const std::string& type, Entry entry) {
    if (entries_.count(key) != 0) {
        throw DuplicateServiceError(type, key.second);
    }
    if (entry.instance) {
        entry.createdAt = nextCreation_++;
    }
    entries_.emplace(std::move(key), std::move(entry));
}

void* Locator::resolve(const Key& key, const std::string& type) {
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        throw MissingServiceError(type, key.second);
    }
    if (it->second.instance) {
        return it->second.instance.get();
    }
    if (it->second.building) {
        throw CircularDependencyError(type, key.second);
    }
    it->second.building = true;
    std::shared_ptr<void> made;
    try {
        // Copy the factory: it may register or unregister other entries while it runs.
        auto factory = it->second.factory;
        made = factory();
    } catch (...) {
        auto again = entries_.find(key);
        if (again != entries_.end()) {
            again->second.building = false;
        }
        throw;
    }
    // The factory may have erased this entry, which would leave the old iterator dangling.
    it = entries_.find(key);
    if (it == entries_.end()) {
        // Unregistered by its own factory: there is nothing to keep the instance in.
        throw MissingServiceError(type, key.second);
    }
    // Cleared before the null check, so a factory that returned nothing is called again on the
    // next lookup.
    it->second.building = false;
    if (!made) {
        throw LocatorError("locator: the factory of " + describe(type, key.second) + " returned nothing",
                           type, key.second);
    }
    it->second.instance = std::move(made);
    // Numbered after the factory returns, so services built on the way have lower numbers and are
    // destroyed later.
    it->second.createdAt = nextCreation_++;
    return it->second.instance.get();
}

bool Locator::erase(const Key& key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        return false;
    }
    // Take the instance out first: its destructor may still look up other services.
    std::shared_ptr<void> instance = std::move(it->second.instance);
    entries_.erase(it);
    instance.reset();
    return true;
}

void Locator::reset() {
    // Newest first, one at a time, so every destructor still finds the older services it was built from.
    while (!entries_.empty()) {
        auto newest = entries_.begin();
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            // Unbuilt entries hold 0 and so go after the built ones.
            if (it->second.createdAt > newest->second.createdAt) {
                newest = it;
            }
        }
        // A copy, since the original key lives in the entry being erased.
        erase(Key(newest->first));
    }
    nextCreation_ = 1;
}

Locator& locator() {
    // Deliberately leaked: see the header.
    static Locator* instance = new Locator();
    return *instance;
}

}  // namespace zt::locator
