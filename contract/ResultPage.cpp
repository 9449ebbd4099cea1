#include "contract/ResultPage.h"

#include <QString>

QByteArray ResultPage::path() const
{
    return QByteArrayLiteral("/avelin/") + QByteArray(file.data(), file.size());
}

QByteArray ResultPage::html() const
{
    return html(QString::fromUtf16(heading), QString::fromUtf16(text));
}

QByteArray ResultPage::html(const QString& title, const QString& sentence)
{
    const QString page = QStringLiteral("<!DOCTYPE html>\n<html lang=\"de\">\n<head><meta charset=\"utf-8\">"
                                        "<title>Avelin: %1</title></head>\n"
                                        "<body><h1>%1</h1>\n<p>%2</p></body>\n</html>\n")
                             .arg(title.toHtmlEscaped(), sentence.toHtmlEscaped());
    return page.toUtf8();
}

const ResultPage& ResultPage::of(Answer answer)
{
    // The index holds only while the table keeps the order of Answer.
    const ResultPage& page = resultPages[static_cast<std::size_t>(answer)];
    Q_ASSERT(page.answer == answer);
    return page;
}

QString ResultPage::wordsFor(Answer answer, const QString& reason)
{
    if (answer == Answer::UnsupportedSuffix && !reason.isEmpty())
        return reason;
    return QString::fromUtf16(of(answer).heading);
}
