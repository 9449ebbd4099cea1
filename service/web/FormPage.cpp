/*
 * Builds whole HTML documents as UTF-8 bytes: results turns the records into a summary sentence
 * and a table with a row for each, refusal puts a single message into an alert paragraph. Both
 * pass a finished body to page, which adds head, heading and back link. As page escapes only the
 * title, its callers must escape the text they put into body. Nothing is kept between calls.
 */
#include "service/web/FormPage.h"
#include "contract/AnswerJson.h"
#include "contract/ResultPage.h"

#include <QLocale>

namespace {

QString page(const QString& title, const QString& body)
{
    // Both values go into one arg call, which fills the markers in a single pass: a "%1" typed as
    // part of a name and now inside body stays plain text, where chained calls would substitute
    // into it.
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n"
                          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                          "<title>%1</title>\n<link rel=\"stylesheet\" href=\"/avelin.css\">\n</head>\n"
                          "<body>\n<main>\n<h1>%1</h1>\n%2<p><a href=\"/\">Zurück zur Prüfseite</a></p>\n"
                          "</main>\n</body>\n</html>\n")
        .arg(title.toHtmlEscaped(), body);
}

QString sourceText(AnswerSource source)
{
    return source == AnswerSource::None ? QString() : QString(AnswerSources::token(source));
}

} // namespace

namespace FormPage {

QString answerText(const AnswerRecord& record)
{
    // Returned unescaped; results escapes the joined text once, reason included.
    const QString words = ResultPage::wordsFor(record.answer, record.reason);
    // An unsupported suffix's reason is its words already.
    if (record.reason.isEmpty() || record.answer == Answer::UnsupportedSuffix)
        return words;
    return words + QStringLiteral(" Grund: ") + record.reason;
}

QByteArray results(const QList<AnswerRecord>& answers, qsizetype unanswered)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    const qsizetype free = std::count_if(answers.cbegin(), answers.cend(),
                                         [](const AnswerRecord& record) { return record.answer == Answer::Free; });
    // Counts answered names only: 9 records with 4 free and 3 unanswered read "9 Namen geprüft,
    // davon 4 frei.", and the 3 follow in a sentence of their own.
    QString summary = QStringLiteral("%1 Namen geprüft, davon %2 frei.")
                          .arg(german.toString(answers.size()), german.toString(free));
    if (unanswered > 0)
        summary += QStringLiteral(" %1 weitere blieben ungeprüft: die Zeit für eine Seite war um. Die Prüfseite "
                                  "mit Skript zeigt jede Antwort, sobald sie da ist.")
                       .arg(german.toString(unanswered));
    QString rows;
    for (const AnswerRecord& record : answers) {
        rows += QStringLiteral("<tr class=\"%1\"><td>%2</td><td>%3</td><td>%4</td></tr>\n")
                    .arg(QString(AnswerJson::word(record.answer)), record.name.toHtmlEscaped(),
                         answerText(record).toHtmlEscaped(), sourceText(record.source));
    }
    const QString body = QStringLiteral("<p id=\"summary\">%1</p>\n<table id=\"answers\">\n"
                                        "<thead><tr><th scope=\"col\">Name</th><th scope=\"col\">Antwort</th>"
                                        "<th scope=\"col\">Quelle</th></tr></thead>\n<tbody>\n%2</tbody>\n</table>\n")
                             .arg(summary.toHtmlEscaped(), rows);
    return page(QStringLiteral("Avelin: Ergebnisse"), body).toUtf8();
}

QByteArray refusal(const QString& message)
{
    return page(QStringLiteral("Avelin: nicht geprüft"),
                QStringLiteral("<p role=\"alert\" class=\"message\">%1</p>\n").arg(message.toHtmlEscaped()))
        .toUtf8();
}

} // namespace FormPage
