#pragma once

#include <QString>
#include <QUrl>

// What the registry data says about one top-level domain: where its registry is
// asked, and by which name it shows it can be believed.
struct TldRecord
{
    QString tld;  // A-labels
    QString type; // IANA's: generic, country-code, sponsored, ...
    // Ends in a slash; empty when no RDAP server is asked for the TLD.
    QUrl rdapBase;
    // Where rdapBase comes from, for --list-suffixes and --probe.
    QString rdapSource;
    // Why the TLD's RDAP server is not asked though one is known; empty otherwise.
    QString rdapLeftOut;
    // IANA's WHOIS server; empty without one.
    QString whoisHost;
    // A name certainly registered under the TLD, in A-labels.
    QString canary;

    // A TLD of the internet's own (arpa): nobody registers names under it.
    bool takesNoNames() const { return type == u"infrastructure"; }
};
