#pragma once

#include "core/Result.h"
#include "service/registry/RdapBootstrap.h"
#include "service/registry/TldRecord.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>

class QCommandLineParser;

// Every delegated TLD and its registry's servers: IANA's RDAP bootstrap, as shipped
// or as refreshed since, and the program's own tables beside it (every TLD with
// IANA's WHOIS server, the RDAP servers IANA does not list and those never asked,
// the canaries). Read once at the start; nothing in it is asked for later.
class RegistryData
{
public:
    // origin says where the bootstrap was read: a file's path, or that it is the
    // program's own copy. Fails when one of the program's tables does not read.
    static Result<RegistryData> build(const RdapBootstrap& bootstrap, const QString& origin);
    // From the newest of the bootstrap copies that read: the one refreshed into the
    // state folder, the one installed with the program, the one built into it.
    static std::shared_ptr<const RegistryData> load();
    // What load() gave the first time it was asked in this process.
    static std::shared_ptr<const RegistryData> shipped();

    const TldRecord* find(QStringView tld) const;
    // In the order of the program's TLD table.
    const QList<TldRecord>& tlds() const { return m_tlds; }
    const RdapBootstrap& bootstrap() const { return m_bootstrap; }
    // "IANA-RDAP-Verzeichnis vom 23.07.2026 (eingebaut)", for --probe and --version.
    QString describeBootstrap() const;
    // When --version is asked for: the line below the program's version names the
    // bootstrap its routes come from.
    static void showInVersion(const QCommandLineParser& parser);

private:
    RdapBootstrap m_bootstrap;
    QString m_origin;
    QList<TldRecord> m_tlds;
    QHash<QString, qsizetype> m_byTld;
};
