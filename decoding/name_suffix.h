// The suffixes that keep file names apart: the data files of one day and the CSV files of one
// flight number both take the first free name in this order.
#pragma once

#include <string>

namespace tarvex {

// The suffix of the n-th name: "" for 0, then A..Z, AA..AZ (the usual 53 names), and past
// those BA..ZZ, AAA.. and so on.
std::string NameSuffix(int index);

}  // namespace tarvex
