// Commands: one execution at a time, values and errors on separate streams on the main thread,
// executing and enabled, the control binding and the command's lifetime.

#include "Recorder.h"
#include "foundation/MainLoop.h"
#include "signals/CommandBinding.h"

#include <gtest/gtest.h>

using namespace zt;
using zt::test::Recorder;

namespace {

// A command whose executions stay open until the test ends them.
struct CommandFixture : ::testing::Test {
    // Every input the factory was called with, in order; a refused execute must leave this
    // unchanged.
    std::vector<std::string> inputs;
    // One subject per started execution, indexed by start order, so a test can send values, errors
    // or completion into a particular run.
    std::vector<std::shared_ptr<Subject<int>>> runs;
    // Counts teardowns of an execution's subscription; the lifetime test expects exactly one when
    // the command goes away mid-run.
    int disposals = 0;

    // The factory records the input and creates a subject the test controls; the returned signal
    // forwards that subject and counts its disposal, so each execution stays open until the test
    // ends runs[i].
    Command<std::string, int>::Factory factory() {
        return [this](const std::string& input) {
            inputs.push_back(input);
            auto run = std::make_shared<Subject<int>>();
            runs.push_back(run);
            return Signal<int>::create([this, run](const SubscriberPtr<int>& s) {
                auto inner = run->signal().subscribeWith(s);
                return Disposable::make([this, inner] {
                    ++disposals;
                    inner->dispose();
                });
            });
        };
    }
    // Runs queued main-loop work; the command's values, errors and executing changes are only seen
    // after this.
    static void drain() { MainLoop::shared().drain(); }
};

// Stands in for a control: the binding drives setEnabled and installs the tap action, and the test
// reads both back through these fields.
struct FakeButton : CommandControl {
    bool enabled = true;
    std::function<void()> tap;
    void setEnabled(bool e) override { enabled = e; }
    void setTapAction(std::function<void()> action) override { tap = std::move(action); }
};

}  // namespace

TEST_F(CommandFixture, RefusesASecondExecutionWhileOneRuns) {
    Command<std::string, int> command(factory());
    Recorder<int> values;
    Recorder<Error> errors;
    Recorder<bool> executing;
    values.subscribe(command.values());
    errors.subscribe(command.errors());
    executing.subscribe(command.executing());

    // The first execution's own signal is kept so it can be subscribed later to check what it
    // replays.
    auto first = command.execute("a");
    EXPECT_TRUE(command.isExecuting());
    Recorder<int> refused;
    // A second execute while one runs returns a signal that errors with kCommandNotEnabled, and
    // the factory is not called.
    refused.subscribe(command.execute("b"));
    ASSERT_TRUE(refused.error());
    EXPECT_EQ(refused.error()->code(), kCommandNotEnabled);
    EXPECT_EQ(inputs, std::vector<std::string>{"a"});  // the refused one never started

    runs[0]->sendNext(5);
    EXPECT_TRUE(values.values().empty());  // delivered on a later turn of the main loop
    runs[0]->sendCompleted();
    // Completion has been sent, yet isExecuting still reports true until the main loop turns.
    EXPECT_TRUE(command.isExecuting());
    drain();
    EXPECT_EQ(values.values(), std::vector<int>{5});
    EXPECT_TRUE(errors.values().empty());  // the refusal is not an execution error
    EXPECT_FALSE(command.isExecuting());
    // false on subscription, true for the run, then false after the drain.
    EXPECT_EQ(executing.values(), (std::vector<bool>{false, true, false}));

    Recorder<int> firstRecord;
    firstRecord.subscribe(first);  // the execution's own signal replays what it sent
    EXPECT_EQ(firstRecord.values(), std::vector<int>{5});
    EXPECT_TRUE(firstRecord.completed());

    command.execute("c");
    EXPECT_EQ(inputs, (std::vector<std::string>{"a", "c"}));
}

TEST_F(CommandFixture, ReportsExecutionErrorsOnlyOnTheErrorStream) {
    Command<std::string, int> command(factory());
    Recorder<int> values;
    Recorder<Error> errors;
    values.subscribe(command.values());
    errors.subscribe(command.errors());
    command.execute("a");
    // An execution error goes to errors() only; values() must not end, so later executions still
    // reach it.
    runs[0]->sendError(errorWithCode(-4000, "失败"));
    drain();
    EXPECT_EQ(errors.values(), std::vector<Error>{errorWithCode(-4000, "失败")});
    EXPECT_FALSE(values.error());
    EXPECT_FALSE(values.ended());
    EXPECT_FALSE(command.isExecuting());

    // The streams carry on with the next execution.
    command.execute("b");
    runs[1]->sendNext(1);
    runs[1]->sendCompleted();
    drain();
    EXPECT_EQ(values.values(), std::vector<int>{1});
}

TEST_F(CommandFixture, EnabledFollowsTheEnabledSignalAndTheRunningExecution) {
    BehaviorSubject<bool> allowed(false);
    // With an enabled signal, the command counts as enabled only while that signal is true and no
    // execution runs.
    Command<std::string, int> command(allowed.signal(), factory());
    Recorder<bool> enabled;
    enabled.subscribe(command.enabled());
    drain();
    Recorder<int> refused;
    refused.subscribe(command.execute("x"));
    EXPECT_TRUE(refused.error());
    EXPECT_TRUE(inputs.empty());

    allowed.sendNext(true);
    drain();
    command.execute("y");
    runs[0]->sendCompleted();
    drain();
    // false from the initial allowed value, true after allowed flips, false while "y" runs, true
    // again once it completes.
    EXPECT_EQ(enabled.values(), (std::vector<bool>{false, true, false, true}));
}

TEST_F(CommandFixture, ABoundControlExecutesOnTapAndIsDisabledWhileItRuns) {
    Command<std::string, int> command(factory());
    auto button = std::make_shared<FakeButton>();
    // The binding executes with the fixed input "tap"; disposing it must clear the tap action.
    auto binding = bindCommand(std::static_pointer_cast<CommandControl>(button), command, std::string("tap"));
    ASSERT_TRUE(button->tap);
    button->tap();
    // The test expects the control disabled right after the tap, with no drain in between.
    EXPECT_FALSE(button->enabled);
    // Tapping while disabled must not start a second execution; inputs stays at one entry.
    button->tap();  // refused while running
    EXPECT_EQ(inputs, std::vector<std::string>{"tap"});
    runs[0]->sendCompleted();
    drain();
    EXPECT_TRUE(button->enabled);

    binding->dispose();
    EXPECT_FALSE(button->tap);
}

TEST_F(CommandFixture, GoingAwayDisposesTheRunningExecutionAndCompletesTheStreams) {
    Recorder<int> values;
    Recorder<bool> executing;
    {
        // The command is scoped to this block so that it is destroyed with "a" still running.
        Command<std::string, int> command(factory());
        values.subscribe(command.values());
        executing.subscribe(command.executing());
        command.execute("a");
    }
    // Destroying the command disposes the running execution exactly once.
    EXPECT_EQ(disposals, 1);
    // Sent after disposal, so nothing reaches values even after the drain; the streams complete
    // instead.
    runs[0]->sendNext(1);
    drain();
    EXPECT_TRUE(values.values().empty());
    EXPECT_TRUE(values.completed());
    EXPECT_TRUE(executing.completed());
}
