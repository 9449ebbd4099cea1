#pragma once

#include <QPersistentModelIndex>
#include <QSortFilterProxyModel>

class QFileSystemModel;

// Leaves the folders out of one directory of a file-system model. The model's own
// filter is not enough: Qt's QFileSystemModel keeps showing every folder it has
// visited, whatever the filter says, so the folder the user came up from would
// appear among the files.
class FilesOnlyFilter : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit FilesOnlyFilter(QFileSystemModel& files, QObject* parent = nullptr);

    // The directory, in the source model, whose folders are left out. The ones
    // above it stay, or it could not be shown at all.
    void setDirectory(const QModelIndex& directory);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QFileSystemModel& m_files;
    QPersistentModelIndex m_directory;
};
