/*
 * Changes the process's own environment through setenv and unsetenv, replacing a value that is
 * already set.
 */
#include <cstdlib>

#include "support/environment.h"

namespace tarvex::testing {

void SetEnvironment(const char* name, const char* value) {
    ::setenv(name, value, 1);
}

void UnsetEnvironment(const char* name) {
    ::unsetenv(name);
}

}  // namespace tarvex::testing
