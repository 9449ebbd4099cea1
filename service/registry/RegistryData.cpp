/*
 * Joins the RDAP bootstrap with the program's own tables into records that hold, for a TLD, its
 * servers, where they were found and its canary. load picks the newest bootstrap copy that reads,
 * build makes the records from it, and shipped keeps the first result for the life of the process.
 * The records stand in a list, with a hash from TLD to position beside it, so the two have to grow
 * together. A bootstrap copy that does not read costs a notice; a table that does not read ends
 * the program.
 */
#include "service/registry/RegistryData.h"
#include "core/ProgramNotice.h"
#include "service/registry/RegistryDataFiles.h"
#include "service/registry/TabTable.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

namespace {

using RegistryDataFiles::builtInTable;

// In UTC, so that the day does not depend on the machine's time zone: 23:30 on 1 May at two hours
// behind UTC gives 02.05.
QString dayOf(const QDateTime& at)
{
    return at.toUTC().toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace

Result<RegistryData> RegistryData::build(const RdapBootstrap& bootstrap, const QString& origin)
{
    const Result<QList<QStringList>> tlds = TabTable::read(builtInTable(QLatin1StringView("tlds.tsv")), 5);
    const Result<QList<QStringList>> servers
        = TabTable::read(builtInTable(QLatin1StringView("rdap-servers.tsv")), 6);
    const Result<QList<QStringList>> canaries = TabTable::read(builtInTable(QLatin1StringView("canaries.tsv")), 4);
    // Checked before any of the three is dereferenced below; the first reason that is not empty is
    // the one reported.
    for (const QString& reason : {tlds.reason(), servers.reason(), canaries.reason()}) {
        if (!reason.isEmpty())
            return Failure{reason};
    }
    QHash<QString, QStringList> serverRows;
    for (const QStringList& row : *servers)
        serverRows.insert(row[0], row);
    QHash<QString, QString> canaryOf;
    for (const QStringList& row : *canaries)
        canaryOf.insert(row[0], row[1]);

    RegistryData data;
    data.m_bootstrap = bootstrap;
    data.m_origin = origin;
    const QString fromBootstrap = QStringLiteral("IANA-RDAP-Verzeichnis vom %1").arg(dayOf(bootstrap.publication()));
    const auto add = [&](const QString& tld, const QString& type, const QString& whois) {
        // Without a row in the canary table, the canary is the name nic under the TLD, such as
        // nic.example for example.
        TldRecord record{tld, type, bootstrap.baseOf(tld), fromBootstrap, QString(), whois,
                         canaryOf.value(tld, QStringLiteral("nic.") + tld)};
        if (record.rdapBase.isEmpty())
            record.rdapSource.clear();
        if (bootstrap.plainHttp().contains(tld))
            record.rdapLeftOut = QStringLiteral("nur über http verzeichnet: jeder auf dem Weg könnte 404 antworten");
        // A leave-out row takes the server away even when the bootstrap lists one. Any other row
        // only fills a gap: where the bootstrap has a base, that one stays.
        if (const auto row = serverRows.constFind(tld); row != serverRows.cend()) {
            const QStringList& fields = *row;
            const QString source = QStringLiteral("%1 (%2)").arg(fields[4], fields[5]);
            if (fields[2] == u"leave-out") {
                record.rdapBase.clear();
                record.rdapSource.clear();
                record.rdapLeftOut = QStringLiteral("%1; %2").arg(fields[3], source);
            } else if (record.rdapBase.isEmpty()) {
                record.rdapBase = QUrl(fields[1]);
                record.rdapSource = source;
            }
        }
        // Taken before the append, so the size is the index the record is about to get.
        data.m_byTld.insert(tld, data.m_tlds.size());
        data.m_tlds.append(std::move(record));
    };
    for (const QStringList& row : *tlds)
        add(row[0], row[1], row[2] == u"-" ? QString() : row[2]);
    // Delegated since the table was made, and already in a newer bootstrap.
    for (const QString& tld : bootstrap.tlds()) {
        // Such a TLD has no type and no WHOIS server here, and stands after the table's own in the
        // list.
        if (!data.m_byTld.contains(tld))
            add(tld, QString(), QString());
    }
    return data;
}

std::shared_ptr<const RegistryData> RegistryData::shipped()
{
    // Loaded at the first call, which C++ runs once even with several threads; a bootstrap
    // refreshed later does not change what this returns.
    static const std::shared_ptr<const RegistryData> first = load();
    return first;
}

std::shared_ptr<const RegistryData> RegistryData::load()
{
    std::optional<RdapBootstrap> newest;
    QString origin;
    for (const QString& path : {RegistryDataFiles::refreshedBootstrap(), RegistryDataFiles::installedBootstrap(),
                                RegistryDataFiles::builtInBootstrap()}) {
        if (!QFile::exists(path))
            continue;
        Result<RdapBootstrap> read = RdapBootstrap::readFile(path);
        if (!read) {
            // The next copy serves; the state folder's is replaced at the next refresh.
            ProgramNotice::tell(QStringLiteral("„%1“: %2").arg(path, read.reason()));
            continue;
        }
        // Strictly newer, so at equal dates the earlier path in the list stays: a refreshed copy
        // and an installed one both of 1 May leave the refreshed one as the origin.
        if (!newest || read->publication() > newest->publication()) {
            newest = std::move(*read);
            origin = path;
        }
    }
    // The built-in copy and the tables are part of the program, and a test makes sure
    // they read: without them, the program was built wrong.
    if (!newest)
        qFatal("The built-in RDAP bootstrap does not read.");
    Result<RegistryData> data = build(*newest, origin);
    if (!data)
        qFatal("%s", qPrintable(data.reason()));
    return std::make_shared<const RegistryData>(std::move(*data));
}

// The match is exact, so the TLD must be spelled as in the table. The record belongs to this
// object and must not be used after it is gone.
const TldRecord* RegistryData::find(QStringView tld) const
{
    const auto index = m_byTld.constFind(tld.toString());
    return index == m_byTld.cend() ? nullptr : &m_tlds[*index];
}

QString RegistryData::describeBootstrap() const
{
    const QString where = m_origin == RegistryDataFiles::builtInBootstrap() ? QStringLiteral("eingebaut") : m_origin;
    return QStringLiteral("IANA-RDAP-Verzeichnis vom %1 (%2)").arg(dayOf(m_bootstrap.publication()), where);
}

// isSet needs a parser that has already parsed, and the version text is read when it is shown: the
// call belongs between parse() and process() or showVersion().
void RegistryData::showInVersion(const QCommandLineParser& parser)
{
    if (parser.isSet(QStringLiteral("version")))
        QCoreApplication::setApplicationVersion(QStringLiteral(AVELIN_VERSION "\n") + shipped()->describeBootstrap());
}
