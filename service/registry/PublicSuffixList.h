#pragma once

#include <QString>

struct psl_ctx_st;

// The Public Suffix List's ICANN section (Debian's publicsuffix, through libpsl): the
// suffixes under which registries hand out names, TLDs and second levels such as co.uk
// alike. Names under the private section's suffixes (github.io) are not a registry's.
class PublicSuffixList
{
public:
    // The newest the system has: libpsl's built-in list, or publicsuffix's file if newer.
    static const PublicSuffixList& system();

    ~PublicSuffixList();
    PublicSuffixList(const PublicSuffixList&) = delete;
    PublicSuffixList& operator=(const PublicSuffixList&) = delete;

    // For a name in A-labels. A TLD that the list does not know counts as a suffix too,
    // as its implicit rule "*" says.
    bool isPublicSuffix(const QString& name) const;

private:
    PublicSuffixList();

    psl_ctx_st* m_list;
};
