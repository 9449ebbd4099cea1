#include "platform/widgets/DriveList.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace {

#ifdef Q_OS_WIN
constexpr Qt::CaseSensitivity pathCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity pathCase = Qt::CaseSensitive;
#endif

QStringList systemDrives()
{
    QStringList roots;
#ifdef Q_OS_WIN
    // Every drive letter, also one without a medium: choosing it must be able to say so.
    for (const QFileInfo& drive : QDir::drives())
        roots.append(drive.absoluteFilePath());
#else
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        // A file mounted over another one (as containers do) is no drive.
        if (QFileInfo(volume.rootPath()).isDir())
            roots.append(volume.rootPath());
    }
    // In a chroot or a container the root may be no mount point of its own, and so no
    // volume; it still holds every folder, the current one too.
    if (!roots.contains(QDir::rootPath()))
        roots.append(QDir::rootPath());
    roots.sort(pathCase); // "/" first
#endif
    return roots;
}

QString driveText(const QString& root)
{
    // The label drops the closing separator, "C:\" to "C:", but a lone "/" stays.
    QString text = QDir::toNativeSeparators(root);
    if (text.size() > 1 && text.endsWith(QDir::separator()))
        text.chop(1);
    const QStorageInfo volume(root);
    if (volume.isReady() && !volume.name().isEmpty())
        text += QStringLiteral(" [%1]").arg(volume.name());
    return text;
}

bool holds(const QString& root, const QString& path)
{
    if (!path.startsWith(root, pathCase))
        return false;
    // The match must end at a separator: "/home" holds "/home/a" but not "/homework".
    return path.size() == root.size() || root.endsWith(u'/') || path.at(root.size()) == u'/';
}

} // namespace

DriveList::DriveList(QWidget* parent) : QComboBox(parent)
{
    connect(this, &QComboBox::currentIndexChanged, this, &DriveList::Change);
    setDrives(systemDrives());
    setDrive(QDir::currentPath());
}

QString DriveList::Drive() const
{
    return QDir::toNativeSeparators(currentData().toString());
}

void DriveList::setDrive(const QString& path)
{
    const QString wanted = QDir::cleanPath(QDir::fromNativeSeparators(path));
    int best = -1;
    for (int i = 0; i < count(); ++i) {
        const QString root = itemData(i).toString();
        // Mounts nest, so the longest root wins: for "/home/a", "/home" beats "/".
        if (holds(root, wanted) && (best < 0 || root.size() > itemData(best).toString().size()))
            best = i;
    }
    if (best >= 0) {
        const QSignalBlocker quiet(this);
        setCurrentIndex(best);
    }
}

void DriveList::setDrives(const QStringList& rootPaths)
{
    // Read before clear() drops the entry. If that root is gone, setDrive() below falls back to
    // the longest listed root holding it, as "/" for "/mnt/usb".
    const QString chosen = currentData().toString();
    {
        const QSignalBlocker quiet(this);
        clear();
        for (const QString& rootPath : rootPaths) {
            const QString root = QDir::cleanPath(QDir::fromNativeSeparators(rootPath));
            addItem(driveText(root), root);
        }
    }
    setDrive(chosen);
}

void DriveList::showPopup()
{
    setDrives(systemDrives());
    QComboBox::showPopup();
}
