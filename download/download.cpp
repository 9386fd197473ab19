#include "download/download.h"
