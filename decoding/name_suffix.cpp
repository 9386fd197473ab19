#include "decoding/name_suffix.h"

namespace tarvex {

std::string NameSuffix(int index) {
    // Bijective base 26: 1 -> A, 26 -> Z, 27 -> AA, 52 -> AZ, 53 -> BA, 703 -> AAA.
    std::string suffix;
    for (int n = index; n > 0; n = (n - 1) / 26) {
        suffix.insert(suffix.begin(), static_cast<char>('A' + (n - 1) % 26));
    }
    return suffix;
}

}  // namespace tarvex
