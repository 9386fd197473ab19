// The shell's ProgramState on test doubles, with its starting values.
#pragma once

#include "menus/program_state.h"
#include "support/test_doubles.h"

namespace tarvex::testing {

struct TestShell : TestDoubles {
    ProgramState ps{platform};

    TestShell() { SetStartingValues(ps); }
};

}  // namespace tarvex::testing
