#pragma once

#include "contract/CheckAddress.h"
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

    // Command1, "&Start": clears the log, copies the domain list into the work list
    // and takes its first entry.
    void Command1_Click();
    // Command2, "&Abbruch": ends the run after the current check, or at once on the
    // second click.
    void Command2_Click();
    // Appends the whole log to the file named in Text5; says so when that fails.
    void SaveLogFile();

    // The state of a run, under the names of the window's fields it has always been
    // kept in; the members below say what each holds.
    const ResultsLog& Text2() const { return m_text2; }
    const WorkList& Text3() const { return m_text3; }
    const QString& Text4() const { return m_text4; }
    const QString& Text6() const { return m_text6; }
    int Check1() const { return m_check1; }
    int Check2() const { return m_check2; }
    const CheckAddress& checkAddress() const { return m_checkAddress; }

    // The entries the run will take next, in order and as they stand in the work list
    // (a wildcard entry not yet expanded), at most count of them; none once the run
    // will take no more. For a service that asks the registries ahead of the run.
    QStringList upcomingEntries(qsizetype count) const;

signals:
    // An entry has been taken, or names have been put back in front.
    void upcomingChanged();
    // The run will take no more entries: it was cancelled, or it has ended.
    void upcomingDropped();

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

    // Text2, the results box "Ergebnisse des Avelins": the log, only ever grown by
    // AppendLog and cleared by Start.
    ResultsLog m_text2;
    // Text3, hidden: the work list, the entries not yet taken, separated by CR LF.
    WorkList m_text3;
    // Text4, hidden: the planned length of the work list in characters, the
    // denominator of the progress, as number text. Like every text box it starts with
    // its own name as text; Start writes a number before anything reads it.
    QString m_text4 = QStringLiteral("Text4");
    // Text6, hidden: how many entries got a definite answer in this run, as number
    // text (Start writes a bare "0"). It starts with its own name, like Text4.
    QString m_text6 = QStringLiteral("Text6");
    // Check1, hidden flag: the user asked to cancel after the current check (1).
    int m_check1 = 0;
    // Check2, hidden flag: a run is active (1).
    int m_check2 = 0;
};
