#pragma once

#include "service/http/SocketPoller.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>

// A client's TCP connection, its descriptor owned here and read and written with one
// system call each. QTcpSocket asks the kernel how much is there before every read
// and switches its write notifier on and off around every answer, which with the glib
// event loop wakes the loop twice; this one reads as long as it is told to and
// watches for room to write only while bytes wait for it, through its thread's poller.
class ClientSocket : public QObject, private SocketPoller::Watcher
{
    Q_OBJECT

public:
    // Takes the connected descriptor, closed on destruction. The poller must outlive it.
    ClientSocket(qintptr descriptor, SocketPoller& poller, QObject* parent = nullptr);
    ~ClientSocket() override;

    QHostAddress peerAddress() const { return m_peer; }

    // What a read got: bytes, nothing for now, the end of the client's stream (it sends
    // nothing more but may still read), or the connection is gone.
    enum class Read { Bytes, Nothing, End, Gone };
    // At most size bytes into data, their count in got.
    Read read(char* data, qsizetype size, qsizetype& got);
    // Whether readable() comes when the client sends; off while its bytes are to wait
    // in the kernel.
    void setReading(bool on);
    // Whether the last read may have left bytes behind: the kernel had as many as asked.
    bool mayHaveMore() const { return m_mayHaveMore; }

    // Queued; sent by flush().
    void write(const QByteArray& bytes);
    // Sends what is queued, and the rest whenever the client takes more. Ends with
    // gone() when the connection is gone.
    void flush();
    qsizetype bytesToWrite() const { return m_output.size() - m_written; }
    // The end of the stream to the client, while its bytes are still read.
    void shutDownWrites();
    // Closes at once; a close with unread bytes resets the connection.
    void close();
    bool isOpen() const { return m_descriptor >= 0; }

signals:
    void readable();
    // Some of the bytes queued have gone.
    void bytesWritten();
    // Reset, or broken while writing; the socket is closed.
    void gone();

private:
    void canRead() override;
    void canWrite() override;
    void sendQueued();
    void watch(bool read, bool write);

    qintptr m_descriptor;
    QHostAddress m_peer;
    SocketPoller& m_poller;
    bool m_reading = true;
    bool m_writing = false;
    QByteArray m_output;
    qsizetype m_written = 0;
    bool m_mayHaveMore = true;
};
