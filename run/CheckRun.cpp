#include "run/CheckRun.h"

#include "contract/ResultPage.h"
#include "contract/Wildcard.h"
#include "files/LogFile.h"
#include "platform/Browser.h"
#include "platform/MessageDialog.h"
#include "run/Clock.h"
#include "run/NumberText.h"
#include "run/Progress.h"
#include "run/RunView.h"

#include <QUrl>

namespace {

const QString crlf = QStringLiteral("\r\n");

} // namespace

CheckRun::CheckRun(RunView& view, Browser& browser, MessageDialog& dialog, CheckAddress checkAddress,
                   const Clock& clock, QObject* parent)
    : QObject(parent)
    , m_view(view)
    , m_browser(browser)
    , m_dialog(dialog)
    , m_checkAddress(std::move(checkAddress))
    , m_clock(clock)
{
    connect(&m_browser, &Browser::DocumentComplete, this, &CheckRun::WebBrowser1_DocumentComplete);
}

void CheckRun::Command1_Click()
{
    const QString stamp = timeStamp();
    m_text2.clear();
    m_view.setProgressBar1(0);
    AppendLog(stamp + QStringLiteral("   Domainprüfung wird gestartet...") + crlf);
    setRunButtons(true);
    m_check2 = 1;
    m_text3.setText(m_view.Text1());
    m_text4 = NumberText::write(static_cast<double>(m_text3.length()));
    m_text6 = QStringLiteral("0");
    ProcessNextEntry();
}

void CheckRun::Command2_Click()
{
    const QString stamp = timeStamp();
    if (m_check1 == 0) {
        // The work list is gone before the notice shows: the page in progress may
        // complete while the notice is open, and then the run must end.
        m_text3.clear();
        m_check1 = 1;
        emit upcomingDropped();
        m_dialog.inform(QStringLiteral("Avelin abbrechen"),
                        QStringLiteral("Der Vorgang wird nach Beenden der aktuellen Prüfung abgebrochen.\r\n"
                                       "\r\n"
                                       "Falls Sie den Vorgang sofort abbrechen möchten,\r\n"
                                       "klicken Sie bitte nochmals auf 'Abbrechen'."));
        return;
    }
    m_browser.Stop();
    AppendLog(crlf + stamp + QStringLiteral("   Der Vorgang wurde durch den Benutzer abgebrochen") + crlf);
    FinishRun();
}

void CheckRun::SaveLogFile()
{
    const QString fileName = m_view.Text5();
    const Result<void> saved = LogFile::append(fileName, m_text2.text());
    if (!saved)
        m_dialog.inform(QStringLiteral("Logdatei speichern"),
                        QStringLiteral("Die Logdatei \u201E%1\u201C konnte nicht gespeichert werden.\n\n%2\n\n"
                                       "Die Ergebnisse bleiben im Fenster erhalten.")
                            .arg(fileName, saved.reason()));
}

void CheckRun::WebBrowser1_DocumentComplete(const QString& address)
{
    const QString stamp = timeStamp();
    // Exactly one of the service's pages on its own server, or no answer: an address
    // that merely holds a marker may come from any server a foreign one sent us to,
    // and one that holds two would answer one entry twice.
    const std::optional<Answer> answer = m_checkAddress.answerAt(QUrl(address, QUrl::StrictMode));
    if (answer && ResultPage::of(*answer).hasMarker()) {
        const ResultPage& result = ResultPage::of(*answer);
        AppendLog(QString::fromUtf16(result.heading) + crlf);
        if (result.isDefinite())
            m_text6 = NumberText::write(NumberText::read(m_text6) + 1);
        UpdateProgress();
        ProcessNextEntry();
    } else if (m_check2 == 1) {
        AppendLog(stamp + QStringLiteral("   ") + QString::fromUtf16(failedCheckText) + crlf);
        ProcessNextEntry();
    }
}

void CheckRun::ProcessNextEntry()
{
    const QString stamp = timeStamp();
    if (m_text3.isEmpty()) {
        if (m_check2 == 1 && m_check1 == 1)
            AppendLog(stamp + QStringLiteral("   Der Vorgang wurde durch den Benutzer abgebrochen") + crlf);
        else if (m_check2 == 1)
            AppendLog(stamp + QStringLiteral("   Der Vorgang wurde erfolgreich beendet. ") + m_text6
                      + QStringLiteral(" Domain(s) wurde(n) überprüft.") + crlf);
        FinishRun();
        return;
    }

    QString entry = m_text3.takeFirst();
    if (entry.isEmpty()) {
        emit upcomingChanged();
        m_browser.Navigate(QStringLiteral("about:blank"));
        return;
    }

    if (Wildcard::isExpandable(entry)) {
        const QString name = Wildcard::namePart(entry).toString();
        const QStringList& suffixes = Wildcard::queuedSuffixes();
        for (auto suffix = suffixes.crbegin(); suffix != suffixes.crend(); ++suffix)
            m_text3.prepend(QString(name + QLatin1Char('.') + *suffix + crlf));
        // The nine queued lines hold 9 * n + 51 characters (the name nine times, 33 for
        // the dots and suffixes, 18 for the line ends), but the planned length has always
        // grown by 9 * n + 46. Kept as it is: it undercounts by 5 per expansion, so the
        // remaining length can exceed the planned one and the progress go below 0,
        // which the bar shows as 0.
        m_text4 = NumberText::write(NumberText::read(m_text4) + 9.0 * static_cast<double>(name.size()) + 46);
        entry = name + QLatin1Char('.') + Wildcard::firstSuffix();
        UpdateProgress();
        AppendLog(stamp + QStringLiteral("   Prüfe alle verfügbaren TLDs mit dem Domainnamen '") + name
                  + QStringLiteral("':") + crlf);
    }

    AppendLog(stamp + QStringLiteral("   Prüfe Domain '") + entry + QStringLiteral("'....."));
    emit upcomingChanged();
    // Last: everything of this step is in place before the page can complete.
    m_browser.Navigate(m_checkAddress.forEntry(entry));
}

QStringList CheckRun::upcomingEntries(qsizetype count) const
{
    // After the second cancel the work list keeps what was left, but nothing of it
    // will be checked.
    return m_check2 == 1 ? m_text3.first(count) : QStringList();
}

void CheckRun::UpdateProgress()
{
    const double value = Progress::value(m_text3.length(), NumberText::read(m_text4));
    m_view.setProgressBar1(Progress::shown(value));
}

void CheckRun::FinishRun()
{
    // Saved first, so that the buttons come back only once the file is written.
    if (m_view.Check3())
        SaveLogFile();
    setRunButtons(false);
    m_check1 = 0;
    m_check2 = 0;
    m_view.setProgressBar1(0);
    emit upcomingDropped();
}

void CheckRun::AppendLog(const QString& text)
{
    m_text2.append(text);
}

void CheckRun::setRunButtons(bool running)
{
    m_view.setButtonEnabled(RunView::Button::Command1, !running);
    m_view.setButtonEnabled(RunView::Button::Command2, running);
    m_view.setButtonEnabled(RunView::Button::Command4, !running);
    m_view.setButtonEnabled(RunView::Button::Command5, !running);
    m_view.setButtonEnabled(RunView::Button::Command6, !running);
}

QString CheckRun::timeStamp() const
{
    return m_timeStamp.text(m_clock.now());
}
