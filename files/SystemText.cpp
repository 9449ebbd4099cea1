#include "files/SystemText.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace SystemText {

QByteArray encode(QStringView text)
{
    // Characters the code page lacks become '?' there; UTF-8 keeps every character.
    QStringEncoder encoder(QStringConverter::System, QStringConverter::Flag::Stateless);
    return encoder.encode(text);
}

QString decode(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringConverter::System, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

} // namespace SystemText
