/*
 * Drives the drive, directory and file lists as a user would, with real mouse and key events,
 * against a temporary folder on disk, and checks what they show and signal. Some tests use one
 * list alone. The others use Rig, where ImportLists links the three lists: a change in one moves
 * the others, a chosen file reaches text7, and failures go to a scripted dialog whose messages can
 * be read afterwards. Paths are handled with '/' inside the tests and turned into the platform's
 * form for comparison with Path(), Drive() and text7. File rows may arrive late, so they are
 * compared with QTRY_COMPARE, which keeps retrying while events are processed.
 */
#include "platform/widgets/DirectoryList.h"
#include "platform/widgets/DriveList.h"
#include "platform/widgets/FileList.h"
#include "platform/widgets/ImportLists.h"
#include "tests/mock/ScriptedMessageDialog.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Reads the rows below rootIndex() in model order without sorting them, so comparing the result
// with a list checks the order as well as the names.
QStringList shownFiles(const FileList& list)
{
    QStringList names;
    const QAbstractItemModel* model = list.model();
    for (int row = 0; row < model->rowCount(list.rootIndex()); ++row)
        names.append(model->index(row, 0, list.rootIndex()).data().toString());
    return names;
}

// Gives an invalid index when no row has that name. The rows must have arrived before the result
// is used for a click, which is why callers first wait on shownFiles().
QModelIndex fileIndex(const FileList& list, const QString& name)
{
    const QAbstractItemModel* model = list.model();
    for (int row = 0; row < model->rowCount(list.rootIndex()); ++row) {
        const QModelIndex index = model->index(row, 0, list.rootIndex());
        if (index.data().toString() == name)
            return index;
    }
    return {};
}

// Searches the whole tree by the full path kept under Qt::UserRole, because the visible text is
// only one folder name and can repeat on several levels. That path uses '/', so pass it without
// native(). The const_cast is needed because the iterator takes a non-const tree; nothing is
// changed through it.
QTreeWidgetItem* directoryItem(const DirectoryList& list, const QString& path)
{
    for (QTreeWidgetItemIterator it(const_cast<DirectoryList*>(&list)); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).toString() == path)
            return *it;
    }
    return nullptr;
}

QStringList texts(const QTreeWidgetItem* item)
{
    QStringList children;
    for (int i = 0; i < item->childCount(); ++i)
        children.append(item->child(i)->text(0));
    return children;
}

// The rectangle must be in viewport coordinates, as visualRect() and visualItemRect() return it,
// because the events go to the viewport and not to the view.
void doubleClick(QAbstractItemView& view, const QRect& rect)
{
    // The press that starts a double-click, then the double-click itself.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, rect.center());
}

// The visible files of the folder below, by name; the list sorts them once it has them all.
const QStringList topFiles{u"A.txt"_s, u"b.txt"_s, u"c.list"_s};

// A folder with visible and hidden files and folders.
struct Tree
{
    // Has to stay ahead of path, which is initialised from it. The folder and its content are
    // deleted when the Tree goes away.
    QTemporaryDir dir;
    // The canonical form resolves symbolic links, so that a temporary directory reached through a
    // link still compares equal to a path the lists have resolved.
    QString path = QDir(dir.path()).canonicalPath();

    Tree()
    {
        // b.txt is created before A.txt, so creation order differs from the order expected in
        // topFiles. For "sub/inner.txt" the mkpath call creates sub first; for the other names the
        // parent is the tree itself and the call changes nothing.
        for (const QString& name : {u"b.txt"_s, u"A.txt"_s, u"c.list"_s, u".versteckt.txt"_s, u"sub/inner.txt"_s}) {
            QDir(path).mkpath(QFileInfo(path + u'/' + name).path());
            QFile file(path + u'/' + name);
            file.open(QIODevice::WriteOnly);
        }
        QDir(path).mkdir(u"zeta"_s);
        QDir(path).mkdir(u".versteckt"_s);
    }
    // Joins with '/', the form directoryItem() looks for. Wrap the result in native() when
    // comparing it with what a list reports.
    QString operator/(const QString& name) const { return path + u'/' + name; }
};

