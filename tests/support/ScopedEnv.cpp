/*
 * Remembers a variable's previous value before changing it and restores that on destruction, so
 * nested objects for one name unwind correctly.
 */
#include "ScopedEnv.h"

#include <stdlib.h>

namespace qolt::test {

ScopedEnv::ScopedEnv(const char* name, const std::optional<std::string>& value) : Name(name) {
    if (const char* old = getenv(name)) Saved = old;
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (Saved)
        setenv(Name.c_str(), Saved->c_str(), 1);
    else
        unsetenv(Name.c_str());
}

}  // namespace qolt::test
