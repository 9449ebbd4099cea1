#pragma once

// Why opening, reading, writing or deleting a file failed, told apart so that each
// cause gets a German sentence of its own: QFile says only that opening or writing
// failed and leaves the reason to the system's text, which is English.
enum class FileFault { Missing, Folder, NoPermission, DiskFull, Other };

// The cause of the file operation that failed just now, from the system's own error
// code. Ask at once, before any other call can overwrite that code.
FileFault lastFileFault();
