#pragma once

#include "cli/ResultSink.h"

#include <QByteArray>

#include <functional>

class QIODevice;

// With --verbose: the results go on as they are, and each name that got no definite
// answer also gets one German line on standard error saying why.
class ReasonReport : public ResultSink
{
public:
    ReasonReport(ResultSink& results, QIODevice& errors);

    // Called before anything reaches the device, for whoever shares its terminal.
    void setBeforeWriting(std::function<void()> beforeWriting) { m_beforeWriting = std::move(beforeWriting); }

    void expect(const QString& entry) override;
    void write(const AnswerRecord& result) override;
    void flush() override;

private:
    ResultSink& m_results;
    QIODevice& m_errors;
    QByteArray m_pending;
    std::function<void()> m_beforeWriting;
};
