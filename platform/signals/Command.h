#pragma once
// Commands: an action started on request (a button tap, a timer tick), built from a signal factory.
//
// - execute(input) runs the factory's signal at once, on the calling thread. One execution runs at
//   a time: an execution asked for while one runs (or while the command is disabled) is refused;
//   it sends nothing on values() or errors(), and the signal execute() returns for it fails with
//   kCommandNotEnabled (not reported on errors()).
// - Everything an execution sends reaches the command on the main thread, on a later turn of the
//   main loop: values go to values(), an error to errors() only (values() never fails), and the
//   execution ends there; the command is free again from that moment.
// - executing() and enabled() send their current value at subscription, then every change.
//   enabled() is true while no execution runs and the optional enabled signal last sent true.
// When the command goes away its running execution is disposed and its signals complete.

#include "Signal.h"
#include "SignalOperators.h"
#include "Subject.h"

#include <mutex>

namespace zt {

inline constexpr const char* kSignalsErrorDomain = "SignalsErrorDomain";
inline constexpr long kCommandNotEnabled = 1;

template <class Input, class Output>
class CommandCore : public std::enable_shared_from_this<CommandCore<Input, Output>> {
public:
    using Factory = std::function<Signal<Output>(const Input&)>;

    explicit CommandCore(Factory factory) : factory_(std::move(factory)) {}

    void followEnabled(const Signal<bool>& enabledSignal) {
        enabledSubscription_ = enabledSignal.subscribe([weak = this->weak_from_this()](bool allowed) {
            if (auto self = weak.lock()) self->setAllowed(allowed);
        });
    }

    Signal<Output> execute(const Input& input) {
        {
            std::lock_guard lock(mutex_);
            if (running_ || !allowed_) {
                return Signal<Output>::error(Error(kSignalsErrorDomain, kCommandNotEnabled, "command not enabled"));
            }
            running_ = true;
        }
        runOnMain([executing = executing_] { executing.sendNext(true); });
        ReplaySubject<Output> record;  // what this execution sent, for the caller of execute()
        auto weak = this->weak_from_this();
        execution_->set(factory_(input).deliverOnMain().subscribe(
            [weak, record](const Output& value) {
                if (auto self = weak.lock()) self->values_.sendNext(value);
                record.sendNext(value);
            },
            [weak, record](const Error& error) {
                if (auto self = weak.lock()) {
                    self->finishExecution();
                    self->errors_.sendNext(error);
                }
                record.sendError(error);
            },
            [weak, record] {
                if (auto self = weak.lock()) self->finishExecution();
                record.sendCompleted();
            }));
        return record.signal();
    }

    Signal<Output> values() const { return values_.signal(); }
    Signal<Error> errors() const { return errors_.signal(); }
    Signal<bool> executing() const { return executing_.signal(); }
    Signal<bool> enabled() const {
        return combineLatest(allowedSubject_.signal(), executing_.signal()).map([](const std::tuple<bool, bool>& state) {
            return std::get<0>(state) && !std::get<1>(state);
        });
    }

    bool isExecuting() const {
        std::lock_guard lock(mutex_);
        return running_;
    }
    bool isEnabled() const {
        std::lock_guard lock(mutex_);
        return allowed_ && !running_;
    }

    void shutDown() {
        if (enabledSubscription_) enabledSubscription_->dispose();
        execution_->dispose();
        values_.sendCompleted();
        errors_.sendCompleted();
        executing_.sendCompleted();
        allowedSubject_.sendCompleted();
    }

private:
    void finishExecution() {
        {
            std::lock_guard lock(mutex_);
            running_ = false;
        }
        executing_.sendNext(false);
    }

    void setAllowed(bool allowed) {
        {
            std::lock_guard lock(mutex_);
            allowed_ = allowed;
        }
        runOnMain([subject = allowedSubject_, allowed] { subject.sendNext(allowed); });
    }

    Factory factory_;
    mutable std::mutex mutex_;
    bool running_ = false;
    bool allowed_ = true;
    Subject<Output> values_;
    Subject<Error> errors_;
    BehaviorSubject<bool> executing_{false};
    BehaviorSubject<bool> allowedSubject_{true};
    std::shared_ptr<SerialDisposable> execution_ = std::make_shared<SerialDisposable>();
    DisposablePtr enabledSubscription_;
};

template <class Input, class Output>
class Command {
public:
    using Factory = typename CommandCore<Input, Output>::Factory;

    explicit Command(Factory factory) : core_(std::make_shared<CommandCore<Input, Output>>(std::move(factory))) {}
    // Enabled only while `enabledSignal` last sent true (true until it first sends).
    Command(const Signal<bool>& enabledSignal, Factory factory) : Command(std::move(factory)) {
        core_->followEnabled(enabledSignal);
    }
    ~Command() { core_->shutDown(); }
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    Signal<Output> execute(const Input& input = Input{}) const { return core_->execute(input); }

    // The values of every execution, on the main thread.
    Signal<Output> values() const { return core_->values(); }
    // The errors of executions, on the main thread.
    Signal<Error> errors() const { return core_->errors(); }
    Signal<bool> executing() const { return core_->executing(); }
    Signal<bool> enabled() const { return core_->enabled(); }
    bool isExecuting() const { return core_->isExecuting(); }
    bool isEnabled() const { return core_->isEnabled(); }

    // For bindings that must not keep the command alive.
    std::weak_ptr<CommandCore<Input, Output>> core() const { return core_; }

private:
    std::shared_ptr<CommandCore<Input, Output>> core_;
};

}  // namespace zt
