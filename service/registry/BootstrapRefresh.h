#pragma once

#include "net/CurlTransfer.h"
#include "service/registry/RefreshRecord.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>

class CurlMulti;

// Fetches IANA's current RDAP bootstrap and, if it reads and still names com, net and
// org, writes it in place of the copy in the state folder, all at once: whoever reads
// the copy meanwhile reads the old one or the new one whole. On any failure the old
// copy stays as it is. Asks only whether the copy has changed since the last refresh
// (If-Modified-Since), and keeps how long IANA says it stays fresh (Cache-Control).
class BootstrapRefresh : public QObject
{
    Q_OBJECT

public:
    struct Outcome
    {
        enum class Kind {
            Replaced,  // a new copy was written
            Unchanged, // IANA's is the one already there
            Kept,      // the old copy stays: the new one could not be had, did not read, or not be written
        };
        Kind kind = Kind::Kept;
        // For the operator, in German, on one line.
        QString text;
    };

    // IANA's own address; AVELIN_REGISTRY_DATA_URL or --registry-data-url name another.
    static QUrl ianaSource();

    // target: the copy's path; its folder is made if need be.
    BootstrapRefresh(CurlMulti& network, QUrl source, QString target, QObject* parent = nullptr);

    void start();
    static constexpr std::chrono::seconds timeout{30};

signals:
    // Always from the event loop, once for each start.
    void finished(const BootstrapRefresh::Outcome& outcome);

private:
    void replied(const Result<CurlTransfer::Response>& response);
    void end(Outcome::Kind kind, QString text);
    Result<void> replace(const QByteArray& body);

    QUrl m_source;
    QString m_target;
    CurlTransfer m_transfer;
    QTimer m_deadline;
    QDateTime m_asked;
    // The record of the last refresh, as the start found it.
    RefreshRecord m_last;
    // Asked only whether the copy there has changed.
    bool m_conditional = false;
};