// The three lists, linked, in a shown window, with the path field they fill.
struct Rig
{
    // Declared first so that it is destroyed last: the folder outlives the window and the lists
    // that show it.
    Tree tree;
    QWidget window;
    DriveList* drive1 = new DriveList;
    DirectoryList* dir1 = new DirectoryList;
    FileList* file1 = new FileList;
    QLineEdit* text7 = new QLineEdit;
    ScriptedMessageDialog dialog;
    // Takes the lists by reference, so it comes after them here. It is also destroyed before
    // window, which deletes the lists as its children.
    ImportLists lists{*drive1, *dir1, *file1, dialog};
    // Records the signals in order, for instance "chosen /x/A.txt" and then "import". text7 alone
    // would show only the last path and not how often or when it was sent.
    QStringList events;

    Rig()
    {
        auto* layout = new QVBoxLayout(&window);
        // Adding a control to the layout makes window its parent, and window then owns it. Until
        // this loop has run, nothing owns the four controls.
        for (QWidget* control : std::initializer_list<QWidget*>{drive1, dir1, file1, text7})
            layout->addWidget(control);
        window.resize(400, 700);
        window.show();
        QObject::connect(&lists, &ImportLists::fileChosen, text7, &QLineEdit::setText);
        QObject::connect(&lists, &ImportLists::fileChosen, &lists,
                         [this](const QString& path) { events.append(u"chosen "_s + path); });
        QObject::connect(&lists, &ImportLists::importRequested, &lists,
                         [this] { events.append(u"import"_s); });
    }
};

} // namespace

class TestImportLists : public QObject
{
    Q_OBJECT

private slots:
    void startOnCurrentDirectory();
    void fileListShowsVisibleFilesByName();
    void fileListFollowsTheDirectory();
    void fileListAfterGoingDownAndUp();
    void directoryListShowsAboveAndInside();
    void directoryListRefuses_data();
    void directoryListRefuses();
    void directoryOpensByEnterAndDoubleClick();
    void directoryThatVanished();
    void directoryChangeListsItsFiles();
    void fileSelectionSetsText7_data();
    void fileSelectionSetsText7();
    void text7KeptWhenDirectoryChanges();
    void doubleClickChoosesThenImports();
    void driveShowsItsRoot();
    void driveNotReadyGoesBack();
};

void TestImportLists::startOnCurrentDirectory()
{
    // No path is set on any of the lists, so the values below come from their constructors alone.
    const DriveList drive1;
    const DirectoryList dir1;
    const FileList file1;
    const QString current = QDir::currentPath();
    QCOMPARE(dir1.Path(), native(current));
    QCOMPARE(file1.Path(), native(current));
    // Where the root is no volume of its own (a chroot), Qt finds none for the folder.
    const QString volume = QStorageInfo(current).rootPath();
    QCOMPARE(drive1.Drive(), native(volume.isEmpty() ? QDir::rootPath() : volume));
}

void TestImportLists::fileListShowsVisibleFilesByName()
{
    const Tree tree;
    FileList file1;
    file1.setPath(native(tree.path));
    QCOMPARE(file1.Path(), native(tree.path));
    // Path() above answers at once, while the rows may still be loading, hence the retrying
    // comparison.
    QTRY_COMPARE(shownFiles(file1), topFiles);
    QCOMPARE(file1.FileName(), QString());
}

void TestImportLists::fileListFollowsTheDirectory()
{
    const Tree tree;
    FileList file1;
    file1.setPath(tree.path);
    QTRY_COMPARE(shownFiles(file1), topFiles);
    // The temporary QFile is closed at the end of the statement and leaves an empty file behind.
    // setPath() is not called again, so the list has to notice both the new and the removed file
    // by itself.
    QFile(tree / u"neu.txt"_s).open(QIODevice::WriteOnly);
    QFile::remove(tree / u"b.txt"_s);
    QTRY_COMPARE(shownFiles(file1), (QStringList{u"A.txt"_s, u"c.list"_s, u"neu.txt"_s}));
}

