#pragma once
// The POSIX line set-up of the serial port, apart so it can be checked without
// a device (a pseudo-terminal keeps 8 data bits and no parity whatever it is
// told).
#include <termios.h>

#include <string>

namespace verdalo {

// Raw mode, no flow control, CLOCAL | CREAD, reads that never block
// (VMIN = VTIME = 0), and the given line settings. Data bits 5..8 (anything
// else 8), parity by letter (mark and space through CMSPAR), stop bits by
// code (one and a half becomes two). False when the baud rate is not one the
// line supports; the speed is then left as it was.
bool MakeLineSettings(termios& tio, int baud, int dataBits, const std::string& parity,
                      int stopBits);

}  // namespace verdalo
