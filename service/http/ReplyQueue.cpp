/*
 * Keeps one connection's answers in request order: expect reserves a place, answer fills places in
 * whatever order the answers come, and takeReady gives up only the front one, once it is ready. A
 * reply's sequence number is m_taken plus its index, so the number stays the same while the index
 * shrinks.
 */
#include "service/http/ReplyQueue.h"

quint64 ReplyQueue::expect(const HttpRequest& request)
{
    m_replies.push_back({.closes = !request.keepAlive,
                         .isHttp10 = request.isHttp10,
                         .withBody = request.method != "HEAD",
                         .bytes = {}});
    return m_taken + m_replies.size() - 1;
}

void ReplyQueue::refuse(QByteArray bytes)
{
    m_replies.push_back({.isReady = true, .closes = true, .bytes = std::move(bytes)});
}

bool ReplyQueue::answer(quint64 sequence, const HttpResponse& response)
{
    // With m_taken at 3 and two replies held, only 3 and 4 pass. The first test also keeps the
    // unsigned subtraction from wrapping.
    if (sequence < m_taken || sequence - m_taken >= m_replies.size())
        return false;
    Reply& reply = m_replies[sequence - m_taken];
    if (reply.isReady)
        return false;
    reply.bytes = response.toBytes(reply.isHttp10, !reply.closes, reply.withBody);
    reply.isReady = true;
    return true;
}

std::optional<ReplyQueue::Ready> ReplyQueue::takeReady()
{
    if (m_replies.empty() || !m_replies.front().isReady)
        return std::nullopt;
    Reply reply = std::move(m_replies.front());
    m_replies.pop_front();
    ++m_taken;
    return Ready{std::move(reply.bytes), reply.closes};
}

void ReplyQueue::closeAfterLast()
{
    if (!m_replies.empty())
        m_replies.back().closes = true;
}
