/*
 * Maps the last system error, GetLastError on Windows and errno elsewhere, to the few causes
 * FileFault tells apart; a code not listed becomes Other.
 */
#include "files/FileFault.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <cerrno>
#endif

FileFault lastFileFault()
{
#ifdef Q_OS_WIN
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_NOT_READY: // a drive without a medium
        return FileFault::Missing;
    case ERROR_DIRECTORY:
        return FileFault::Folder;
    case ERROR_ACCESS_DENIED:
    // A write-protected medium counts as missing permission, like EROFS in the other branch.
    case ERROR_WRITE_PROTECT:
        return FileFault::NoPermission;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return FileFault::DiskFull;
    default:
        return FileFault::Other;
    }
#else
    switch (errno) {
    case ENOENT:
    case ENOTDIR: // a part of the path is a file
        return FileFault::Missing;
    case EISDIR:
        return FileFault::Folder;
    case EACCES:
    case EPERM:
    case EROFS:
        return FileFault::NoPermission;
    case ENOSPC:
    // A used-up quota counts as a full disk, since no more can be written either way.
    case EDQUOT:
        return FileFault::DiskFull;
    default:
        return FileFault::Other;
    }
#endif
}
