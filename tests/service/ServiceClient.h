#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>

// Talks to a check server on 127.0.0.1 the way the window does, except that it
// stops at the redirect, so that a test sees where it leads.
class ServiceClient
{
public:
    explicit ServiceClient(quint16 port) : m_port(port) {}

    QNetworkReply* get(const QByteArray& pathAndQuery, const QByteArray& method = "GET");
    // The check address with value as the raw, already percent-encoded query value.
    QNetworkReply* check(const QByteArray& value);
    // Waits for the reply, then gives the file its redirect leads to ("free.htm"),
    // or the status code when it is no redirect.
    static QString page(QNetworkReply* reply);
    // Checks the entry as the window does and waits for the page.
    QString pageFor(const QString& entry);

private:
    QNetworkAccessManager m_network;
    quint16 m_port;
};
