#pragma once

#include "app/FrameTimer.h"

#include <QPlainTextEdit>

class ResultsLog;

// Shows the results log read-only. The log itself stays the store of the exact
// text; this view follows it once a frame, with all that arrived meanwhile in one
// insertion, without ever moving the user's scroll position or selection, so that
// reading or copying while a run appends is undisturbed.
class LogView : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit LogView(const ResultsLog& log, QWidget* parent = nullptr);

signals:
    void DblClick();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void append(const QString& text);
    void clearLog();
    void flush();

    QString m_pending;
    FrameTimer m_flush;
};
