#pragma once

#include "platform/CheckAddress.h"
#include "run/ResultsLog.h"
#include "run/TimeStamp.h"
#include "run/WorkList.h"

#include <QObject>

class Browser;
class Clock;
class MessageDialog;
class RunView;

// One check run after the other: start, step through the work list, turn each
// completed page into a result, cancel in two stages, finish. The hidden state of
// a run is kept here under the names and encodings the window has always used.
class CheckRun : public QObject
{
    Q_OBJECT

public:
    CheckRun(RunView& view, Browser& browser, MessageDialog& dialog, CheckAddress checkAddress,
             const Clock& clock, QObject* parent = nullptr);

    // Start ("&Start").
    void Command1_Click();
    // Cancel ("&Abbruch"): after the current check, or at once on the second click.
    void Command2_Click();
    // Appends the whole log to the file named in Text5; says so when that fails.
    void SaveLogFile();

    const ResultsLog& Text2() const { return m_text2; }
    const WorkList& Text3() const { return m_text3; }
    const QString& Text4() const { return m_text4; }
    const QString& Text6() const { return m_text6; }
    int Check1() const { return m_check1; }
    int Check2() const { return m_check2; }
    const CheckAddress& checkAddress() const { return m_checkAddress; }

private:
    void WebBrowser1_DocumentComplete(const QString& address);
    void ProcessNextEntry();
    void UpdateProgress();
    void FinishRun();
    void AppendLog(const QString& text);
    void setRunButtons(bool running);
    QString timeStamp() const;

    RunView& m_view;
    Browser& m_browser;
    MessageDialog& m_dialog;
    const CheckAddress m_checkAddress;
    const Clock& m_clock;
    const TimeStamp m_timeStamp;

    ResultsLog m_text2;
    WorkList m_text3;
    QString m_text4 = QStringLiteral("Text4"); // planned length, number text
    QString m_text6 = QStringLiteral("Text6"); // definite answers, number text
    int m_check1 = 0; // cancellation requested
    int m_check2 = 0; // a run is active
};
