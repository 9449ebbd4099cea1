#include "files/ListDecoder.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <array>

namespace {

// The longest byte-order mark, UTF-32's.
constexpr qsizetype markLength = 4;

bool isAscii(char byte)
{
    return uchar(byte) < 0x80;
}

bool isContinuation(char byte)
{
    return (uchar(byte) & 0xc0) == 0x80;
}

// The bytes a UTF-8 sequence takes, told by its first; 1 for a byte no sequence starts with.
qsizetype utf8Length(char first)
{
    const uchar byte = uchar(first);
    if (byte >= 0xc2 && byte <= 0xdf)
        return 2;
    if (byte >= 0xe0 && byte <= 0xef)
        return 3;
    if (byte >= 0xf0 && byte <= 0xf4)
        return 4;
    return 1;
}

// Windows-1252 is Latin-1 but for 0x80-0x9F. Written out here: Qt knows it only through
// ICU, which not every build of Qt has. The five bytes the code page leaves free stay the
// control characters they are in Latin-1, as Windows itself reads them.
QString fromWindows1252(QByteArrayView bytes)
{
    static constexpr std::array<char16_t, 32> high{
        u'\u20ac', u'\u0081', u'\u201a', u'\u0192', u'\u201e', u'\u2026', u'\u2020', u'\u2021',
        u'\u02c6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008d', u'\u017d', u'\u008f',
        u'\u0090', u'\u2018', u'\u2019', u'\u201c', u'\u201d', u'\u2022', u'\u2013', u'\u2014',
        u'\u02dc', u'\u2122', u'\u0161', u'\u203a', u'\u0153', u'\u009d', u'\u017e', u'\u0178'};
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes) {
        const uchar code = uchar(byte);
        *out++ = code >= 0x80 && code < 0xa0 ? QChar(high[code - 0x80]) : QChar(char16_t(code));
    }
    return text;
}

} // namespace

QString ListDecoder::decode(QByteArrayView bytes)
{
    m_pending += bytes;
    return take(false);
}

QString ListDecoder::finish()
{
    return take(true);
}

QString ListDecoder::decoded(QByteArrayView bytes)
{
    ListDecoder decoder;
    QString text = decoder.decode(bytes);
    return text + decoder.finish();
}

QString ListDecoder::take(bool atEnd)
{
    if (m_atStart)
        readMark(atEnd);
    if (m_atStart)
        return {};
    QString text;
    if (m_reading == Reading::Undecided)
        text = takeAscii(atEnd);
    if (m_reading == Reading::Windows1252) {
        text += fromWindows1252(m_pending);
        m_pending.clear();
    } else if (m_reading == Reading::Encoding) {
        const qsizetype complete = completeLength(atEnd);
        // Each piece on its own: Qt's decoder, kept across pieces, may swallow the byte
        // after an invalid one that ended the piece before. A mark after the first is
        // text, a zero-width no-break space.
        QStringDecoder decoder(m_encoding, QStringConverter::Flag::Stateless
                                               | QStringConverter::Flag::ConvertInitialBom);
        text += decoder.decode(QByteArrayView(m_pending).first(complete));
        m_pending.remove(0, complete);
    }
    return text;
}

// Only the list's very first bytes can be its byte-order mark.
void ListDecoder::readMark(bool atEnd)
{
    if (m_pending.size() < markLength && !atEnd)
        return;
    m_atStart = false;
    const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(m_pending);
    if (!marked)
        return;
    m_reading = Reading::Encoding;
    m_encoding = *marked;
    m_pending.remove(0, QByteArray(QStringEncoder(*marked).encode(u"\ufeff")).size());
}

// What is ASCII reads the same either way; the first byte beyond it decides.
QString ListDecoder::takeAscii(bool atEnd)
{
    const auto firstBeyond = std::find_if_not(m_pending.cbegin(), m_pending.cend(), isAscii);
    const qsizetype ascii = firstBeyond - m_pending.cbegin();
    QString text = QString::fromLatin1(QByteArrayView(m_pending).first(ascii));
    m_pending.remove(0, ascii);
    if (m_pending.isEmpty())
        return text;

    const qsizetype length = utf8Length(m_pending.front());
    const qsizetype present = std::min(length, m_pending.size());
    const QByteArrayView sequence = QByteArrayView(m_pending).first(present);
    const bool broken = length == 1
        || !std::all_of(sequence.begin() + 1, sequence.end(), isContinuation);
    if (!broken && present < length && !atEnd)
        return text; // the rest of the character is still to come
    // Qt's decoder knows the sequences that only look right (too long a form, a surrogate).
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    utf8.decode(sequence);
    m_reading = broken || present < length || utf8.hasError() ? Reading::Windows1252 : Reading::Encoding;
    return text;
}

// The bytes that hold only whole characters: a character cut by the piece's end waits
// for the rest, unless the list has ended.
qsizetype ListDecoder::completeLength(bool atEnd) const
{
    const qsizetype size = m_pending.size();
    if (atEnd)
        return size;
    switch (m_encoding) {
    case QStringConverter::Utf16LE:
    case QStringConverter::Utf16BE: {
        qsizetype whole = size - size % 2;
        if (whole >= 2) {
            const uchar high = uchar(m_pending[whole - (m_encoding == QStringConverter::Utf16LE ? 1 : 2)]);
            // The first half of a surrogate pair.
            if ((high & 0xfc) == 0xd8)
                whole -= 2;
        }
        return whole;
    }
    case QStringConverter::Utf32LE:
    case QStringConverter::Utf32BE:
        return size - size % 4;
    default:
        break;
    }
    // UTF-8: a sequence whose first byte is among the last three may be cut.
    for (qsizetype back = 1; back <= std::min<qsizetype>(3, size); ++back) {
        const char byte = m_pending[size - back];
        if (isContinuation(byte))
            continue;
        return utf8Length(byte) > back ? size - back : size;
    }
    return size;
}
