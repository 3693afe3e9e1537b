#pragma once
// Waiting for a web page's answer: after a screen asks its page to act (a form submitted, a sign-in
// page shown) it waits for the page's call back. The wait has one rule for every page:
// - it ends at the first of: the page's answer, the time-out (when it has one), a failed page load,
//   or end() (the screen goes away);
// - an answer ends the wait and is acted on; so is an answer when no wait runs (a page may answer
//   on its own, or more than once);
// - once a wait has run out or its page failed, the page's answers are ignored until the next
//   begin() or end(): the user has been told it failed, and a late answer would act behind their
//   back (a second message, a jump).
// A wait shows one overlay, once, however often it is begun while it runs, and its end takes that
// overlay away, and no other; `timedOut` runs after it, for the screen's failure message (a failed
// load brings its own). Main thread.

#include "foundation/Clock.h"

#include <functional>
#include <memory>
#include <optional>

namespace zt {

class DispatchTimer;

class PageAnswerWait {
public:
    static constexpr Duration kTimeout = std::chrono::seconds(20);

    struct Handlers {
        // Shows the overlay of a wait and gives what takes that overlay away (either may be empty).
        std::function<std::function<void()>()> show;
        std::function<void()> timedOut;  // the screen's failure message
    };
    // `timeout` none: the wait runs until the page answers or fails (a page the user works in).
    explicit PageAnswerWait(Handlers handlers, std::optional<Duration> timeout = kTimeout);
    ~PageAnswerWait();
    PageAnswerWait(const PageAnswerWait&) = delete;
    PageAnswerWait& operator=(const PageAnswerWait&) = delete;

    // Starts a wait and shows its overlay; while one runs, its time starts again from now.
    void begin();
    bool isWaiting() const { return state_ == State::Waiting; }

    // The page has answered: true when the screen acts on the answer.
    bool answer();
    // The page failed to load: a running wait ends without a message of its own.
    void pageFailed();
    // The screen goes away: a running wait ends silently; its page's later answers are acted on
    // again (a page shown anew answers for itself).
    void end();

private:
    enum class State { Idle, Waiting, Over };
    void finish(State next);

    Handlers handlers_;
    std::optional<Duration> timeout_;
    State state_ = State::Idle;
    std::shared_ptr<DispatchTimer> timer_;
    std::function<void()> hideOverlay_;  // of the wait that runs
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zt
