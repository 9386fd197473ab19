/*
 * Searches bytes 128 to 255 in order; a character not there gives -1.
 */
#include "platform/cp437.h"

namespace tarvex {

int UnicodeToCp437(char32_t character) {
    for (int byte = 128; byte < 256; ++byte) {
        if (kCp437ToUnicode[static_cast<std::size_t>(byte)] == character) return byte;
    }
    return -1;
}

}  // namespace tarvex
