#pragma once

#include "cli/CheckProgress.h"
#include "contract/AnswerRecord.h"
#include "service/registry/DomainName.h"
#include "service/registry/SuffixChoice.h"

#include <QElapsedTimer>
#include <QMap>
#include <QObject>

#include <deque>
#include <limits>

class Checker;
class NameInput;
class ResultSink;

// Checks the input's names as many at a time as the checker and the registries
// allow, and writes the results in input order, each as soon as it and all
// before it are known. Names of one registry wait for their turn while those
// of another go on. At most `window` names are held ahead of the output, so
// that a list of any length takes the same memory.
class CheckQueue : public QObject
{
    Q_OBJECT

public:
    struct Limits
    {
        qsizetype window = 10'000;
        // For a checker with few places (a service elsewhere, --jobs), so that one
        // registry's names do not take them all. The service in this program needs
        // none: its gates hold back what a host is not to get yet.
        int perRegistry = std::numeric_limits<int>::max();
    };

    // Names under other suffixes than offered ones are answered as unsupported.
    CheckQueue(NameInput& input, Checker& checker, ResultSink& sink, Limits limits,
               SuffixChoice offered = SuffixChoice::usual(), QObject* parent = nullptr);

    void start();
    // Asks nothing more, writes every result known so far in input order and
    // passes over the names without one; finished() follows.
    void stop();

    CheckProgress progress() const;
    qsizetype unknownCount() const { return m_unknown; }
    // Names read but left without an answer by stop().
    qsizetype unansweredCount() const { return m_unanswered; }

signals:
    // The entry, a web address, is checked as the name of its host.
    void readAsHost(const QString& entry, const QString& host);
    void finished();

private:
    struct Item
    {
        QString entry;
        QString checked; // what the checker is given: the entry as PastedName reads it
        DomainName name;
        QString hint;    // for a name that is none
        QString registry; // the TLD; empty for an entry that is no name
        std::optional<AnswerRecord> result;
        qint64 askedAt = 0;
    };
    // One registry's names.
    struct Lane
    {
        std::deque<qsizetype> waiting; // input positions, in order
        int asking = 0;
        qsizetype answered = 0;
        qint64 firstAskedAt = -1;
    };

    void pump();
    void fill();
    void dispatch();
    void ask(qsizetype position);
    void answered(qsizetype position, Answer answer, AnswerSource source, const QString& reason,
                  const RegistrationDetails& details);
    // True when it wrote or passed over any.
    bool writeKnown(bool skipUnanswered);
    Item& at(qsizetype position) { return m_items[std::size_t(position - m_firstPosition)]; }
    void end();

    NameInput& m_input;
    Checker& m_checker;
    ResultSink& m_sink;
    Limits m_limits;
    SuffixChoice m_offered;
    QElapsedTimer m_clock;
    std::deque<Item> m_items;
    qsizetype m_firstPosition = 0; // of m_items.front()
    QMap<QString, Lane> m_lanes; // by TLD
    int m_asking = 0;
    qsizetype m_done = 0;
    qsizetype m_free = 0;
    qsizetype m_unknown = 0;
    qsizetype m_unanswered = 0;
    bool m_pumping = false;
    bool m_pumpAgain = false;
    bool m_ended = false;
};
