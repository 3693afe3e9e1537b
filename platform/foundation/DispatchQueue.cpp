#include "DispatchQueue.h"

#include "MainLoop.h"
#include "QueueActivity.h"
#include "TimerScheduler.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <thread>
#include <vector>

namespace zt {

namespace {

// The thread that runs static initialisers is the process's main thread.
const std::thread::id gMainThreadId = std::this_thread::get_id();

// The worker state of the queue whose work the current thread is running, if any.
thread_local const void* tCurrentQueue = nullptr;

// Tasks of every background queue, from async() until they have run.
std::atomic<std::size_t> gBackgroundUnfinished{0};

class MainQueue final : public DispatchQueue {
public:
    MainQueue() : DispatchQueue(Kind::Main, "main") {}
    void async(Task task) override { MainLoop::shared().post(std::move(task)); }
    bool isCurrent() const override { return isMainThread(); }
};

// Worker threads draining one FIFO. A serial queue has one worker, a concurrent queue several.
// The workers hold only the shared state, so the queue object can go away while work is pending;
// the workers then finish what is queued and exit.
struct WorkerState {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Task> tasks;
    bool closing = false;
    unsigned started = 0;  // worker threads started
    unsigned idle = 0;     // workers waiting for a task
};

class ThreadQueue final : public DispatchQueue {
public:
    ThreadQueue(Kind kind, std::string label, unsigned width)
        : DispatchQueue(kind, std::move(label)), state_(std::make_shared<WorkerState>()), width_(width) {}

    ~ThreadQueue() override {
        {
            std::lock_guard lock(state_->mutex);
            state_->closing = true;
        }
        state_->wake.notify_all();
    }

    void async(Task task) override {
        std::lock_guard lock(state_->mutex);
        ++gBackgroundUnfinished;
        state_->tasks.push_back(std::move(task));
        if (state_->started < width_ && state_->idle < state_->tasks.size()) {
            ++state_->started;
            std::thread([state = state_] { work(state); }).detach();
        }
        state_->wake.notify_one();
    }

    bool isCurrent() const override { return tCurrentQueue == state_.get(); }

private:
    static void work(std::shared_ptr<WorkerState> state) {
        std::unique_lock lock(state->mutex);
        for (;;) {
            if (state->tasks.empty()) {
                if (state->closing) {
                    --state->started;
                    return;
                }
                ++state->idle;
                state->wake.wait(lock);
                --state->idle;
                continue;
            }
            Task task = std::move(state->tasks.front());
            state->tasks.pop_front();
            lock.unlock();
            tCurrentQueue = state.get();
            task();
            task = nullptr;
            tCurrentQueue = nullptr;
            --gBackgroundUnfinished;
            lock.lock();
        }
    }

    std::shared_ptr<WorkerState> state_;
    unsigned width_;
};

unsigned defaultWidth() {
    unsigned cores = std::thread::hardware_concurrency();
    return cores < 2 ? 2 : cores;
}

}  // namespace

std::size_t backgroundTasksUnfinished() { return gBackgroundUnfinished.load(); }

bool isMainThread() { return std::this_thread::get_id() == gMainThreadId; }

std::shared_ptr<DispatchQueue> DispatchQueue::main() {
    static auto* queue = new std::shared_ptr<DispatchQueue>(std::make_shared<MainQueue>());
    return *queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::global() {
    static auto* queue = new std::shared_ptr<DispatchQueue>(concurrent("global", 0));
    return *queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::serial(std::string label) {
    return std::make_shared<ThreadQueue>(Kind::Serial, std::move(label), 1);
}

std::shared_ptr<DispatchQueue> DispatchQueue::concurrent(std::string label, unsigned width) {
    return std::make_shared<ThreadQueue>(Kind::Concurrent, std::move(label), width == 0 ? defaultWidth() : width);
}

void DispatchQueue::sync(const Task& task) {
    if (isCurrent()) {
        task();
        return;
    }
    std::promise<void> done;
    async([&] {
        task();
        done.set_value();
    });
    done.get_future().wait();
}

void DispatchQueue::after(Duration delay, Task task) {
    TimerScheduler::shared().schedule(Clock::now() + delay, shared_from_this(), std::move(task));
}

void dispatchMain(Task task) { MainLoop::shared().post(std::move(task)); }

void dispatchMainAfter(Duration delay, Task task) { DispatchQueue::main()->after(delay, std::move(task)); }

void runOnMain(Task task) {
    if (isMainThread()) {
        task();
    } else {
        dispatchMain(std::move(task));
    }
}

}  // namespace zt
