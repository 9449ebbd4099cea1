#pragma once

#include "service/http/HttpResponse.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// The check page's files, plain HTML, CSS and a script of our own, read once from
// the folder that holds them: share/avelin/page beside the program's bin/ once
// installed, else the source tree's, for a program run from its build folder.
class PageFiles
{
public:
    // The page's address ("/") and the file it is ("index.html").
    struct Route
    {
        const char* path;
        const char* file;
        const char* type;
    };
    static const QList<Route>& routes();

    // The first folder that holds the page; empty when none does.
    static QString folder();
    // Where a page says what "name.*" stands for, which is the service's own.
    static constexpr QLatin1StringView wildcardMark{"{{unter den Endungen}}"};
    // Reads every file of routes() from folder, with the words for wildcardSuffixes
    // (NameList::underSuffixes) at each wildcardMark; a file that is missing or cannot
    // be read is left out, and failure() names it.
    PageFiles(const QString& folder, const QStringList& wildcardSuffixes);

    // The answer for a GET of path; none when it is no file of the page.
    std::optional<HttpResponse> answer(QStringView path) const;
    QString failure() const { return m_failure; }

private:
    QHash<QString, HttpResponse> m_answers;
    QString m_failure;
};
