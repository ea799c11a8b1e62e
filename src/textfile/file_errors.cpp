/*
 * Turns the host's file failures into error numbers. Each mapping ends in a catch-all, so every
 * FileError value gives a number, even kNone.
 */
#include "textfile/file_errors.h"

#include "run_error.h"

namespace nodebell {

int TextOpenErrorNumber(FileError error) {
  switch (error) {
    case FileError::kPathNotFound: return kPathNotFound;
    case FileError::kSharingViolation: return kPermissionDenied;
    case FileError::kAccessDenied: return kPathFileAccessError;
    default: return kFileNotFound;
  }
}

int TransferErrorNumber(FileError error) {
  return error == FileError::kSharingViolation ? kPermissionDenied : kPathFileAccessError;
}

int NodeFileOpenErrorNumber(FileError error) {
  // A full directory has no number of its own here: it gives 75, while creation gives 67.
  return error == FileError::kPathNotFound ? kPathNotFound : TransferErrorNumber(error);
}

int NodeFileCreateErrorNumber(FileError error) {
  switch (error) {
    case FileError::kPathNotFound: return kPathNotFound;
    case FileError::kDirectoryFull: return kTooManyFiles;
    default: return kPathFileAccessError;
  }
}

}  // namespace nodebell
