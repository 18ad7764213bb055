#pragma once

#include <optional>
#include <string>

namespace qolt::test {

// Sets or removes an environment variable for the lifetime of the object.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::optional<std::string>& value);  // none: unset
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string Name;
    std::optional<std::string> Saved;
};

}  // namespace qolt::test