void TestImportLists::fileListAfterGoingDownAndUp()
{
    Rig rig;
    QVERIFY(rig.dir1->setPath(rig.tree.path));
    QTRY_COMPARE(shownFiles(*rig.file1), topFiles);
    QVERIFY(rig.dir1->setPath(rig.tree / u"sub"_s));
    QTRY_COMPARE(shownFiles(*rig.file1), QStringList{u"inner.txt"_s});

    // Back up, by the user's double-click as by the program; the folder just left is no file.
    doubleClick(*rig.dir1, rig.dir1->visualItemRect(directoryItem(*rig.dir1, rig.tree.path)));
    QCOMPARE(rig.file1->Path(), native(rig.tree.path));
    // Checked before waiting for the files, so the folder must not appear as a row even while the
    // list is still filling.
    QVERIFY(!fileIndex(*rig.file1, u"sub"_s).isValid());
    QTRY_COMPARE(shownFiles(*rig.file1), topFiles);
}

void TestImportLists::directoryListShowsAboveAndInside()
{
    const Tree tree;
    DirectoryList dir1;
    QSignalSpy changes(&dir1, &DirectoryList::Change);
    QVERIFY(dir1.setPath(native(tree.path)));
    QCOMPARE(changes.size(), 1);
    QCOMPARE(dir1.Path(), native(tree.path));

    const QTreeWidgetItem* current = directoryItem(dir1, tree.path);
    QVERIFY(current);
    QCOMPARE(dir1.currentItem(), current);
    // The hidden folder .versteckt and the files of the tree must not turn up here; only the two
    // visible folders may.
    QCOMPARE(texts(current), (QStringList{u"sub"_s, u"zeta"_s}));
    // Above it, one entry per level up to the root.
    QStringList above;
    for (const QTreeWidgetItem* item = current->parent(); item; item = item->parent())
        above.prepend(item->text(0));
    QStringList expected;
    // cdUp() returns false at the root, which ends the loop. From /tmp/x it visits /tmp and then
    // /, and prepending gives "/", "tmp". The root needs its path because its dirName() is empty.
    for (QDir up(tree.path); up.cdUp();)
        expected.prepend(up.isRoot() ? native(up.path()) : up.dirName());
    QCOMPARE(above, expected);
    QCOMPARE(dir1.topLevelItemCount(), 1);

    QVERIFY(dir1.setPath(tree.path));
    QCOMPARE(changes.size(), 1); // the same directory again is no change
}

// The folder's path exists only once a Tree has been built in the test itself, so the rows carry a
// placeholder that is replaced there.
void TestImportLists::directoryListRefuses_data()
{
    QTest::addColumn<QString>("path"); // "<tree>" stands for the folder

    QTest::newRow("missing") << u"<tree>/fehlt"_s;
    QTest::newRow("a file") << u"<tree>/A.txt"_s;
    QTest::newRow("empty") << u""_s;
}

void TestImportLists::directoryListRefuses()
{
    QFETCH(QString, path);

    const Tree tree;
    DirectoryList dir1;
    QVERIFY(dir1.setPath(tree.path));
    // Attached after the first setPath(), so the expected 0 covers the refused call only. A
    // refusal must also leave the old path and its entries standing.
    QSignalSpy changes(&dir1, &DirectoryList::Change);
    QVERIFY(!dir1.setPath(path.replace(u"<tree>"_s, tree.path)));
    QCOMPARE(dir1.Path(), native(tree.path));
    QVERIFY(directoryItem(dir1, tree / u"sub"_s));
    QCOMPARE(changes.size(), 0);
}

void TestImportLists::directoryOpensByEnterAndDoubleClick()
{
    const Tree tree;
    DirectoryList dir1;
    dir1.resize(300, 400);
    dir1.show();
    // Key presses and item rectangles are only dependable once the window is on screen and laid
    // out.
    QVERIFY(QTest::qWaitForWindowExposed(&dir1));
    QVERIFY(dir1.setPath(tree.path));
    QSignalSpy changes(&dir1, &DirectoryList::Change);

    dir1.setCurrentItem(directoryItem(dir1, tree / u"sub"_s));
    QCOMPARE(dir1.Path(), native(tree.path)); // moving the highlight opens nothing
    QTest::keyClick(&dir1, Qt::Key_Return);
    QCOMPARE(dir1.Path(), native(tree / u"sub"_s));
    QCOMPARE(changes.size(), 1);

    // With sub open, the tree's folder is the entry above it, so this double-click goes up one
    // level.
    doubleClick(dir1, dir1.visualItemRect(directoryItem(dir1, tree.path)));
    QCOMPARE(dir1.Path(), native(tree.path));
    QCOMPARE(changes.size(), 2);
}

