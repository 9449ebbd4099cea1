#include "cli/ReasonReport.h"

#include <QFileDevice>
#include <QIODevice>

namespace {

// "avelin-check: example.de: keine eindeutige Auskunft. Grund: …", with its line end.
QString line(const AnswerRecord& result)
{
    // An older service names no reason.
    const QString reason = result.reason.isEmpty() ? QStringLiteral("nicht bekannt") : result.reason;
    return QStringLiteral("avelin-check: %1: keine eindeutige Auskunft. Grund: %2\n").arg(result.name, reason);
}

} // namespace

ReasonReport::ReasonReport(ResultSink& results, QIODevice& errors) : m_results(results), m_errors(errors) {}

void ReasonReport::expect(const QString& entry)
{
    m_results.expect(entry);
}

void ReasonReport::write(const AnswerRecord& result)
{
    m_results.write(result);
    if (result.answer == Answer::Unknown)
        m_pending += line(result).toUtf8();
}

// The results first: a line about a name comes no earlier than the name itself.
void ReasonReport::flush()
{
    m_results.flush();
    if (m_pending.isEmpty())
        return;
    if (m_beforeWriting)
        m_beforeWriting();
    m_errors.write(std::exchange(m_pending, {}));
    if (auto* file = qobject_cast<QFileDevice*>(&m_errors))
        file->flush();
}
