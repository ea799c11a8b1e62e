// The error numbers of host file failures, one mapping for each place where
// Nodebell meets the host's files. Every other unit raises what these give.
#pragma once

#include "host/host.h"

namespace nodebell {

// Opening a text file for reading: a missing directory 76, a sharing
// conflict 70, refused access 75, anything else (the missing file, no free
// handle) 53.
int TextOpenErrorNumber(FileError error);

// Reading or writing an open file: a sharing or lock conflict 70, anything
// else 75.
int TransferErrorNumber(FileError error);

// Opening the node file, once its refusals are decided: a missing directory
// 76, otherwise as a transfer.
int NodeFileOpenErrorNumber(FileError error);

// Creating the missing node file: a missing directory 76, a directory with no
// room for another entry 67, anything else 75.
int NodeFileCreateErrorNumber(FileError error);

}  // namespace nodebell
