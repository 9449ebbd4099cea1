#pragma once

#include "service/registry/DomainName.h"

#include <QString>

class SuffixChoice;

// An entry read as people paste a name: the trailing dot of a fully qualified name
// ("example.de.", as whois takes it) is dropped, and of a web address
// ("https://www.example.de/kontakt") only its host is taken. A name that is none, but
// would be without its first labels ("www.example.de"), gets a hint at that name.
class PastedName
{
public:
    // offered: the suffixes a name may have.
    PastedName(const QString& entry, const SuffixChoice& offered);

    // What is checked: the entry, or what was read from it.
    QString text() const { return m_text; }
    const DomainName& name() const { return m_name; }
    // Whether the entry was a web address whose host is checked; the notice says so.
    bool isFromAddress() const { return m_fromAddress; }
    // For a name that is none: why, in German, with the name likely meant; empty
    // when nothing is known to say.
    QString hint() const { return m_hint; }

private:
    QString m_text;
    DomainName m_name;
    bool m_fromAddress = false;
    QString m_hint;
};
