#pragma once

#include <QIcon>

// The program's icon, the one its desktop entry names, from the resources: the window
// and its message boxes show it whether or not the program is installed.
namespace ProgramIcon {

QIcon icon();

} // namespace ProgramIcon
