#pragma once
// The print file of PRINTBEGIN .. PRINTEND. While it is open, TEXT,
// TEXTBEGIN and TEXTNOCR send their text to it instead of the display.
//
// PRINTBEGIN with a printer device name ("lpt1" to "lpt9" or "prn", any case,
// an optional ":" after it, and the default when no name is given) hands the
// text to the system's print spooler (lp, else lpr) through a pipe: the job
// is printed when the print file closes (PRINTEND or program end). Without a
// spooler the text goes to a file of the device's name in the current folder.
// Any other name is a file name. A confined title (ZanthScr --confine) never
// uses the spooler: its printing goes to the device's file, in its overlay.

#include <string_view>

namespace zanth {

bool PrintFileIsOpen();

// Writes `text` to the print file; nothing when none is open.
void PrintWrite(std::string_view text);

// Writes out and closes the print file; nothing when none is open.
void ClosePrintFile();

// Forgets the print file without closing it (its slot was closed already).
void ForgetPrintFile();

// True for the printer device names above.
bool IsPrinterDeviceName(std::string_view name);

}  // namespace zanth
