#include "service/registry/TabTable.h"

#include <QFile>

namespace TabTable {

Result<QList<QStringList>> read(const QString& path, int columns)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Failure{QStringLiteral("„%1“ lässt sich nicht lesen: %2.").arg(path, file.errorString())};
    QList<QStringList> rows;
    int lineNumber = 0;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines) {
        ++lineNumber;
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        QStringList fields = QString::fromUtf8(line).split(u'\t');
        if (fields.size() != columns)
            return Failure{QStringLiteral("„%1“, Zeile %2: %3 Felder statt %4.")
                               .arg(path, QString::number(lineNumber), QString::number(fields.size()),
                                    QString::number(columns))};
        rows.append(std::move(fields));
    }
    return rows;
}

} // namespace TabTable
