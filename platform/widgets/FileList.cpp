#include "platform/widgets/FileList.h"

#include "platform/widgets/FilesOnlyFilter.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>

FileList::FileList(QWidget* parent)
    : QListView(parent)
    , m_model(new QFileSystemModel(this))
    , m_files(new FilesOnlyFilter(*m_model, this))
{
    // Without QDir::Hidden and QDir::System the model leaves out hidden files, and
    // on Unix also pipes, sockets and devices, which no import could read.
    m_model->setFilter(QDir::Files);
    m_model->sort(0);
    setModel(m_files);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    connect(this, &QAbstractItemView::clicked, this, &FileList::Click);
    connect(this, &QAbstractItemView::doubleClicked, this, &FileList::DblClick);
    setPath(QDir::currentPath());
}

QString FileList::Path() const
{
    return QDir::toNativeSeparators(m_path);
}

void FileList::setPath(const QString& path)
{
    m_path = QDir::cleanPath(QFileInfo(QDir::fromNativeSeparators(path)).absoluteFilePath());
    const QModelIndex directory = m_model->setRootPath(m_path);
    m_files->setDirectory(directory);
    setRootIndex(m_files->mapFromSource(directory));
    selectionModel()->clear();
}

QString FileList::FileName() const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || current.parent() != rootIndex() || !selectionModel()->isSelected(current))
        return {};
    return m_model->fileName(m_files->mapToSource(current));
}

void FileList::keyPressEvent(QKeyEvent* event)
{
    // Only the user's own moves are a Click, not a selection the model moves (a file
    // deleted, another directory).
    const QString before = FileName();
    QListView::keyPressEvent(event);
    const QString after = FileName();
    if (!after.isEmpty() && after != before)
        emit Click();
}
