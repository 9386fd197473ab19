#include "decompress/flight_header.h"
