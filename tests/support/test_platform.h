// A Session on test doubles: the services and the failure handler every part works through.
#pragma once

#include "state/session.h"
#include "support/test_doubles.h"

namespace tarvex::testing {

struct TestPlatform : TestDoubles {
    Session session{platform};
};

}  // namespace tarvex::testing
