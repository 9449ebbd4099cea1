#include "cli/ResultOutput.h"

#include <QFileDevice>
#include <QIODevice>

ResultOutput::ResultOutput(QIODevice& device, ResultFormat format, bool onlyFree)
    : m_device(device), m_format(std::move(format)), m_onlyFree(onlyFree), m_pending(m_format.header())
{
}

void ResultOutput::expect(const QString& entry)
{
    m_format.expect(entry);
}

void ResultOutput::write(const AnswerRecord& result)
{
    if (!m_onlyFree || result.answer == Answer::Free)
        m_pending += m_format.line(result);
}

// Once for all results of a step: a million offline answers are not a million writes.
void ResultOutput::flush()
{
    if (m_pending.isEmpty())
        return;
    if (m_beforeWriting)
        m_beforeWriting();
    m_device.write(std::exchange(m_pending, {}));
    if (auto* file = qobject_cast<QFileDevice*>(&m_device))
        file->flush();
}
