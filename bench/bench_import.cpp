// The domain-list import: a 100,000-line list read from its file (open, decode,
// fields, close) and appended to the domain list, once to a plain text and once, as
// the window does it, in one insertion into a shown QPlainTextEdit. A 1,000,000-line
// list shows why larger ones are asked about first. Best of several runs; prints
// milliseconds and the process's peak memory after each size.

#include "files/DomainListFile.h"
#include "files/DomainListImport.h"
#include "files/ImportView.h"
#include "files/SystemEncoding.h"
#include "platform/MessageDialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextCursor>

#include <sys/resource.h>

#include <cstdio>
#include <functional>

namespace {

class SilentDialog : public MessageDialog
{
public:
    void inform(const QString&, const QString&) override {}
    bool ask(const QString&, const QString&) override { return true; }
};

// Text1 as the window has it: a multi-line box with wrapping lines.
class EditView : public ImportView
{
public:
    explicit EditView(QString path) : m_path(std::move(path))
    {
        m_text1.resize(289, 121);
        m_text1.setPlainText(QStringLiteral("vorher.de\nvorher2.de"));
        m_text1.show();
        QApplication::processEvents();
    }

    QString Text7() const override { return m_path; }
    void appendToText1(const QString& lines) override
    {
        QTextCursor end(m_text1.document());
        end.movePosition(QTextCursor::End);
        end.insertText(lines); // CR LF makes one line break here
    }
    int lineCount() const { return m_text1.document()->blockCount(); }

private:
    QString m_path;
    QPlainTextEdit m_text1;
};

QString writeList(const QTemporaryDir& dir, int lines)
{
    QString text;
    for (int i = 0; i < lines; ++i) {
        // Mostly one name a line; now and then two, blanks or quotation marks.
        switch (i % 20) {
        case 7: text += QStringLiteral("  name%1.de  \r\n").arg(i); break;
        case 13: text += QStringLiteral("name%1.de,zweit%1.com\r\n").arg(i); break;
        case 17: text += QStringLiteral("\"name%1.*\"\r\n").arg(i); break;
        default: text += QStringLiteral("name%1.de\r\n").arg(i); break;
        }
    }
    const QString path = dir.filePath(QStringLiteral("liste-%1.txt").arg(lines));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(SystemEncoding::encode(text)) < 0)
        return {};
    return path;
}

double bestMilliseconds(int runs, const std::function<void()>& step)
{
    double best = 1e300;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        step();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

void measure(const QTemporaryDir& dir, int lines, int runs)
{
    const QString path = writeList(dir, lines);
    qsizetype fields = 0;
    const double readMs = bestMilliseconds(runs, [&] { fields = DomainListFile::read(path)->fieldCount; });

    const QString lines100 = QStringLiteral("vorher.de\r\n").repeated(100);
    const QString imported = DomainListFile::read(path)->lines;
    const double appendMs = bestMilliseconds(runs, [&] {
        QString text1 = lines100;
        text1 += imported;
    });

    int shownLines = 0;
    SilentDialog dialog;
    const double windowMs = bestMilliseconds(runs, [&] {
        EditView view(path);
        DomainListImport(view, dialog).Command5_Click();
        QApplication::processEvents(); // the box lays out and paints what it shows
        shownLines = view.lineCount();
    });

    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%-9d %8.1f %9lld %8.1f %12.1f %10.1f %10d %8.0f\n", lines, QFileInfo(path).size() / 1e6,
                static_cast<long long>(fields), readMs, appendMs, windowMs, shownLines, usage.ru_maxrss / 1024.0);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    std::printf("%-9s %8s %9s %8s %12s %10s %10s %8s\n", "lines", "file MB", "fields", "read ms",
                "+QString ms", "window ms", "box lines", "peak MB");
    measure(dir, 100'000, 5);
    measure(dir, 1'000'000, 1);
    std::printf("read ms: open, decode, fields, close; +QString ms: append to a text standing for Text1;\n"
                "window ms: the whole import into a shown QPlainTextEdit (target for 100,000: < 1000);\n"
                "peak MB: the process so far\n");
    return 0;
}
