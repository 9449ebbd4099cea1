#pragma once

// What the programs end with, the same in each of them.
namespace ExitCode {

inline constexpr int success = 0;
// avelin-check: some names got no definite answer ("cannot tell"); avelin-server
// --probe: some server did not answer as expected.
inline constexpr int cannotTell = 1;
// avelin-server --probe: some server did not answer as it should, or DNS counts for
// no suffix.
inline constexpr int probeFailed = 1;
// avelin-server --update-registry-data: no new copy could be had; the old one stays.
inline constexpr int updateFailed = 1;
// The program cannot start as told: a wrong call (an unknown option, a missing value,
// an argument where none is taken), or an option, or a file or address an option
// names, that cannot be used. The reason has gone to stderr (and, in the window, to a
// box once it is open).
inline constexpr int badStart = 2;
// Ended by a signal (Ctrl-C's SIGINT: 130, SIGTERM: 143, SIGHUP: 129), as shells count
// it: 128 and the signal's number.
inline constexpr int afterSignal(int signal)
{
    return 128 + signal;
}

} // namespace ExitCode
