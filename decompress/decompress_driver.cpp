#include "decompress/decompress_driver.h"
