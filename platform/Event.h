#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vorlix {

// Identifies a lambda handler so that it can be removed again; usually the owner's `this`.
struct EventToken {
    const void* id = nullptr;
};

// A multicast callback. Handlers run in the order they were added; the same handler may be
// added twice and then runs twice. Remove() takes away the last matching entry. A raise runs
// over the list as it stood when the raise began: handlers added or removed by a handler take
// effect from the next raise on.
template <typename... Args>
class Event {
public:
    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Add(void (*function)(Args...)) {
        Append(KeyOf(function), [function](Args... args) { function(args...); });
    }
    void Remove(void (*function)(Args...)) { RemoveKey(KeyOf(function)); }

    template <typename T>
    void Add(T* object, void (T::*method)(Args...)) {
        Append(KeyOf(object, method),
               [object, method](Args... args) { (object->*method)(args...); });
    }
    template <typename T>
    void Remove(T* object, void (T::*method)(Args...)) {
        RemoveKey(KeyOf(object, method));
    }

    template <typename F>
    void Add(EventToken token, F&& handler) {
        Append(KeyOf(token), std::function<void(Args...)>(std::forward<F>(handler)));
    }
    void Remove(EventToken token) { RemoveKey(KeyOf(token)); }

    // A handler that can never be removed individually (use Clear or a token otherwise).
    template <typename F>
    void Add(F&& handler) {
        Append(Key{}, std::function<void(Args...)>(std::forward<F>(handler)));
    }

    void Raise(Args... args) {
        if (mAlive == 0) {
            return;
        }
        const std::size_t count = mEntries.size();
        const std::uint64_t epoch = mEpoch;
        ++mRaising;
        for (std::size_t i = 0; i < count; ++i) {
            Entry& entry = *mEntries[i];
            // Entries removed before this raise began are skipped; later removals still run.
            if (entry.removedAt != 0 && entry.removedAt <= epoch) {
                continue;
            }
            entry.handler(args...);
        }
        --mRaising;
        Compact();
    }

    bool HasSubscribers() const { return mAlive > 0; }
    std::size_t SubscriberCount() const { return mAlive; }

    void Clear() {
        for (auto& entry : mEntries) {
            if (entry->removedAt == 0) {
                entry->removedAt = ++mEpoch;
            }
        }
        mAlive = 0;
        Compact();
    }

private:
    enum class KeyKind : std::uint8_t { Anonymous, Function, Method, Token };
    struct Key {
        KeyKind kind = KeyKind::Anonymous;
        const void* object = nullptr;
        std::array<unsigned char, 2 * sizeof(void*)> code{};
        bool operator==(const Key&) const = default;
    };
    struct Entry {
        Key key;
        std::function<void(Args...)> handler;
        std::uint64_t removedAt = 0;  // 0 while subscribed
    };

    static Key KeyOf(void (*function)(Args...)) {
        Key key{KeyKind::Function, nullptr, {}};
        static_assert(sizeof(function) <= sizeof(key.code));
        std::memcpy(key.code.data(), &function, sizeof(function));
        return key;
    }
    template <typename T>
    static Key KeyOf(T* object, void (T::*method)(Args...)) {
        Key key{KeyKind::Method, object, {}};
        static_assert(sizeof(method) <= sizeof(key.code));
        std::memcpy(key.code.data(), &method, sizeof(method));
        return key;
    }
    static Key KeyOf(EventToken token) { return Key{KeyKind::Token, token.id, {}}; }

    void Append(const Key& key, std::function<void(Args...)> handler) {
        // Entries live behind pointers so a handler that adds during a raise cannot move the
        // entry that is running.
        mEntries.push_back(std::make_unique<Entry>(Entry{key, std::move(handler), 0}));
        ++mAlive;
    }

    void RemoveKey(const Key& key) {
        if (key.kind == KeyKind::Anonymous) {
            return;
        }
        for (std::size_t i = mEntries.size(); i-- > 0;) {
            Entry& entry = *mEntries[i];
            if (entry.removedAt == 0 && entry.key == key) {
                entry.removedAt = ++mEpoch;
                --mAlive;
                Compact();
                return;
            }
        }
    }

    void Compact() {
        if (mRaising > 0 || mAlive == mEntries.size()) {
            return;
        }
        std::erase_if(mEntries, [](const auto& entry) { return entry->removedAt != 0; });
    }

    std::vector<std::unique_ptr<Entry>> mEntries;
    std::size_t mAlive = 0;
    std::uint64_t mEpoch = 0;
    int mRaising = 0;
};

}  // namespace vorlix
