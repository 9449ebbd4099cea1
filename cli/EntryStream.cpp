#include "cli/EntryStream.h"

#include "files/DomainListFile.h"
#include "files/FieldReader.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// The longest byte-order mark, UTF-32's.
constexpr qsizetype markLength = 4;

} // namespace

QStringList EntryStream::feed(QByteArrayView bytes)
{
    m_pending += bytes;
    if (!m_encoding) {
        if (m_pending.size() < markLength)
            return {};
        chooseEncoding();
    }
    return takeLines(afterLastLineEnd());
}

QStringList EntryStream::finish()
{
    if (!m_encoding)
        chooseEncoding();
    return takeLines(m_pending.size());
}

QStringList EntryStream::fields(QStringView text)
{
    QStringList entries;
    for (FieldReader reader(text); !reader.atEnd();)
        entries.append(reader.next());
    return entries;
}

void EntryStream::chooseEncoding()
{
    m_encoding = DomainListFile::encodingOf(m_pending);
    QStringEncoder encoder(*m_encoding);
    m_lineFeed = encoder.encode(u"\n");
    m_carriageReturn = encoder.encode(u"\r");
}

// The list is cut only after a line end, into pieces that are each decoded on
// their own: a line end also closes an open quotation, so no field spans a cut,
// and no character either, since no encoding's line end is part of another
// character. (Qt's decoder, kept across pieces, may swallow the byte after an
// invalid one that ended the piece before, and that byte can be a separator.)
// A CR at the very end may be the first half of a CR LF and waits.
qsizetype EntryStream::afterLastLineEnd() const
{
    const qsizetype unit = m_lineFeed.size();
    const qsizetype whole = m_pending.size() - m_pending.size() % unit;
    for (qsizetype at = whole - unit; at >= 0; at -= unit) {
        const QByteArrayView character = QByteArrayView(m_pending).sliced(at, unit);
        if (character == m_lineFeed || (character == m_carriageReturn && at + unit < whole))
            return at + unit;
    }
    return 0;
}

QStringList EntryStream::takeLines(qsizetype end)
{
    if (end == 0)
        return {};
    // Only the list's very first bytes can be its byte-order mark.
    QStringDecoder decoder(*m_encoding, m_atStart ? QStringConverter::Flag::Default
                                                  : QStringConverter::Flag::ConvertInitialBom);
    m_atStart = false;
    const QString text = decoder.decode(QByteArrayView(m_pending).first(end));
    const QStringList entries = fields(text);
    m_pending.remove(0, end);
    return entries;
}
