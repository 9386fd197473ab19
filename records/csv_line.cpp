#include "records/csv_line.h"
