#include "records/byte_reader.h"
