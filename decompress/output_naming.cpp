#include "decompress/output_naming.h"
