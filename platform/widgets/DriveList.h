#pragma once

#include <QComboBox>
#include <QStringList>

// The drive list: a drop-down of the system's drives (every drive letter on Windows,
// the mounted volumes' root directories elsewhere, "/" first). It starts on the
// drive of the current directory.
class DriveList : public QComboBox
{
    Q_OBJECT

public:
    explicit DriveList(QWidget* parent = nullptr);

    // The chosen drive's root directory with native separators ("C:\", "/"), so that
    // the directory list can be set to it as it is. The label shows only in the list.
    QString Drive() const;
    // Shows the drive that holds path, without a Change: the list follows the
    // directory list, and goes back to it when a chosen drive is not ready.
    void setDrive(const QString& path);
    // Lists these root directories, keeping the chosen one where it is still listed.
    void setDrives(const QStringList& rootPaths);

    // Reads the drives anew first: a medium may have come or gone since.
    void showPopup() override;

signals:
    // The user chose another drive.
    void Change();
};
