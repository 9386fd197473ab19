#include "records/csv_header.h"
