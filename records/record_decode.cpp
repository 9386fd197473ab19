#include "records/record_decode.h"
