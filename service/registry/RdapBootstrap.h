#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>

// IANA's RDAP bootstrap for domain names (RFC 9224, "dns.json"): which RDAP server
// answers for each TLD. Read as IANA publishes it, so that a refreshed copy replaces
// the shipped one as it is.
class RdapBootstrap
{
public:
    // Fails, in German, for what is no such file or no longer names com, net and
    // org: a file that lost those is broken, whatever else it holds.
    static Result<RdapBootstrap> read(const QByteArray& json);
    // The same of a copy on disk; fails with the system's words when it cannot be opened.
    static Result<RdapBootstrap> readFile(const QString& path);

    // When IANA published it; the newer of two copies is the one to use.
    QDateTime publication() const { return m_publication; }
    // The TLD's base URL (ending in a slash); empty when the file names none.
    QUrl baseOf(const QString& tld) const { return m_bases.value(tld); }
    QStringList tlds() const { return m_bases.keys(); }
    qsizetype size() const { return m_bases.size(); }
    // The TLDs whose server the file names only over plain HTTP, which is not asked:
    // anyone on the way could answer its 404s.
    QStringList plainHttp() const { return m_plainHttp; }

private:
    QDateTime m_publication;
    QHash<QString, QUrl> m_bases;
    QStringList m_plainHttp;
};
