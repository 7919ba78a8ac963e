/*
 * Checks the registry through its public templates: lookup, ownership, lazy building, errors,
 * names and teardown order. Most cases use a local Locator, so their entries cannot meet. Two
 * cases also use the process-wide one, and they reset it at the end because it lives on between
 * tests. Small helper services make the effects visible: a clock with a fixed answer, counters
 * captured by factories, and a recorder that lists services in the order they were destroyed.
 */
#include "libs/locator/locator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zt::locator {
namespace {

struct Clock {
    virtual ~Clock() = default;
    virtual int now() const = 0;
};

struct FixedClock : Clock {
    int now() const override { return 42; }
};

struct Recorder {
    std::vector<std::string> destroyed;
};

// A service that records its destruction and, like real services, may use an older one while dying.
struct Tracked {
    Tracked(std::string name, Recorder& recorder, Locator* lookup = nullptr)
        : name_(std::move(name)), recorder_(recorder), lookup_(lookup) {}
    // The lookup comes before the recording, so a name in the list also shows that the clock was
    // still reachable at that moment.
    ~Tracked() {
        if (lookup_ != nullptr) {
            // Throws (and aborts the test) if the clock was destroyed first.
            lookup_->get<Clock>();
        }
        recorder_.destroyed.push_back(name_);
    }
    std::string name_;
    Recorder& recorder_;
    Locator* lookup_;
};

// Early and Late behave alike but are distinct types, which gives each its own key in the
// registry.
struct Early : Tracked {
    using Tracked::Tracked;
};
struct Late : Tracked {
    using Tracked::Tracked;
};

struct Unregistered {};

struct CycleA {};
struct CycleB {};

TEST(Locator, MissingServiceNamesTheDemangledType) {
    Locator registry;
    try {
        registry.get<Unregistered>();
        FAIL() << "expected MissingServiceError";
    } catch (const MissingServiceError& error) {
        // The expected text is the demangler's spelling of an unnamed namespace, so it depends on
        // the platform's C++ ABI.
        EXPECT_EQ(error.type(), "zt::locator::(anonymous namespace)::Unregistered");
        EXPECT_NE(std::string(error.what()).find("zt::locator::(anonymous namespace)::Unregistered"),
                  std::string::npos)
            << error.what();
    }
    EXPECT_FALSE(registry.isRegistered<Unregistered>());
}

TEST(Locator, RegistersUnderAnInterfaceAndSharesOwnership) {
    Locator registry;
    registry.registerSingleton<Clock>(std::make_unique<FixedClock>());
    EXPECT_TRUE(registry.isRegistered<Clock>());
    // The key is the type named at registration, not the dynamic type of the object, so the
    // derived class is not found.
    EXPECT_FALSE(registry.isRegistered<FixedClock>());
    EXPECT_EQ(registry.get<Clock>().now(), 42);
    EXPECT_EQ(&registry.get<Clock>(), &registry.get<Clock>());

    Recorder recorder;
    auto shared = std::make_shared<Early>("shared", recorder);
    std::weak_ptr<Early> watch = shared;
    registry.registerSingleton<Early>(shared);
    EXPECT_EQ(&registry.get<Early>(), shared.get());
    // From here on the registry holds the last reference, so unregistering must destroy the
    // service and expire the weak pointer.
    shared.reset();
    EXPECT_FALSE(watch.expired()) << "the locator keeps a shared service alive";
    EXPECT_TRUE(registry.unregister<Early>());
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(registry.unregister<Early>());
    // An empty pointer passes the compile-time conversion check and is refused at run time, before
    // an entry is inserted.
    EXPECT_THROW(registry.registerSingleton<Late>(std::shared_ptr<Late>()), std::invalid_argument);
}

TEST(Locator, LazyFactoryRunsOnceOnFirstLookup) {
    Locator registry;
    int built = 0;
    registry.registerLazySingleton<Clock>([&built] {
        ++built;
        return std::make_unique<FixedClock>();
    });
    EXPECT_TRUE(registry.isRegistered<Clock>());
    EXPECT_EQ(built, 0) << "isRegistered must not build";
    Clock& first = registry.get<Clock>();
    Clock& second = registry.get<Clock>();
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(built, 1);
}

TEST(Locator, FindIsNullForAMissingServiceAndBuildsALazyOne) {
    Locator registry;
    EXPECT_EQ(registry.find<Clock>(), nullptr);
    int built = 0;
    registry.registerLazySingleton<Clock>([&built] {
        ++built;
        return std::make_unique<FixedClock>();
    });
    Clock* found = registry.find<Clock>();
    ASSERT_NE(found, nullptr);
    // find() built the service and get() returns the same one, so the counter stays at 1.
    EXPECT_EQ(found, &registry.get<Clock>());
    EXPECT_EQ(built, 1);
    // The name is part of the key: the unnamed Clock does not answer for "other".
    EXPECT_EQ(registry.find<Clock>("other"), nullptr);

    // Without an object in front, this is the free function on the process-wide locator, so it
    // needs that locator to hold no unnamed Clock at this point.
    EXPECT_EQ(find<Clock>(), nullptr) << "the process-wide locator has its own entries";
    locator().registerSingleton<Clock>(std::make_unique<FixedClock>());
    EXPECT_EQ(find<Clock>(), &locator().get<Clock>());
    locator().reset();
}

TEST(Locator, FailedFactoryKeepsNothingAndRunsAgain) {
    Locator registry;
    int calls = 0;
    registry.registerLazySingleton<Clock>([&calls]() -> std::unique_ptr<Clock> {
        if (++calls == 1) {
            throw std::runtime_error("not yet");
        }
        return std::make_unique<FixedClock>();
    });
    // The factory's own exception passes through unchanged. The building flag is cleared on the
    // way, so the next get() calls the factory a second time instead of reporting a cycle.
    EXPECT_THROW(registry.get<Clock>(), std::runtime_error);
    EXPECT_EQ(registry.get<Clock>().now(), 42);
    EXPECT_EQ(calls, 2);

    // A factory that returns a null pointer fails at lookup, not at registration, since it only
    // runs then.
    registry.registerLazySingleton<Unregistered>([] { return std::unique_ptr<Unregistered>(); });
    EXPECT_THROW(registry.get<Unregistered>(), LocatorError);
}

TEST(Locator, DuplicateRegistrationIsRefusedAndKeepsTheFirst) {
    Locator registry;
    registry.registerSingleton<Clock>(std::make_unique<FixedClock>());
    Clock* first = &registry.get<Clock>();
    // Both ways of registering share one check, so a lazy entry cannot replace an instance either.
    EXPECT_THROW(registry.registerSingleton<Clock>(std::make_unique<FixedClock>()), DuplicateServiceError);
    EXPECT_THROW(registry.registerLazySingleton<Clock>([] { return std::make_unique<FixedClock>(); }),
                 DuplicateServiceError);
    EXPECT_EQ(&registry.get<Clock>(), first);
}

TEST(Locator, FactoryCycleIsReportedInsteadOfRecursing) {
    Locator registry;
    // Looking up CycleA marks it as building and runs this factory, which asks for CycleB; that
    // factory asks for CycleA again and finds the mark.
    registry.registerLazySingleton<CycleA>([&registry] {
        registry.get<CycleB>();
        return std::make_unique<CycleA>();
    });
    registry.registerLazySingleton<CycleB>([&registry] {
        registry.get<CycleA>();
        return std::make_unique<CycleB>();
    });
    try {
        registry.get<CycleA>();
        FAIL() << "expected CircularDependencyError";
    } catch (const CircularDependencyError& error) {
        // The error names the type that was asked for twice, here the one the lookup began with.
        EXPECT_EQ(error.type(), typeName<CycleA>());
    }
    // The failed build left no entry stuck in "building": a second lookup reports the same cycle.
    EXPECT_THROW(registry.get<CycleA>(), CircularDependencyError);
}

TEST(Locator, NamedInstancesOfOneType) {
    // Declared first so that it outlives the registry, whose services record into it as they die.
    Recorder recorder;
    Locator registry;
    registry.registerSingleton<Early>(std::make_unique<Early>("chat", recorder), "chat");
    registry.registerLazySingleton<Early>([&recorder] { return std::make_unique<Early>("media", recorder); },
                                          "media");
    // Two named entries do not make the unnamed lookup succeed.
    EXPECT_FALSE(registry.isRegistered<Early>());
    EXPECT_EQ(registry.get<Early>("chat").name_, "chat");
    EXPECT_EQ(registry.get<Early>("media").name_, "media");
    try {
        registry.get<Early>("other");
        FAIL();
    } catch (const MissingServiceError& error) {
        EXPECT_EQ(error.name(), "other");
        EXPECT_NE(std::string(error.what()).find("\"other\""), std::string::npos);
    }
}

TEST(Locator, ResetDestroysNewestFirstAndEmpties) {
    // The registry is declared before the recorder here, so the services that write to the
    // recorder have to be gone through reset() before the scope ends.
    Locator registry;
    Recorder recorder;
    // Registered first, built last: it depends on the eager services and must die before them.
    registry.registerLazySingleton<Late>([&] { return std::make_unique<Late>("late", recorder, &registry); });
    registry.registerSingleton<Clock>(std::make_unique<FixedClock>());
    registry.registerSingleton<Early>(std::make_unique<Early>("early", recorder, &registry));
    // Creation numbers are now Clock 1, Early 2 and Late 3, although Late was registered first.
    // Reset therefore destroys Late, then Early, then the Clock that both look up while dying.
    registry.get<Late>();
    // This one stays unbuilt with number 0; reset drops the entry without running its factory.
    registry.registerLazySingleton<Unregistered>([] { return std::make_unique<Unregistered>(); });

    registry.reset();
    EXPECT_EQ(recorder.destroyed, (std::vector<std::string>{"late", "early"}));
    EXPECT_EQ(registry.size(), 0u);
    EXPECT_FALSE(registry.isRegistered<Clock>());
    // A reset registry is empty but still usable, and the type can be registered again.
    registry.registerSingleton<Clock>(std::make_unique<FixedClock>());
    EXPECT_EQ(registry.get<Clock>().now(), 42);
}

TEST(Locator, GlobalInstanceIsOneObject) {
    EXPECT_EQ(&locator(), &locator());
    locator().registerSingleton<Clock>(std::make_unique<FixedClock>());
    EXPECT_EQ(locator().get<Clock>().now(), 42);
    locator().reset();
    EXPECT_FALSE(locator().isRegistered<Clock>());
}

}  // namespace
}  // namespace zt::locator
