/*
 * Loads the page's files into memory once and answers requests from there. The constructor walks
 * the route table, fills in the wildcard words, attaches the headers and stores one finished
 * response per address; answer then only looks up, so a file changed on disk shows after a new
 * PageFiles is built. Files that could not be opened end up in the failure text.
 */
#include "service/web/PageFiles.h"
#include "service/web/NameList.h"
#include "service/web/PageHeaders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

const QList<PageFiles::Route>& PageFiles::routes()
{
    // Addresses are matched exactly, so the API reference is listed with and without its final
    // slash.
    static const QList<Route> routes{
        {"/", "index.html", "text/html; charset=utf-8"},
        {"/avelin.css", "avelin.css", "text/css; charset=utf-8"},
        {"/avelin.js", "avelin.js", "text/javascript; charset=utf-8"},
        {"/checks.js", "checks.js", "text/javascript; charset=utf-8"},
        {"/api/", "api.html", "text/html; charset=utf-8"},
        {"/api", "api.html", "text/html; charset=utf-8"},
    };
    return routes;
}

QString PageFiles::folder()
{
    // bin/ and share/ are siblings under every prefix, so this also holds after a relocation.
    const QStringList candidates{
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/avelin/page")),
        QStringLiteral(AVELIN_PAGE_SOURCE_DIR)};
    for (const QString& candidate : candidates) {
        // Only index.html decides which folder is taken; another file missing there does not lead
        // on to the next candidate but shows up in failure().
        if (QFile::exists(candidate + QStringLiteral("/index.html")))
            return candidate;
    }
    return QString();
}

PageFiles::PageFiles(const QString& folder, const QStringList& wildcardSuffixes)
{
    // Escaped and encoded here because it is put into the raw bytes of the files, at each place
    // the mark occurs.
    const QByteArray wildcardWords = NameList::underSuffixes(wildcardSuffixes).toHtmlEscaped().toUtf8();
    QStringList missing;
    for (const Route& route : routes()) {
        QFile file(QDir(folder).filePath(QString::fromLatin1(route.file)));
        if (!file.open(QIODevice::ReadOnly)) {
            missing.append(file.fileName());
            continue;
        }
        QByteArray content = file.readAll();
        content.replace(QByteArrayView(wildcardMark.data(), wildcardMark.size()), wildcardWords);
        HttpResponse response{200, PageHeaders::forType(QByteArray(route.type)), std::move(content)};
        // Small, and asked for once a visit: asked anew each time, the page is never stale
        // after an update.
        response.headers.append({QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-cache")});
        m_answers.insert(QString::fromLatin1(route.path), std::move(response));
    }
    // With no folder found, the message names the folder itself instead of listing each file.
    if (!missing.isEmpty())
        m_failure = QStringLiteral("Die Prüfseite ist nicht vollständig; es fehlt: %1")
                        .arg(folder.isEmpty() ? QStringLiteral("ihr Ordner share/avelin/page")
                                              : missing.join(QStringLiteral(", ")));
}

std::optional<HttpResponse> PageFiles::answer(QStringView path) const
{
    const auto found = m_answers.constFind(path.toString());
    if (found == m_answers.cend())
        return std::nullopt;
    // A copy, so the caller may move from it and the stored response still serves the next
    // request.
    return *found;
}
