#include "app/ProgramIcon.h"

#include <QImage>
#include <QTest>

class TestProgramIcon : public QObject
{
    Q_OBJECT

private slots:
    void bothInstalledSizes();
};

// The sizes the desktop entry's icon is installed in; each must come from the resources,
// not be scaled from the other.
void TestProgramIcon::bothInstalledSizes()
{
    const QIcon icon = ProgramIcon::icon();
    QCOMPARE(icon.availableSizes(), (QList<QSize>{QSize(48, 48), QSize(256, 256)}));
    for (const QSize size : icon.availableSizes()) {
        const QImage image = icon.pixmap(size).toImage();
        QCOMPARE(image.size(), size);
        QVERIFY(image.hasAlphaChannel());
        QCOMPARE(image, QImage(QStringLiteral(":/avelin-%1.png").arg(size.width())).convertToFormat(image.format()));
    }
}

QTEST_MAIN(TestProgramIcon)
#include "tst_programicon.moc"
