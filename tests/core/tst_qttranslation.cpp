/*
 * Checks that Qt's own captions, in message boxes and in a line edit's context menu, come out
 * German although the process runs in the C locale. main sets the environment before it builds the
 * application, and initTestCase installs the translation that the later slots rely on. A modal box
 * blocks its caller, so a timer armed beforehand answers it.
 */
#include "core/QtTranslation.h"
#include "platform/widgets/WidgetMessageDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Once the next message box is open: keeps its buttons' captions and answers No,
// or OK where there is no No.
void answerNextBox(QStringList& captions)
{
    // A zero timer fires once an event loop runs, here that of the open box, so this must be
    // called before the box is opened. The list is held by reference and has to live until then.
    QTimer::singleShot(0, [&captions] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        for (const QAbstractButton* button : box->buttons())
            captions.append(button->text());
        // The order of the buttons depends on the platform's style, so the captions are compared
        // sorted.
        captions.sort();
        QAbstractButton* no = box->button(QMessageBox::No);
        (no ? no : box->button(QMessageBox::Ok))->click();
    });
}

} // namespace

class TestQtTranslation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void messageBoxesSayJaAndNein();
    void contextMenuIsGerman();
};

void TestQtTranslation::initTestCase()
{
    QCOMPARE(QLocale::system().language(), QLocale::C);
    const Result<void> installed = QtTranslation::installGerman(*qApp);
    QVERIFY2(installed, qPrintable(installed.reason()));
}

void TestQtTranslation::messageBoxesSayJaAndNein()
{
    WidgetMessageDialog dialog;
    QStringList question;
    answerNextBox(question);
    QVERIFY(!dialog.ask(u"Avelin beenden"_s, u"Möchten Sie das Programm wirklich beenden?"_s));
    QCOMPARE(question, (QStringList{u"&Ja"_s, u"&Nein"_s}));

    QStringList notice;
    answerNextBox(notice);
    dialog.inform(u"Hilfe"_s, u"Die Hilfe konnte nicht geöffnet werden."_s);
    QCOMPARE(notice, QStringList{u"OK"_s});
}

void TestQtTranslation::contextMenuIsGerman()
{
    QLineEdit text5(u"avelin.log"_s);
    const std::unique_ptr<QMenu> menu(text5.createStandardContextMenu());
    QStringList captions;
    // A shortcut may follow the caption after a tab: "&Kopieren\tCtrl+C" is kept as "&Kopieren".
    for (const QAction* action : menu->actions())
        captions.append(action->text().section(u'\t', 0, 0));
    QVERIFY2(captions.contains(u"&Kopieren"_s), qPrintable(captions.join(u", "_s)));
    QVERIFY2(captions.contains(u"Alles auswählen"_s), qPrintable(captions.join(u", "_s)));
}

int main(int argc, char* argv[])
{
    // A user whose locale says nothing of German.
    qputenv("LC_ALL", "C");
    qputenv("LANG", "C");
    QApplication app(argc, argv);
    TestQtTranslation test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_qttranslation.moc"
