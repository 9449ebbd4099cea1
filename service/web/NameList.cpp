#include "service/web/NameList.h"
#include "contract/Wildcard.h"
#include "files/FieldReader.h"

#include <QLocale>

namespace NameList {

Result<QStringList> read(QStringView text)
{
    QStringList names;
    qsizetype count = 0;
    FieldReader fields(text);
    while (!fields.atEnd()) {
        const QString field = fields.next();
        if (field.isEmpty())
            continue;
        if (Wildcard::isExpandable(field)) {
            const QStringList expanded = Wildcard::expanded(field);
            count += expanded.size();
            if (count <= longest)
                names += expanded;
        } else if (++count <= longest) {
            names.append(field);
        }
    }
    if (count > longest) {
        const QLocale german(QLocale::German, QLocale::Germany);
        return Failure{QStringLiteral("Die Liste steht für %1 Namen (name.* für zehn); auf einmal werden höchstens "
                                      "%2 geprüft. Bitte in Teilen prüfen.")
                           .arg(german.toString(count), german.toString(longest))};
    }
    return names;
}

} // namespace NameList
