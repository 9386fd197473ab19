// The key codes are the console's (platform/keys.h); this name stays for the menus' includes.
#pragma once

#include "platform/keys.h"
