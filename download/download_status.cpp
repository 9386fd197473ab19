#include "download/download_status.h"
