#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <chrono>

// What the last refresh of the RDAP bootstrap learnt, kept beside the copy it wrote:
// when it asked, what IANA called the copy's date, and how long IANA said it stays
// fresh. The next refresh asks only if the copy has changed, and not before it is due.
struct RefreshRecord
{
    QDateTime checked;
    // Where the copy came from: IANA's date of another source's copy says nothing of it.
    QString source;
    QByteArray lastModified; // as IANA sent it, for If-Modified-Since
    std::chrono::seconds maxAge{0};

    // At most once a day, and not while IANA says the copy is fresh.
    QDateTime dueAt() const;

    // None when there is no record, or none that reads.
    static RefreshRecord read(const QString& path);
    Result<void> write(const QString& path) const;
    // The record beside a copy of the bootstrap.
    static QString besides(const QString& bootstrapPath) { return bootstrapPath + QStringLiteral(".refresh"); }
};
