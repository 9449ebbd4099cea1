/*
 * Takes names from the input, has several checked at once and writes the results in input order.
 * pump() repeats filling, asking and writing; the input's readable signal and each answer start it
 * again. An item stays in m_items until its turn to be written, and the lanes refer to it by its
 * position in the whole input, which stays valid while the front is removed. The run ends when the
 * input is at its end and no item is left, or through stop().
 */
#include "cli/CheckQueue.h"

#include "cli/Checker.h"
#include "cli/NameInput.h"
#include "cli/PastedName.h"
#include "cli/ResultSink.h"

#include <cmath>

CheckQueue::CheckQueue(NameInput& input, Checker& checker, ResultSink& sink, Limits limits, SuffixChoice offered,
                       QObject* parent)
    : QObject(parent), m_input(input), m_checker(checker), m_sink(sink), m_limits(limits),
      m_offered(std::move(offered))
{
    m_clock.start();
    connect(&m_input, &NameInput::readable, this, &CheckQueue::pump);
}

void CheckQueue::start()
{
    pump();
}

// Results already in are still written, even those behind an unanswered name; the unanswered ones
// are only counted. A second call does nothing.
void CheckQueue::stop()
{
    if (m_ended)
        return;
    writeKnown(true);
    m_sink.flush();
    end();
}

// Answers that come while a step runs (an offline registry answers at once)
// only ask for another round: a million names must not become a million
// nested calls.
void CheckQueue::pump()
{
    if (m_ended)
        return;
    if (m_pumping) {
        m_pumpAgain = true;
        return;
    }
    m_pumping = true;
    bool wrote = false;
    do {
        m_pumpAgain = false;
        fill();
        dispatch();
        // What is written makes room for more names.
        wrote = writeKnown(false);
    } while (m_pumpAgain || wrote);
    m_pumping = false;
    m_sink.flush();
    // An empty queue alone is not the end, since readable may still announce more names.
    if (m_items.empty() && m_input.atEnd())
        end();
}

void CheckQueue::fill()
{
    // The window counts answered items too, as long as they wait behind an unanswered front. One
    // slow name can thus halt reading, but the queue cannot outgrow the limit.
    while (qsizetype(m_items.size()) < m_limits.window) {
        std::optional<QString> entry = m_input.next();
        if (!entry)
            return;
        // Taken before the item is appended: with m_firstPosition 40 and three items held, the new
        // one gets 43.
        const qsizetype position = m_firstPosition + qsizetype(m_items.size());
        const PastedName pasted(*entry, m_offered);
        Item item{*entry, pasted.text(), pasted.name(), pasted.hint(), {}, std::nullopt, 0};
        // A rejected name keeps the empty registry, and so joins the lane that dispatch() exempts
        // from the per-registry limit.
        if (!item.name.rejection())
            item.registry = item.name.tld();
        if (pasted.isFromAddress())
            emit readAsHost(item.entry, item.checked);
        m_sink.expect(item.entry);
        m_lanes[item.registry].waiting.push_back(position);
        m_items.push_back(std::move(item));
    }
}

// The earliest waiting name whose registry has room goes first, so that the
// output moves on as soon as it can.
void CheckQueue::dispatch()
{
    while (m_asking < m_checker.capacity()) {
        Lane* next = nullptr;
        for (auto lane = m_lanes.begin(); lane != m_lanes.end(); ++lane) {
            // What is no name asks no registry.
            const bool hasRoom = lane.key().isEmpty() || lane->asking < m_limits.perRegistry;
            // Positions enter a lane in ascending order, so its front is its earliest. With
            // perRegistry 2, a lane that has two names out and 5 waiting is passed over, and 7
            // from another lane goes first.
            if (!lane->waiting.empty() && hasRoom && (!next || lane->waiting.front() < next->waiting.front()))
                next = &*lane;
        }
        if (!next)
            return;
        const qsizetype position = next->waiting.front();
        next->waiting.pop_front();
        ask(position);
    }
}

