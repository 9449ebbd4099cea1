#pragma once

#include <QLatin1StringView>
#include <QString>

// Where the registry data is: the program's own tables are built into it; IANA's
// RDAP bootstrap is built in, installed beside the program, and refreshed into the
// state folder.
namespace RegistryDataFiles {

inline constexpr QLatin1StringView bootstrapName{"rdap-dns.json"};

// The system unit's StateDirectory= ($STATE_DIRECTORY); otherwise the user's cache
// ($XDG_CACHE_HOME/avelin, ~/.cache/avelin), shared by all three programs.
QString stateFolder();
QString refreshedBootstrap();
QString installedBootstrap();
QString builtInBootstrap();
// One of the tables built into the program, by its file name ("tlds.tsv").
QString builtInTable(QLatin1StringView name);

} // namespace RegistryDataFiles