void TestImportLists::directoryThatVanished()
{
    Rig rig;
    QVERIFY(rig.dir1->setPath(rig.tree.path));
    // Removed after the list has read it, so the entry is still there to be clicked although its
    // folder is gone.
    QVERIFY(QDir(rig.tree / u"zeta"_s).removeRecursively());
    doubleClick(*rig.dir1, rig.dir1->visualItemRect(directoryItem(*rig.dir1, rig.tree / u"zeta"_s)));
    QCOMPARE(rig.dir1->Path(), native(rig.tree.path));
    // One message for the whole double-click, although it consists of several mouse events.
    QCOMPARE(rig.dialog.shown.size(), 1);
    QCOMPARE(rig.dialog.shown[0].title, u"Domainliste importieren"_s);
    QCOMPARE(rig.dialog.shown[0].prompt, u"Der Ordner \u201E"_s + native(rig.tree / u"zeta"_s)
                                             + u"\u201C lässt sich nicht öffnen. Vielleicht fehlt die "
                                               "Berechtigung, oder es gibt ihn nicht mehr."_s);
}

void TestImportLists::directoryChangeListsItsFiles()
{
    Rig rig;
    QVERIFY(rig.dir1->setPath(rig.tree / u"sub"_s));
    QCOMPARE(rig.file1->Path(), native(rig.tree / u"sub"_s));
    QTRY_COMPARE(shownFiles(*rig.file1), QStringList{u"inner.txt"_s});
    // Changing the directory lists files but chooses none, so text7 stays empty.
    QVERIFY(rig.text7->text().isEmpty());
    QVERIFY(rig.dialog.shown.isEmpty());
}

void TestImportLists::fileSelectionSetsText7_data()
{
    QTest::addColumn<bool>("byKeyboard");

    QTest::newRow("mouse") << false;
    QTest::newRow("keyboard") << true;
}

void TestImportLists::fileSelectionSetsText7()
{
    QFETCH(bool, byKeyboard);

    Rig rig;
    QVERIFY(rig.dir1->setPath(rig.tree.path));
    QTRY_COMPARE(shownFiles(*rig.file1), topFiles);
    if (byKeyboard) {
        rig.file1->setFocus();
        // End selects the last row, c.list, and Up then moves to b.txt. Each step must reach
        // text7, which is why the value is checked in between. The wait above matters here: with
        // rows missing, End would land elsewhere.
        QTest::keyClick(rig.file1, Qt::Key_End);
        QCOMPARE(rig.text7->text(), native(rig.tree / u"c.list"_s));
        QTest::keyClick(rig.file1, Qt::Key_Up);
    } else {
        QTest::mouseClick(rig.file1->viewport(), Qt::LeftButton, {},
                          rig.file1->visualRect(fileIndex(*rig.file1, u"b.txt"_s)).center());
    }
    QCOMPARE(rig.file1->FileName(), u"b.txt"_s);
    QCOMPARE(rig.text7->text(), native(rig.tree / u"b.txt"_s));
    QVERIFY(!rig.events.contains(u"import"_s));
}

void TestImportLists::text7KeptWhenDirectoryChanges()
{
    Rig rig;
    QVERIFY(rig.dir1->setPath(rig.tree.path));
    QTRY_COMPARE(shownFiles(*rig.file1), topFiles);
    QTest::mouseClick(rig.file1->viewport(), Qt::LeftButton, {},
                      rig.file1->visualRect(fileIndex(*rig.file1, u"A.txt"_s)).center());
    const QString chosen = native(rig.tree / u"A.txt"_s);
    QCOMPARE(rig.text7->text(), chosen);

    QVERIFY(rig.dir1->setPath(rig.tree / u"sub"_s));
    QCOMPARE(rig.file1->Path(), native(rig.tree / u"sub"_s));
    QCOMPARE(rig.file1->FileName(), QString());
    QTRY_COMPARE(shownFiles(*rig.file1), QStringList{u"inner.txt"_s});
    QCOMPARE(rig.text7->text(), chosen);
    // Exactly one event: losing the selection through the directory change must not announce an
    // empty path.
    QCOMPARE(rig.events, QStringList{u"chosen "_s + chosen});
}

