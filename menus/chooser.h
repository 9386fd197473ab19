// The chooser of an archived data file.
#pragma once

#include <cstdint>
#include <optional>

namespace tarvex {

struct ProgramState;

// Lists the working directory's ".DAT" files, highest name first in pages of 22, and returns
// the chosen index into archiveNames (0 for none), with the title screen drawn; nothing when
// the folder could not be listed, the reason then standing on the status row.
std::optional<std::uint8_t> ChooseArchivedFile(ProgramState& ps);

}  // namespace tarvex
