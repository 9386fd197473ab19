#include "download/download_naming.h"
