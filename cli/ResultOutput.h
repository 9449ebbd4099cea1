#pragma once

#include "cli/ResultFormat.h"
#include "cli/ResultSink.h"

#include <QByteArray>

#include <functional>

class QIODevice;

// Prints the results in a format, all of them or only the free names.
class ResultOutput : public ResultSink
{
public:
    ResultOutput(QIODevice& device, ResultFormat format, bool onlyFree);

    // Called before anything reaches the device, for whoever shares its terminal.
    void setBeforeWriting(std::function<void()> beforeWriting) { m_beforeWriting = std::move(beforeWriting); }

    void expect(const QString& entry) override;
    void write(const AnswerRecord& result) override;
    void flush() override;

private:
    QIODevice& m_device;
    ResultFormat m_format;
    bool m_onlyFree;
    QByteArray m_pending;
    std::function<void()> m_beforeWriting;
};
