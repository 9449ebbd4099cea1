#pragma once

#include <QListView>

class FilesOnlyFilter;
class QFileSystemModel;

// The file list: every file in its directory, by name; no directories, no hidden or
// system files, no name filter. It fills in the background and follows changes in
// the directory. It starts on the current directory.
class FileList : public QListView
{
    Q_OBJECT

public:
    explicit FileList(QWidget* parent = nullptr);

    // The directory listed, absolute, with native separators.
    QString Path() const;
    // Lists another directory; no file is selected then.
    void setPath(const QString& path);
    // The selected file's name, without directory; empty when none is selected.
    QString FileName() const;

signals:
    // The user selected a file, by mouse or by moving the selection with the keyboard.
    void Click();
    void DblClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QFileSystemModel* m_model;
    FilesOnlyFilter* m_files; // what the list shows
    QString m_path; // separators as Qt writes them
};
