#pragma once

#include "cli/EntryStream.h"
#include "contract/Suffixes.h"
#include "core/Result.h"

#include <QFile>
#include <QObject>
#include <QSocketNotifier>
#include <QStringList>

#include <deque>
#include <memory>
#include <optional>

// The names to check, in order: each argument is an entry, or several by the
// field rules with semicolons and blanks as separators too, or "@FILE" for a file of
// names read by the same rules; "-" and "@-", and no arguments
// at all, stand for standard input. A wildcard entry ("name.*") stands for the name under each
// wildcard suffix, the window's ten unless told otherwise;
// empty entries are passed over. Files and standard input are read a piece at a
// time, only when more names are wanted, and without blocking the event loop.
class NameInput : public QObject
{
    Q_OBJECT

public:
    // Every file is opened here, so that one that cannot be read stops the
    // program before anything is checked. standardInput is a descriptor.
    static Result<std::unique_ptr<NameInput>> open(const QStringList& arguments, int standardInput = 0);
    ~NameInput() override;

    // The next name if one is at hand; none while more must be read (readable()
    // follows) and at the end.
    std::optional<QString> next();
    bool atEnd() const;
    // Why reading stopped before the end, in German; empty when it did not.
    QString failure() const { return m_failure; }
    bool readsStandardInput() const { return m_readsStandardInput; }
    // What name.* stands for from now on, in this order.
    void expandWildcardsTo(QStringList suffixes) { m_wildcardSuffixes = std::move(suffixes); }

signals:
    void readable();

private:
    // An argument's text, or a file or standard input to read from.
    struct Source
    {
        QString text;
        std::unique_ptr<QFile> file;
        int descriptor = -1;
    };

    NameInput() = default;
    void take(const QStringList& entries);
    bool startNextSource();
    void readPiece();
    void endSource();

    std::deque<Source> m_sources;
    Source m_current;
    std::unique_ptr<QSocketNotifier> m_notifier;
    EntryStream m_stream;
    std::deque<QString> m_ready;
    QStringList m_wildcardSuffixes = Suffixes::all();
    QString m_failure;
    bool m_readsStandardInput = false;
};
