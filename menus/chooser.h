// The chooser of an archived data file.
#pragma once

#include <optional>
#include <string>

namespace tarvex {

struct ProgramState;

// Lists the working directory's ".DAT" files, highest name first in pages of 22, and returns
// the name chosen, with the title screen drawn. Nothing is returned when no file was chosen
// (none there, or Esc) or the folder could not be listed; the status row then says which.
std::optional<std::string> ChooseArchivedFile(ProgramState& ps);

}  // namespace tarvex
