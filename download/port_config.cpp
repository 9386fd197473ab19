#include "download/port_config.h"
