#pragma once
// The feedback screen's view model: the address of the feedback page for the current account.

#include "services/BaseViewModel.h"

#include <string>

namespace zt {

class FeedBackViewModel : public BaseViewModel {
public:
    // "<web base>/zentar/Suggestion/index?mobile=<m>&mail=<e>&style=white": the user name as the
    // mobile value when it is a mobile number, else as the mail value when it is an e-mail address.
    std::string feedBackRequest() const;
};

}  // namespace zt
