#pragma once

#include <QString>

// What a program tells whoever started it, from a terminal, a script or a service
// manager: "NAME: message" on standard error, NAME being the application's name; only
// the message where stderr is systemd's journal, which names the program itself.
namespace ProgramNotice {

void tell(const QString& message);
// Told, for a start that cannot go on as asked; returns the exit code to end with.
int refuse(const QString& message);

} // namespace ProgramNotice
