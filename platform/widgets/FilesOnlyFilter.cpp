/*
 * Drops the folder rows directly under the directory set last; rows under other parents pass, its
 * ancestors among them.
 */
#include "platform/widgets/FilesOnlyFilter.h"

#include <QFileSystemModel>

FilesOnlyFilter::FilesOnlyFilter(QFileSystemModel& files, QObject* parent)
    : QSortFilterProxyModel(parent)
    , m_files(files)
{
    setSourceModel(&m_files);
}

void FilesOnlyFilter::setDirectory(const QModelIndex& directory)
{
    m_directory = directory;
    // Rows judged against the previous directory must be judged again.
    invalidateFilter();
}

bool FilesOnlyFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    return sourceParent != m_directory || !m_files.isDir(m_files.index(sourceRow, 0, sourceParent));
}
