/*
 * Shows one directory as an opened branch of a tree, from the root down to it with its
 * subdirectories beneath, and rebuilds that branch whenever another directory is chosen. Each
 * entry carries its full path, which open() hands to setPath() after a double-click or Enter.
 * setPath() checks the directory before it touches the tree, so a refusal leaves the old picture
 * and path standing.
 */
#include "platform/widgets/DirectoryList.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStyle>

DirectoryList::DirectoryList(QWidget* parent) : QTreeWidget(parent)
{
    // A fixed picture of the path, not a tree to fold.
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setIndentation(8);
    setUniformRowHeights(true);
    connect(this, &QTreeWidget::itemDoubleClicked, this, &DirectoryList::open);
    setPath(QDir::currentPath());
}

QString DirectoryList::Path() const
{
    return QDir::toNativeSeparators(m_path);
}

bool DirectoryList::setPath(const QString& path)
{
    // An empty QFileInfo would stand for the current directory.
    if (path.isEmpty())
        return false;
    // Made absolute and cleaned, so that different spellings compare equal to m_path:
    // "/srv/a/../b/" becomes "/srv/b".
    const QString wanted = QDir::cleanPath(QFileInfo(QDir::fromNativeSeparators(path)).absoluteFilePath());
    const QDir directory(wanted);
    if (!directory.exists() || !directory.isReadable())
        return false;

    QStringList chain; // from the root down to the directory itself
    // For "/usr/share" this gives "/", "/usr", "/usr/share"; a failing cdUp() also ends it.
    for (QDir up = directory;;) {
        chain.prepend(up.absolutePath());
        if (up.isRoot() || !up.cdUp())
            break;
    }

    clear();
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);
    QTreeWidgetItem* item = nullptr;
    for (const QString& level : chain) {
        item = item ? new QTreeWidgetItem(item) : new QTreeWidgetItem(this);
        // A root has no file name, so its whole path is shown.
        const QString name = QFileInfo(level).fileName();
        item->setText(0, name.isEmpty() ? QDir::toNativeSeparators(level) : name);
        item->setIcon(0, openIcon);
        item->setData(0, Qt::UserRole, level);
    }
    QTreeWidgetItem* const current = item;
    const QFileInfoList inside =
        directory.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : inside) {
        auto* child = new QTreeWidgetItem(current);
        child->setText(0, entry.fileName());
        child->setIcon(0, closedIcon);
        child->setData(0, Qt::UserRole, entry.absoluteFilePath());
    }
    expandAll();
    setCurrentItem(current);
    scrollToItem(current);

    const bool changed = wanted != m_path;
    // Stored before Change goes out, since slots read Path() to follow.
    m_path = wanted;
    if (changed)
        emit Change();
    return true;
}

void DirectoryList::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
        open(currentItem());
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void DirectoryList::open(QTreeWidgetItem* item)
{
    // Copied out first, because setPath() clears the tree and deletes item with it.
    const QString path = item->data(0, Qt::UserRole).toString();
    if (!setPath(path))
        emit OpenFailed(QDir::toNativeSeparators(path));
}
