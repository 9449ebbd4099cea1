#include "files/SystemEncoding.h"

#include <QStringEncoder>

namespace SystemEncoding {

QByteArray encode(QStringView text)
{
    // Characters the code page lacks become '?' there; UTF-8 keeps every character.
    QStringEncoder encoder(encoding, QStringConverter::Flag::Stateless);
    return encoder.encode(text);
}

} // namespace SystemEncoding