void TestImportLists::doubleClickChoosesThenImports()
{
    Rig rig;
    QVERIFY(rig.dir1->setPath(rig.tree / u"sub"_s));
    QTRY_COMPARE(shownFiles(*rig.file1), QStringList{u"inner.txt"_s});
    doubleClick(*rig.file1, rig.file1->visualRect(fileIndex(*rig.file1, u"inner.txt"_s)));
    const QString chosen = native(rig.tree / u"sub/inner.txt"_s);
    QCOMPARE(rig.text7->text(), chosen);
    // The clicks of a double-click may choose the file more than once, so only the import is
    // counted. The last two events fix the order: the path is sent before the import is asked for.
    QCOMPARE(rig.events.count(u"import"_s), 1);
    QCOMPARE(rig.events.last(), u"import"_s);
    QCOMPARE(rig.events.at(rig.events.size() - 2), u"chosen "_s + chosen);
}

void TestImportLists::driveShowsItsRoot()
{
    Rig rig;
    // The folder stands in for a second drive's root directory.
    rig.drive1->setDrives({QDir::rootPath(), rig.tree.path});
    // Selecting the drive is the only action; the directory and file lists must follow from it.
    rig.drive1->setCurrentIndex(1);
    QCOMPARE(rig.drive1->Drive(), native(rig.tree.path));
    QCOMPARE(rig.dir1->Path(), native(rig.tree.path));
    QCOMPARE(rig.file1->Path(), native(rig.tree.path));
    QTRY_COMPARE(shownFiles(*rig.file1), topFiles);

    // Opening a folder stays on the drive; going above its root shows the drive holding that.
    QVERIFY(rig.dir1->setPath(rig.tree / u"sub"_s));
    // Both drives contain sub, since the root directory lies above everything. The deeper one has
    // to win, or the drive list would jump to the root.
    QCOMPARE(rig.drive1->Drive(), native(rig.tree.path));
    QVERIFY(rig.dir1->setPath(QDir::rootPath()));
    QCOMPARE(rig.drive1->Drive(), native(QDir::rootPath()));
    QVERIFY(rig.dialog.shown.isEmpty());
}

void TestImportLists::driveNotReadyGoesBack()
{
    Rig rig;
    const QString gone = rig.tree / u"entfernt"_s; // a stick pulled out after the list was read
    rig.drive1->setDrives({QDir::rootPath(), gone});
    QVERIFY(rig.dir1->setPath(rig.tree / u"sub"_s));
    QTRY_COMPARE(shownFiles(*rig.file1), QStringList{u"inner.txt"_s});
    QString driveWhileOpen;
    // Runs while the message is on show and notes the drive at that moment. It must already be the
    // old one, not only after the message is closed.
    rig.dialog.onShow = [&] { driveWhileOpen = rig.drive1->Drive(); };

    rig.drive1->setCurrentIndex(1);
    QCOMPARE(rig.dialog.shown.size(), 1);
    QCOMPARE(rig.dialog.shown[0].title, u"Domainliste importieren"_s);
    QCOMPARE(rig.dialog.shown[0].prompt, u"Das Laufwerk \u201E"_s + native(gone)
                                             + u"\u201C ist nicht bereit. Bitte legen Sie einen Datenträger "
                                               "ein oder wählen Sie ein anderes Laufwerk."_s);
    QCOMPARE(driveWhileOpen, native(QDir::rootPath()));
    QCOMPARE(rig.drive1->Drive(), native(QDir::rootPath()));
    QCOMPARE(rig.dir1->Path(), native(rig.tree / u"sub"_s));
    QCOMPARE(rig.file1->Path(), native(rig.tree / u"sub"_s));
}

// Creates a QApplication, which the widgets in these tests need.
QTEST_MAIN(TestImportLists)
#include "tst_importlists.moc"
