/*
 * Gives the shared values their starting texts and numbers in a single pass, from the CSV pieces
 * and menu texts to the port settings, and clears the quit flag at the end.
 */
#include "shell/program_state.h"

namespace tarvex {

void SetStartingValues(ProgramState& ps) {
    const std::string quote = "\"";
    ps.versionText = "V1.4";
    ps.csvQuote = quote;
    ps.csvComma = ",";
    ps.csvQuotedS = quote + "S" + quote;
    ps.csvQuotedEmpty = quote + quote;
    // Holds the opening quote alone; the closing one must be written after the rest of the line.
    ps.headerProduct = quote + "Tarvex     ";
    ps.headerAircraft = quote + "Aircraft Number ";
    ps.headerFlight = quote + "Flight #";
    ps.headerEngDeg = quote + "Eng Deg ";
    // Has no quote, since it continues the field that headerEngDeg opened.
    ps.headerOatDeg = "     OAT Deg ";
    ps.headerDuration = quote + "Duration ";
    ps.headerPad = std::string(14, ' ');
    ps.csvQuotedNA = quote + "NA" + quote;
    ps.csvLineEnd = "\r\n";
    ps.timerSeconds = 1;
    ps.menuItems = {"De-Compress New Data",
                    "De-Compress Archived Data",
                    "Download New Data",
                    "Configure Com Port",
                    "End Program",
                    "",
                    "",
                    "",
                    "",
                    "",
                    ""};
    ps.engTempUnit = "F";
    ps.oatTempUnit = "F";
    ps.screenRows = 24;
    ps.portName = "COM1:";
    ps.baudText = "19200";
    ps.csvExtension = ".CSV";
    ps.downloadQuietSeconds = 4.0F;
    ps.quitRequested = 0;
}

}  // namespace tarvex
