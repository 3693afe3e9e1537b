#pragma once
// A method or delegate callback as a signal: the method's body (or the delegate adapter handed
// callback()) calls the CallbackSignal, and every call sends its arguments to the subscribers
// present at that time: nothing for a call without arguments (Unit), the argument itself for one,
// a tuple for several. The signal completes when the CallbackSignal (its owner) goes away.
//
//   class ListDelegate { public: CallbackSignal<int> rowSelected; void didSelectRow(int row) { rowSelected(row); } };

#include "Subject.h"

#include <tuple>
#include <type_traits>

namespace zt {

namespace detail {
template <class... Args>
struct CallbackValue {
    using type = std::tuple<std::decay_t<Args>...>;
};
template <>
struct CallbackValue<> {
    using type = Unit;
};
template <class Arg>
struct CallbackValue<Arg> {
    using type = std::decay_t<Arg>;
};
}  // namespace detail

template <class... Args>
class CallbackSignal {
public:
    using Value = typename detail::CallbackValue<Args...>::type;

    CallbackSignal() = default;
    CallbackSignal(const CallbackSignal&) = delete;
    CallbackSignal& operator=(const CallbackSignal&) = delete;
    ~CallbackSignal() { subject_->sendCompleted(); }

    void operator()(Args... args) const { send(*subject_, args...); }

    // A function to register as a delegate callback; calls made after the owner is gone do nothing.
    std::function<void(Args...)> callback() const {
        return [weak = std::weak_ptr<Subject<Value>>(subject_)](Args... args) {
            if (auto subject = weak.lock()) send(*subject, args...);
        };
    }

    Signal<Value> signal() const { return subject_->signal(); }

private:
    static void send(const Subject<Value>& subject, const Args&... args) {
        if constexpr (sizeof...(Args) == 0) {
            subject.sendNext(Unit{});
        } else {
            subject.sendNext(Value(args...));
        }
    }

    std::shared_ptr<Subject<Value>> subject_ = std::make_shared<Subject<Value>>();
};

}  // namespace zt
