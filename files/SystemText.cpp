#include "files/SystemText.h"

#include <QStringEncoder>

namespace SystemText {

QByteArray encode(QStringView text)
{
    // Characters the code page lacks become '?' there; UTF-8 keeps every character.
    QStringEncoder encoder(encoding, QStringConverter::Flag::Stateless);
    return encoder.encode(text);
}

} // namespace SystemText
