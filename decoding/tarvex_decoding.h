// The decoding library: data files of an engine monitor into CSV files, on the C++ standard
// library alone. See docs/architecture.md for how it is built and docs/example_decode.cpp for
// a whole data file de-compressed with it.
#pragma once

#include "decoding/byte_reader.h"
#include "decoding/byte_sink.h"
#include "decoding/channel_table.h"
#include "decoding/csv_header.h"
#include "decoding/csv_line.h"
#include "decoding/csv_texts.h"
#include "decoding/data_file.h"
#include "decoding/flight_decoder.h"
#include "decoding/flight_header.h"
#include "decoding/flight_observer.h"
#include "decoding/header_lines.h"
#include "decoding/record_decode.h"
