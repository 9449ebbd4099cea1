#include "platform/widgets/FileList.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>

FileList::FileList(QWidget* parent) : QListView(parent), m_model(new QFileSystemModel(this))
{
    // Without QDir::Hidden and QDir::System the model leaves out hidden files, and
    // on Unix also pipes, sockets and devices, which no import could read.
    m_model->setFilter(QDir::Files);
    m_model->sort(0);
    setModel(m_model);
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
    setRootIndex(m_model->setRootPath(m_path));
    selectionModel()->clear();
}

QString FileList::FileName() const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || current.parent() != rootIndex() || !selectionModel()->isSelected(current))
        return {};
    return m_model->fileName(current);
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
