/*
 * Puts two questions to each server, the route's canary and a random name under the same suffix,
 * and judges the server by the pair of answers. run builds the rows, sets the count of answers due
 * and then asks. Each answer is stored in its row and counted down by replied, which at zero
 * prints the table and emits finished. Notices about slowed hosts gather beside the rows and are
 * printed last.
 */
#include "service/RegistryProbe.h"
#include "service/registry/RdapCanary.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QRandomGenerator>
#include <QTextStream>

#include <algorithm>

namespace {

// Long and random enough that no one has registered it.
QString unlikelyLabel()
{
    // The prefix has 13 characters and 24 random ones follow, so the label is 37 long, within the
    // 63 that DNS allows, and cannot end in a hyphen.
    const QLatin1StringView alphabet("abcdefghijklmnopqrstuvwxyz0123456789");
    QString label = QStringLiteral("avelin-probe-");
    for (int i = 0; i < 24; ++i)
        label += alphabet.at(QRandomGenerator::global()->bounded(int(alphabet.size())));
    return label;
}

QString answerText(Answer answer)
{
    switch (answer) {
    case Answer::Free:
        return QStringLiteral("frei");
    case Answer::Registered:
        return QStringLiteral("vergeben");
    default:
        return QStringLiteral("unklar");
    }
}

} // namespace

bool RegistryProbe::answersRight(const Row& row)
{
    return row.known.answer == Answer::Registered && row.unknown.answer == Answer::Free;
}

bool RegistryProbe::allAnswered() const
{
    // A reply not yet in still holds its default Unknown, so a row that is waiting makes this
    // false.
    return std::all_of(m_rows.cbegin(), m_rows.cend(), &RegistryProbe::answersRight);
}

QString RegistryProbe::verdict(const Row& row)
{
    if (answersRight(row))
        return QStringLiteral("antwortet richtig");
    // The canary is certainly registered; calling it free is a wrong reading.
    if (row.known.answer == Answer::Free || row.unknown.answer == Answer::Registered)
        return QStringLiteral("widersprüchlich");
    // Both have to be Unknown: a canary found Registered beside an Unknown random name goes on to
    // the last case.
    if (row.known.answer == Answer::Unknown && row.unknown.answer == Answer::Unknown)
        return QStringLiteral("keine Auskunft");
    // With answers of Free, Registered or Unknown, what is left is one right answer beside one
    // Unknown.
    return QStringLiteral("teilweise");
}

RegistryProbe::RegistryProbe(const RegistryConfig& config, QTextStream& out, QObject* parent)
    : QObject(parent), m_routes(config), m_suffixes(config.suffixes),
      m_registryData(config.data->describeBootstrap()), m_client(config), m_out(out)
{
    connect(&m_client, &RegistryClient::hostSlowed, this,
            [this](const QString&, const QString& notice) { m_slowed.append(notice); });
}

void RegistryProbe::run()
{
    for (const RegistryRoute* route : m_routes.offered(m_suffixes)) {
        // One row per protocol that has a server: a suffix with both RDAP and WHOIS takes two rows
        // and so four of the answers counted below.
        for (const auto protocol : {RegistryClient::Protocol::Rdap, RegistryClient::Protocol::Whois}) {
            if (route->server(protocol).exists())
                m_rows.append({route, protocol, {}, {}});
        }
    }
    // Counted in full first: an answer can come before its ask returns.
    m_open = 2 * m_rows.size();
    // One label serves the whole run, so the RDAP and the WHOIS server of a suffix are asked about
    // the same name.
    const QString label = unlikelyLabel();
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        ask(row, m_rows[row].route->canary, &Row::known);
        ask(row, label + u'.' + m_rows[row].route->suffix, &Row::unknown);
    }
}

// The member pointer picks which reply of the row is filled, so both questions share this code.
// The row goes by index, which the callback can keep until its answer comes.
void RegistryProbe::ask(qsizetype row, const QString& ace, Reply Row::*reply)
{
    // The callback takes a copy of the running clock, so the time counts from here and includes
    // any wait inside the client.
    QElapsedTimer clock;
    clock.start();
    m_client.ask(m_rows[row].protocol, *m_rows[row].route, ace, QHostAddress(), LookupPriority::Check,
                 [this, row, reply, clock](Answer answer, const QString& reason,
                                               const RegistrationDetails&) {
        m_rows[row].*reply = {answer, clock.elapsed(), reason};
        replied();
    });
}

void RegistryProbe::replied()
{
    // The last answer prints and emits in its own callback, possibly while run is still in its
    // loop, so receivers have to be connected before run is called.
    if (--m_open > 0)
        return;
    print();
    emit finished();
}

void RegistryProbe::print()
{
    const auto cell = [](const Reply& reply) {
        // The longest text, "vergeben", makes 18 characters with its six-wide number and unit,
        // which leaves two blanks in the column.
        return (answerText(reply.answer) + QStringLiteral(" %1 ms").arg(reply.milliseconds, 6))
            .leftJustified(20);
    };
    m_out << QStringLiteral("Registrierungsdaten: ") << m_registryData << "\n\n";
    m_out << QStringLiteral("Endung").leftJustified(8) << QStringLiteral("Dienst").leftJustified(7)
          << QStringLiteral("Server").leftJustified(48) << QStringLiteral("Prüfname").leftJustified(16)
          << QStringLiteral("Prüfname-Antwort").leftJustified(20)
          << QStringLiteral("Zufallsname").leftJustified(20) << QStringLiteral("404 gilt").leftJustified(10)
          << QStringLiteral("Befund") << '\n';
    for (const Row& row : m_rows) {
        // WHOIS has no HTTP status, so its column shows a dash.
        const bool isRdap = row.protocol == RegistryClient::Protocol::Rdap;
        // The same reading as before a check: without the canary, RDAP's 404s do not count.
        const QString notFoundCounts = !isRdap                                ? QStringLiteral("-")
                                       : RdapCanary::passes(row.known.answer) ? QStringLiteral("ja")
                                                                              : QStringLiteral("nein");
        const RegistryRoute& route = *row.route;
        m_out << route.suffix.leftJustified(8)
              << QString::fromLatin1(isRdap ? "RDAP" : "WHOIS").leftJustified(7)
              << route.server(row.protocol).name.leftJustified(48) << route.canary.leftJustified(16) << cell(row.known)
              << cell(row.unknown) << notFoundCounts.leftJustified(10) << verdict(row) << '\n';
        // Each reason once: a dead server gives both names the same.
        QStringList reasons{row.known.reason, row.unknown.reason};
        // A reply without a reason leaves an empty text here, which would otherwise print as a
        // bare "Grund:" line.
        reasons.removeAll(QString());
        reasons.removeDuplicates();
        for (const QString& reason : std::as_const(reasons))
            m_out << QStringLiteral("        Grund: ") << reason << '\n';
    }
    for (const QString& notice : std::as_const(m_slowed))
        m_out << notice << '\n';
    m_out.flush();
}
