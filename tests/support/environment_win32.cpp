#include <cstdlib>

#include "support/environment.h"

namespace tarvex::testing {

// _putenv_s changes what getenv sees; an empty value removes the variable.
void SetEnvironment(const char* name, const char* value) {
    ::_putenv_s(name, value);
}

void UnsetEnvironment(const char* name) {
    ::_putenv_s(name, "");
}

}  // namespace tarvex::testing
