// The chooser of an archived data file.
#pragma once

namespace tarvex {

struct ProgramState;

// Lists the working directory's ".DAT" files, highest name first in pages of 22, and leaves
// the chosen index in archiveChoice (0 for none). Returns with the title screen drawn; false
// when the folder could not be listed, the reason then standing on the status row.
bool ChooseArchivedFile(ProgramState& ps);

}  // namespace tarvex
