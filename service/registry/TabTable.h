#pragma once

#include "core/Result.h"

#include <QList>
#include <QString>
#include <QStringList>

// One of the program's own data tables: UTF-8 text, one row a line, its fields
// tab-separated; lines that start with "#" and empty ones say nothing.
namespace TabTable {

// Each row with exactly columns fields; fails, naming the file and line, for any other.
Result<QList<QStringList>> read(const QString& path, int columns);

} // namespace TabTable
