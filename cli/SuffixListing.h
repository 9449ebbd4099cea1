#pragma once

#include "service/registry/RegistryConfig.h"

#include <QTextStream>

// avelin-check --list-suffixes: one line a suffix, tab-separated: the suffix, how its
// names are asked ("rdap", "whois", "dns" for a delegation alone, "none"; "file" for
// a registry file, which answers for all), the server (or the file), its canary; then
// on err how many suffixes of each kind, and which RDAP bootstrap the routes come
// from. Every TLD for --suffixes all, else those chosen; names under a TLD's second
// levels (co.uk) go where the TLD's go.
void listSuffixes(const RegistryConfig& config, QTextStream& out, QTextStream& err);
