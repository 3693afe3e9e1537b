#pragma once
// Disposables: handles that end a subscription or release a resource, once, from any thread.
// Plain (an action), compound (a set disposed together) and serial (one at a time, the previous
// one disposed when replaced), plus a scoped owner that disposes when it goes out of scope.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace zt {

class Disposable;
using DisposablePtr = std::shared_ptr<Disposable>;

class Disposable {
public:
    virtual ~Disposable() = default;
    // Idempotent and safe from any thread.
    virtual void dispose() = 0;
    virtual bool isDisposed() const = 0;

    // Runs `action` on the first dispose() (never when dropped without being disposed).
    static DisposablePtr make(std::function<void()> action);
};

// Runs its action once, on the first dispose().
class ActionDisposable final : public Disposable {
public:
    explicit ActionDisposable(std::function<void()> action) : action_(std::move(action)) {}

    void dispose() override {
        if (disposed_.exchange(true)) return;
        std::function<void()> action;
        {
            std::lock_guard lock(mutex_);
            action.swap(action_);
        }
        if (action) action();
    }
    bool isDisposed() const override { return disposed_.load(); }

private:
    std::mutex mutex_;
    std::function<void()> action_;
    std::atomic<bool> disposed_{false};
};

inline DisposablePtr Disposable::make(std::function<void()> action) {
    return std::make_shared<ActionDisposable>(std::move(action));
}

// Disposes every member together. A member added after disposal is disposed at once.
class CompoundDisposable final : public Disposable {
public:
    CompoundDisposable() = default;
    explicit CompoundDisposable(std::vector<DisposablePtr> members) {
        for (auto& member : members) add(std::move(member));
    }

    void add(DisposablePtr member) {
        if (!member) return;
        {
            std::lock_guard lock(mutex_);
            if (!disposed_) {
                members_.push_back(std::move(member));
                return;
            }
        }
        member->dispose();
    }

    // Forgets `member` without disposing it (for members that ended on their own).
    void remove(const DisposablePtr& member) {
        std::lock_guard lock(mutex_);
        std::erase(members_, member);
    }

    void dispose() override {
        std::vector<DisposablePtr> members;
        {
            std::lock_guard lock(mutex_);
            if (disposed_) return;
            disposed_ = true;
            members.swap(members_);
        }
        // Outside the lock: a member's action may reach back into this compound.
        for (auto& member : members) member->dispose();
    }
    bool isDisposed() const override {
        std::lock_guard lock(mutex_);
        return disposed_;
    }

private:
    mutable std::mutex mutex_;
    bool disposed_ = false;
    std::vector<DisposablePtr> members_;
};

// Holds one disposable at a time; set() disposes the one it replaces. After disposal every
// disposable set is disposed at once.
class SerialDisposable final : public Disposable {
public:
    void set(DisposablePtr next) {
        DisposablePtr previous;
        bool disposeNext = false;
        {
            std::lock_guard lock(mutex_);
            if (disposed_) {
                disposeNext = true;
            } else {
                previous = std::exchange(current_, next);
            }
        }
        if (previous && previous != next) previous->dispose();
        if (disposeNext && next) next->dispose();
    }
    DisposablePtr get() const {
        std::lock_guard lock(mutex_);
        return current_;
    }

    void dispose() override {
        DisposablePtr current;
        {
            std::lock_guard lock(mutex_);
            if (disposed_) return;
            disposed_ = true;
            current.swap(current_);
        }
        if (current) current->dispose();
    }
    bool isDisposed() const override {
        std::lock_guard lock(mutex_);
        return disposed_;
    }

private:
    mutable std::mutex mutex_;
    bool disposed_ = false;
    DisposablePtr current_;
};

// Owns disposables and disposes them when it goes away: how a screen or a view model ends the
// subscriptions it made when it is released. Used from its owner's thread.
class ScopedDisposable {
public:
    ScopedDisposable() = default;
    ScopedDisposable(const ScopedDisposable&) = delete;
    ScopedDisposable& operator=(const ScopedDisposable&) = delete;
    ~ScopedDisposable() { bag_->dispose(); }

    void add(DisposablePtr disposable) { bag_->add(std::move(disposable)); }
    ScopedDisposable& operator+=(DisposablePtr disposable) {
        add(std::move(disposable));
        return *this;
    }
    // Disposes everything added so far; later additions are kept again.
    void disposeAll() {
        auto old = std::exchange(bag_, std::make_shared<CompoundDisposable>());
        old->dispose();
    }

private:
    std::shared_ptr<CompoundDisposable> bag_ = std::make_shared<CompoundDisposable>();
};

}  // namespace zt
