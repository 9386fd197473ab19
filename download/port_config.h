// The port settings file "TARVEX.CFG" and the menu that changes it.
#pragma once

namespace tarvex {

class Download;

// Loads the port and the speed from "TARVEX.CFG" into portName and baudText. A missing file,
// a missing field or a value that is not one of the valid ones keeps that setting as it is;
// after a save that failed, the file is not read and the settings of the run stay.
void ReadPortConfig(Download& dl);
// The "Configure Com Port" menu. Returns with the screen cleared and the title line written,
// and after a save that failed, the file and the reason on the status row.
void ConfigureComPort(Download& dl);

}  // namespace tarvex
