#include "decompress/header_lines.h"