void CheckQueue::ask(qsizetype position)
{
    Item& item = at(position);
    Lane& lane = m_lanes[item.registry];
    // Counted before check() is called, because the answer may come before that call returns and
    // answered() lowers both counts.
    ++lane.asking;
    ++m_asking;
    item.askedAt = m_clock.elapsed();
    if (lane.firstAskedAt < 0)
        lane.firstAskedAt = item.askedAt;
    // The callback holds the position, not the item, since the queue moves on before a later
    // answer arrives.
    m_checker.check(item.checked, item.name,
                    [this, position](Answer answer, AnswerSource source, const QString& reason,
                                     const RegistrationDetails& details) {
                        answered(position, answer, source, reason, details);
                    });
}

void CheckQueue::answered(qsizetype position, Answer answer, AnswerSource source, const QString& reason,
                          const RegistrationDetails& details)
{
    // An answer can arrive after stop() has emptied m_items, when its position no longer leads to
    // an item.
    if (m_ended)
        return;
    Item& item = at(position);
    Lane& lane = m_lanes[item.registry];
    --lane.asking;
    --m_asking;
    ++lane.answered;
    ++m_done;
    m_free += answer == Answer::Free;
    m_unknown += answer == Answer::Unknown;
    const std::chrono::milliseconds took(m_clock.elapsed() - item.askedAt);
    // A service elsewhere says no more than "invalid".
    const QString why = answer == Answer::Syntax && reason.isEmpty() ? item.hint : reason;
    item.result = AnswerRecord{item.entry, item.name.ace(), answer, source, took, why, details};
    pump();
}

// Returns whether the front moved, which pump() takes as room for more names. With results for 3
// and 5 but not 4, a normal call writes 3 and stops; with skipUnanswered it writes 3, counts 4 and
// writes 5.
bool CheckQueue::writeKnown(bool skipUnanswered)
{
    const qsizetype first = m_firstPosition;
    while (!m_items.empty()) {
        const Item& front = m_items.front();
        if (front.result)
            m_sink.write(*front.result);
        else if (skipUnanswered)
            ++m_unanswered;
        else
            break;
        m_items.pop_front();
        ++m_firstPosition;
    }
    return m_firstPosition != first;
}

void CheckQueue::end()
{
    // From here on pump(), stop() and answered() return at once.
    m_ended = true;
    // Not from inside a step that a caller of start() or stop() may still be in.
    QMetaObject::invokeMethod(this, &CheckQueue::finished, Qt::QueuedConnection);
}

CheckProgress CheckQueue::progress() const
{
    CheckProgress progress;
    progress.done = m_done;
    progress.total = m_firstPosition + qsizetype(m_items.size());
    progress.totalKnown = m_input.atEnd();
    progress.free = m_free;
    const qint64 now = m_clock.elapsed();
    // Stays negative when no lane has a pace yet; the suffix is then empty and timeLeft unset. The
    // longest lane counts, not the sum, because the registries are asked side by side.
    double longest = -1;
    for (auto lane = m_lanes.cbegin(); lane != m_lanes.cend(); ++lane) {
        // With 30 names remaining and 10 answered in the 5000 ms since the lane's first question,
        // the estimate below is 30 * 5 / 10 = 15 seconds.
        const qsizetype remaining = qsizetype(lane->waiting.size()) + lane->asking;
        if (lane.key().isEmpty() || remaining == 0 || lane->answered == 0)
            continue;
        // At the pace this registry has kept so far.
        const double seconds = double(remaining) * double(now - lane->firstAskedAt) / 1000.0
            / double(lane->answered);
        if (seconds > longest) {
            longest = seconds;
            progress.slowestSuffix = lane.key();
        }
    }
    // Rounded up, so 0.2 seconds shows as 1 and not as 0.
    if (longest >= 0)
        progress.timeLeft = std::chrono::seconds(qint64(std::ceil(longest)));
    return progress;
}
