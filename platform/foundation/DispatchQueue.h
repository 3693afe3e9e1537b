#pragma once
// Queues of work: the main queue (run by the MainLoop on the main thread) and background queues,
// serial or concurrent, each on threads of its own.

#include "Clock.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace zt {

using Task = std::function<void()>;

class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
public:
    enum class Kind { Main, Serial, Concurrent };

    // The queue of the main thread.
    static std::shared_ptr<DispatchQueue> main();
    // A process-wide concurrent background queue.
    static std::shared_ptr<DispatchQueue> global();
    static std::shared_ptr<DispatchQueue> serial(std::string label);
    // `width` threads; 0 means one per core, at least two.
    static std::shared_ptr<DispatchQueue> concurrent(std::string label, unsigned width = 0);

    virtual ~DispatchQueue() = default;

    // Runs `task` on this queue; safe from any thread.
    virtual void async(Task task) = 0;
    // Runs `task` and waits for it. Called on the queue itself it runs the task at once.
    void sync(const Task& task);
    // Runs `task` on this queue one `delay` from now (virtual time under a TestClock).
    void after(Duration delay, Task task);

    // Whether the calling thread is running this queue's work.
    virtual bool isCurrent() const = 0;
    Kind kind() const { return kind_; }
    const std::string& label() const { return label_; }

protected:
    DispatchQueue(Kind kind, std::string label) : kind_(kind), label_(std::move(label)) {}

private:
    Kind kind_;
    std::string label_;
};

bool isMainThread();

// Shorthands for the main queue.
void dispatchMain(Task task);
void dispatchMainAfter(Duration delay, Task task);
// Runs the task now when already on the main thread, otherwise posts it.
void runOnMain(Task task);

// A once-only initialiser: `block` runs the first time, on the first caller's thread; later callers
// wait for it to finish.
using OnceFlag = std::once_flag;
template <class F>
void dispatchOnce(OnceFlag& flag, F&& block) { std::call_once(flag, std::forward<F>(block)); }

}  // namespace zt
