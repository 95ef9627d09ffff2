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

    void Add(void (*function)(Args...)) { Append(KeyOf(function), &InvokeFunction); }
    void Remove(void (*function)(Args...)) { RemoveKey(KeyOf(function)); }

    template <typename T>
    void Add(T* object, void (T::*method)(Args...)) {
        Append(KeyOf(object, method), &InvokeMethod<T>);
    }
    template <typename T>
    void Remove(T* object, void (T::*method)(Args...)) {
        RemoveKey(KeyOf(object, method));
    }

    template <typename F>
    void Add(EventToken token, F&& handler) {
        Append(KeyOf(token), &InvokeHandler, std::function<void(Args...)>(std::forward<F>(handler)));
    }
    void Remove(EventToken token) { RemoveKey(KeyOf(token)); }

    // A handler that can never be removed individually (use Clear or a token otherwise).
    template <typename F>
    void Add(F&& handler) {
        Append(Key{}, &InvokeHandler, std::function<void(Args...)>(std::forward<F>(handler)));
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
            entry.invoke(entry, args...);
        }
        --mRaising;
        Compact();
    }

    // Makes room for `count` subscribers in all, so that adding and removing up to that many
    // allocates nothing from then on.
    void Reserve(std::size_t count) {
        mEntries.reserve(count);
        mSpare.reserve(count);
        while (mAlive + mSpare.size() < count) {
            mSpare.push_back(std::make_unique<Entry>());
        }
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
        // Functions and methods are called straight from the key; only lambdas need `handler`,
        // so re-subscribing an object's method allocates nothing.
        void (*invoke)(Entry&, Args...) = nullptr;
        std::function<void(Args...)> handler;
        std::uint64_t removedAt = 0;  // 0 while subscribed
    };

    static void InvokeFunction(Entry& entry, Args... args) {
        void (*function)(Args...) = nullptr;
        std::memcpy(&function, entry.key.code.data(), sizeof(function));
        function(args...);
    }
    template <typename T>
    static void InvokeMethod(Entry& entry, Args... args) {
        void (T::*method)(Args...) = nullptr;
        std::memcpy(&method, entry.key.code.data(), sizeof(method));
        (static_cast<T*>(const_cast<void*>(entry.key.object))->*method)(args...);
    }
    static void InvokeHandler(Entry& entry, Args... args) { entry.handler(args...); }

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

    void Append(const Key& key, void (*invoke)(Entry&, Args...),
                std::function<void(Args...)> handler = {}) {
        // Entries live behind pointers so a handler that adds during a raise cannot move the
        // entry that is running. Removed entries are kept for the next subscriber, so an
        // observer that comes and goes (a pooled view) costs no allocation once warm.
        std::unique_ptr<Entry> entry;
        if (!mSpare.empty()) {
            entry = std::move(mSpare.back());
            mSpare.pop_back();
        } else {
            entry = std::make_unique<Entry>();
        }
        entry->key = key;
        entry->invoke = invoke;
        entry->handler = std::move(handler);
        entry->removedAt = 0;
        mEntries.push_back(std::move(entry));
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
        std::size_t kept = 0;
        for (std::size_t i = 0; i < mEntries.size(); ++i) {
            if (mEntries[i]->removedAt == 0) {
                std::swap(mEntries[kept++], mEntries[i]);
            }
        }
        for (std::size_t i = kept; i < mEntries.size(); ++i) {
            // A lambda's captures go now, not when the entry is reused.
            mEntries[i]->handler = nullptr;
            mSpare.push_back(std::move(mEntries[i]));
        }
        mEntries.resize(kept);
    }

    std::vector<std::unique_ptr<Entry>> mEntries;
    std::vector<std::unique_ptr<Entry>> mSpare;
    std::size_t mAlive = 0;
    std::uint64_t mEpoch = 0;
    int mRaising = 0;
};

}  // namespace vorlix
