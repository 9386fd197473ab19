#include "records/channel_table.h"
