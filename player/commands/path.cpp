// FILEFULLPATH and FILEPIECES: absolute paths and their pieces.

#include <string>

#include "player/commands/commands.h"
#include "player/file_paths.h"
#include "player/params.h"
#include "player/variables.h"

namespace zanth {

// Stores the absolute form of the name that FullPath gives.
void Cmd_FILEFULLPATH() {
  const std::string variable = NeedVariable();
  const std::string name = NeedNonEmptyParameter();
  SetVariable(variable, FullPath(name));
}

void Cmd_FILEPIECES() {
  const std::string variable = NeedVariable();
  // Only the low byte of each flag counts. For example, 256 means drop the piece, and 1 means keep
  // it.
  const bool keepDrive = (NeedNumber() & 0xFF) != 0;
  const bool keepDirectory = (NeedNumber() & 0xFF) != 0;
  const bool keepName = (NeedNumber() & 0xFF) != 0;
  const bool keepExtension = (NeedNumber() & 0xFF) != 0;
  const std::string path = NeedNonEmptyParameter();
  bool namesFolder = false;
  const PathPieces pieces = PiecesOfPath(path, &namesFolder);
  std::string result;
  if (keepDrive) result += pieces.drive;
  if (keepDirectory) result += pieces.directory;
  // When the path names a folder, its name and extension are left out even if asked for, so only
  // the drive and directory can remain.
  if (keepName && !namesFolder) result += pieces.name;
  if (keepExtension && !namesFolder) result += pieces.extension;
  SetVariable(variable, result);
}

}  // namespace zanth
