#pragma once

#include "contract/AnswerRecord.h"

// Where the results go, in input order.
class ResultSink
{
public:
    virtual ~ResultSink() = default;

    // An entry has been read; its result follows later. Lets the text's
    // columns make room for names still to come.
    virtual void expect(const QString& entry) = 0;
    virtual void write(const AnswerRecord& result) = 0;
    // What has been written should reach the reader now.
    virtual void flush() = 0;
};
