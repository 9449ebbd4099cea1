#pragma once

#include <QString>

// Where the help and the maker's page are: beside the program (the build tree, or a program
// folder as on Windows), else in the share folder of the prefix the program is installed in.
namespace ProgramFiles {

// The folder to take fileName from; the program's own folder when neither place has it,
// so that an error names the place a user would look first.
QString folder(const QString& programDir, const QString& fileName);

} // namespace ProgramFiles
