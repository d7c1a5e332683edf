/*
 * Gives each thread its own store per scope without taking the mutex on an unchanged lookup.
 * Register and ReloadAll change the shared entries under the mutex and bump a shared counter. Get
 * compares the thread's saved counters with the shared ones and, only when they differ, runs
 * update. update copies the entries, builds stores whose registration generation changed and
 * reloads those whose reload generation changed. Each thread's storage carries the selector's
 * serial, so storage left by another selector is never reused.
 */
#include "common/preferenceselector.h"

#include "common/threadlocalstorage.h"

#include <boost/thread/lock_guard.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/tss.hpp>

#include <atomic>
#include <map>

namespace Preference {

using detail::SelectorEntry;
using detail::ThreadLocalStorage;

class PreferenceSelector::Private
{
public:
    Private()
        : serial(nextSerial.fetch_add(1, std::memory_order_relaxed))
    {
    }

    ThreadLocalStorage &threadStorage();
    void update(ThreadLocalStorage &storage);

    const std::uint64_t serial;

    // The map and both counters change only under the mutex; the counters are also
    // read without it, to tell whether a thread's copy is still current.
    mutable boost::mutex mutex;
    std::map<int, SelectorEntry> entries;
    std::atomic<int> registrationCounter{0};
    std::atomic<int> reloadCounter{0};

    boost::thread_specific_ptr<ThreadLocalStorage> threadStorageSlot;

private:
    static std::atomic<std::uint64_t> nextSerial;
};

std::atomic<std::uint64_t> PreferenceSelector::Private::nextSerial{1};

ThreadLocalStorage &PreferenceSelector::Private::threadStorage()
{
    ThreadLocalStorage *storage = threadStorageSlot.get();
    // A serial mismatch replaces the storage with an empty one; its zero counters and empty
    // entries make Get run update, and so build every store, as soon as anything has been
    // registered.
    if (!storage || storage->selectorSerial != serial) {
        storage = new ThreadLocalStorage;
        storage->selectorSerial = serial;
        threadStorageSlot.reset(storage);
    }
    return *storage;
}

void PreferenceSelector::Private::update(ThreadLocalStorage &storage)
{
    std::map<int, SelectorEntry> current;
    int currentRegistrations = 0;
    int currentReloads = 0;
    {
        const boost::lock_guard<boost::mutex> lock(mutex);
        current = entries;
        currentRegistrations = registrationCounter.load(std::memory_order_relaxed);
        currentReloads = reloadCounter.load(std::memory_order_relaxed);
    }

    // Factories and Load run without the mutex: they may take long or use the selector.
    for (const auto &scopeEntry : current) {
        const int scope = scopeEntry.first;
        const SelectorEntry &entry = scopeEntry.second;
        const auto known = storage.entries.find(scope);
        const bool hadCopy = known != storage.entries.end();

        // A store is built when the thread has no copy of the scope or its registration generation
        // differs; with an empty factory the thread keeps whatever store it had, or none.
        if ((!hadCopy || known->second.registration != entry.registration) && entry.factory)
            storage.stores[scope] = entry.factory();

        // Only scopes the thread already knew are reloaded, so a scope first seen in this pass is
        // built but not reloaded.
        if (hadCopy && known->second.reload != entry.reload) {
            const auto store = storage.stores.find(scope);
            if (store != storage.stores.end() && store->second)
                store->second->Load();
        }
    }

    // The counters saved are those read under the lock, not fresh ones; a Register made during the
    // loop leaves them behind the shared counters, so the next Get updates again.
    storage.entries.swap(current);
    storage.registrationCounter = currentRegistrations;
    storage.reloadCounter = currentReloads;
}

PreferenceSelector::PreferenceSelector()
    : d(std::make_unique<Private>())
{
}

PreferenceSelector::~PreferenceSelector() = default;

void PreferenceSelector::Register(int scope, const PreferenceFactory &factory)
{
    const boost::lock_guard<boost::mutex> lock(d->mutex);
    const auto known = d->entries.find(scope);
    // A new scope starts at registration 0, which is enough because a thread without a copy builds
    // it anyway; only a replaced factory needs the bump.
    if (known == d->entries.end()) {
        SelectorEntry entry;
        entry.factory = factory;
        d->entries.emplace(scope, entry);
    } else {
        known->second.factory = factory;
        ++known->second.registration;
    }
    d->registrationCounter.fetch_add(1, std::memory_order_release);
}

PreferencePtr PreferenceSelector::Get(int scope)
{
    ThreadLocalStorage &storage = d->threadStorage();
    if (storage.registrationCounter != d->registrationCounter.load(std::memory_order_acquire)
        || storage.reloadCounter != d->reloadCounter.load(std::memory_order_acquire)) {
        d->update(storage);
    }

    const auto store = storage.stores.find(scope);
    if (store != storage.stores.end() && store->second)
        return store->second;
    // Example: Get(3) with no store for 3 returns the thread's scope 0 store, which may itself be
    // empty.
    if (scope != 0) {
        const auto fallback = storage.stores.find(0);
        if (fallback != storage.stores.end())
            return fallback->second;
    }
    return PreferencePtr();
}

PreferenceFactory PreferenceSelector::Create(int scope) const
{
    const boost::lock_guard<boost::mutex> lock(d->mutex);
    const auto known = d->entries.find(scope);
    if (known != d->entries.end() && known->second.factory)
        return known->second.factory;
    // The scope 0 factory is returned as it is, possibly empty.
    const auto fallback = d->entries.find(0);
    if (fallback != d->entries.end())
        return fallback->second.factory;
    return PreferenceFactory();
}

void PreferenceSelector::ReloadAll()
{
    const boost::lock_guard<boost::mutex> lock(d->mutex);
    // The per-entry reload generations are bumped as well, because update decides per scope by
    // comparing them with the thread's copy.
    d->reloadCounter.fetch_add(1, std::memory_order_release);
    for (auto &scopeEntry : d->entries)
        ++scopeEntry.second.reload;
}

} // namespace Preference
