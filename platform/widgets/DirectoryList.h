#pragma once

#include <QTreeWidget>

// The directory list: the current directory, the directories above it and, one
// level further in, the directories inside it (hidden ones left out). An entry is
// opened by a double-click or Enter. It starts on the current directory.
class DirectoryList : public QTreeWidget
{
    Q_OBJECT

public:
    explicit DirectoryList(QWidget* parent = nullptr);

    // The current directory, absolute, with native separators.
    QString Path() const;
    // False, and nothing changes, when the directory cannot be listed: missing, no
    // access, or on a drive without a medium.
    bool setPath(const QString& path);

signals:
    // The current directory changed, by the user or by setPath.
    void Change();
    // The user opened a directory that cannot be listed.
    void OpenFailed(const QString& path);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void open(QTreeWidgetItem* item);

    QString m_path; // separators as Qt writes them
};
