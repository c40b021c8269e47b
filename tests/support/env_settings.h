// Environment settings that one test may set several times over; every
// variable gets its value from before the test back when the test ends.
#pragma once

#include "tests/support/scoped_env.h"

#include <map>
#include <optional>
#include <string>

namespace testing_support {

class env_settings {
  public:
    // `value` nullopt unsets the variable.
    void set(const std::string& name, std::optional<std::string> value) {
        auto& slot = vars_[name];
        slot.reset(); // back to the value from before the test first
        slot.emplace(name.c_str(), std::move(value));
    }

  private:
    std::map<std::string, std::optional<scoped_env>> vars_;
};

} // namespace testing_support
