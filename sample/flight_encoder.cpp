#include "sample/flight_encoder.h"
