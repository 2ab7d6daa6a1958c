#pragma once
// The end of start-up after a message that already told the user why: nothing further runs and
// no second message follows.

#include <stdexcept>

namespace tarlo::shell {

class StartupRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace tarlo::shell
