/*
 * Checks how the options for state shared through Redis are read from a command line: the address,
 * the number of instances, and the files with the shared secret and Redis's password. Each test
 * has the options add themselves to a fresh QCommandLineParser, parses a made-up command line and
 * passes the parser to read(), which gives either the values or a German reason for refusing them.
 * The files are made in temporary folders with the exact kind and mode a case needs. Two of the
 * tests also search a reason for the password, which must not turn up there.
 */
#include "service/state/redis/SharedStateOptions.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

class TestSharedStateOptions : public QObject
{
    Q_OBJECT

private slots:
    void optionsAreRead_data();
    void optionsAreRead();
    void secretFilesAreRead_data();
    void secretFilesAreRead();
    void secretIsReadOnlyFromAFile_data();
    void secretIsReadOnlyFromAFile();
    void passwordIsGivenOnce();
    void modeHintPastesIntoAShell();
};

void TestSharedStateOptions::optionsAreRead_data()
{
    QTest::addColumn<QStringList>("arguments");
    // An accepted row expects the address, a comma and the number of instances. Port 6379,
    // database 0 and one instance fill in for what the arguments leave out, so a bare host reads
    // as host:6379/0, 1.
    QTest::addColumn<QString>("values"); // or the start of the error text

    QTest::newRow("nothing shared") << QStringList() << "nothing, 1";
    QTest::newRow("TCP") << QStringList{u"--shared-state"_s, u"redis://127.0.0.1:6380"_s} << "127.0.0.1:6380/0, 1";
    QTest::newRow("TCP, usual port") << QStringList{u"--shared-state"_s, u"redis://10.0.0.7"_s} << "10.0.0.7:6379/0, 1";
    QTest::newRow("TCP, database") << QStringList{u"--shared-state"_s, u"redis://127.0.0.1:6379/3"_s}
                                   << "127.0.0.1:6379/3, 1";
    QTest::newRow("IPv6") << QStringList{u"--shared-state"_s, u"redis://[::1]:6379/1"_s} << "[::1]:6379/1, 1";
    QTest::newRow("Unix socket") << QStringList{u"--shared-state"_s, u"unix:/run/redis/redis-server.sock"_s}
                                 << "unix:/run/redis/redis-server.sock, 1";
    // The password is never shown, nor told in an error.
    QTest::newRow("password") << QStringList{u"--shared-state"_s, u"redis://:geheim@127.0.0.1:6379"_s}
                              << "127.0.0.1:6379/0, 1";
    // The password holds an encoded @ and a plain slash. The host begins after the plain @, and
    // the database is the 2 behind the port, not the 1 behind the first slash.
    QTest::newRow("user and password, encoded")
        << QStringList{u"--shared-state"_s, u"redis://avelin:ge%40heim/1@10.0.0.7:6380/2"_s} << "10.0.0.7:6380/2, 1";
    QTest::newRow("three instances") << QStringList{u"--shared-state"_s, u"redis://127.0.0.1:6379/0"_s,
                                                    u"--instances"_s, u"3"_s}
                                     << "127.0.0.1:6379/0, 3";

    const QString badAddress = u"--shared-state erwartet redis://"_s;
    QTest::newRow("localhost") << QStringList{u"--shared-state"_s, u"redis://localhost:6380/2"_s}
                               << "127.0.0.1:6380/2, 1";
    // hiredis would ask the name server again on every reconnect.
    QTest::newRow("host name") << QStringList{u"--shared-state"_s, u"redis://redis.example:6379"_s} << badAddress;
    QTest::newRow("other scheme") << QStringList{u"--shared-state"_s, u"http://127.0.0.1:6379"_s} << badAddress;
    QTest::newRow("database not a number") << QStringList{u"--shared-state"_s, u"redis://127.0.0.1:6379/eins"_s}
                                           << badAddress;
    QTest::newRow("database negative") << QStringList{u"--shared-state"_s, u"redis://127.0.0.1:6379/-1"_s}
                                       << badAddress;
    QTest::newRow("empty database") << QStringList{u"--shared-state"_s, u"redis://127.0.0.1:6379/"_s} << badAddress;
    QTest::newRow("user info") << QStringList{u"--shared-state"_s, u"redis://geheim@127.0.0.1:6379"_s} << badAddress;
    QTest::newRow("user, empty password") << QStringList{u"--shared-state"_s, u"redis://geheim:@127.0.0.1"_s}
                                          << badAddress;
    QTest::newRow("password, host name") << QStringList{u"--shared-state"_s, u"redis://:geheim@redis.example"_s}
                                         << badAddress;
    QTest::newRow("port too big") << QStringList{u"--shared-state"_s, u"redis://127.0.0.1:70000"_s} << badAddress;
    // 0 fits into 16 bits, but no client can connect to it, so it is refused like 70000, which
    // lies past the last port, 65535.
    QTest::newRow("port 0") << QStringList{u"--shared-state"_s, u"redis://127.0.0.1:0"_s} << badAddress;
    QTest::newRow("short IPv4") << QStringList{u"--shared-state"_s, u"redis://127.1:6379"_s} << badAddress;
    QTest::newRow("socket without path") << QStringList{u"--shared-state"_s, u"unix:"_s} << badAddress;
    QTest::newRow("no instances") << QStringList{u"--shared-state"_s, u"unix:/tmp/r.sock"_s, u"--instances"_s, u"0"_s}
                                  << "--instances erwartet";
    QTest::newRow("instances in words") << QStringList{u"--shared-state"_s, u"unix:/tmp/r.sock"_s, u"--instances"_s,
                                                       u"drei"_s}
                                        << "--instances erwartet";
    QTest::newRow("instances, nothing shared") << QStringList{u"--instances"_s, u"3"_s} << "--instances gilt nur";
    QTest::newRow("secret, nothing shared") << QStringList{u"--shared-secret"_s, u"/etc/hostname"_s}
                                            << "--shared-secret gilt nur";
}

void TestSharedStateOptions::optionsAreRead()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, values);
    QCommandLineParser parser;
    const SharedStateOptions options;
    options.addTo(parser);
    // parse() reports a bad command line by returning false, where process() would end the test
    // program. The first entry stands for the program's name and is not read as an argument.
    QVERIFY(parser.parse(QStringList{u"avelin-server"_s} + arguments));
    const Result<SharedStateOptions::Values> read = options.read(parser);
    // One text serves both outcomes: the values joined, or the reason cut to the expected length.
    // The smaller length is taken because first() must not be asked for more characters than there
    // are. A wrong outcome shows up as a text that does not match.
    const QString summary = read ? (read->redis.isNull() ? u"nothing"_s : read->redis.text()) + u", "_s
            + QString::number(read->instances)
                                 : read.reason().first(std::min(read.reason().size(), values.size()));
    QCOMPARE(summary, values);
    // The refused rows with a password or user name spell it geheim, so a reason that quotes the
    // address would show here.
    if (!read)
        QVERIFY2(!read.reason().contains(u"geheim"_s), qPrintable(read.reason()));
}

// The files that hold the secret and Redis's password, as they are found.
void TestSharedStateOptions::secretFilesAreRead_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QByteArray>("content"); // null: no such file
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("read"); // what is read, or the start of the error text

    const QString secret = u"--shared-secret"_s;
    const QString password = u"--shared-state-password"_s;
    const QByteArray key = "0123456789abcdef0123456789abcdef";
    // The line break at the end is not part of the key: 33 bytes in the file, 32 in the secret.
    QTest::newRow("secret") << secret << key + '\n' << 0600 << QString::fromLatin1(key);
    QTest::newRow("secret, owner may only read") << secret << key << 0400 << QString::fromLatin1(key);
    // Rights for the group or others are refused, be it reading here or writing alone further down
    // (0620). The expected text stops at the opening quotation mark because the file's path,
    // different on each run, comes next.
    QTest::newRow("secret, group may read") << secret << key << 0640 << u"--shared-secret: „"_s;
    QTest::newRow("secret, anyone may read") << secret << key << 0644 << u"--shared-secret: „"_s;
    QTest::newRow("secret, no file") << secret << QByteArray() << 0600 << u"--shared-secret: die Datei"_s;
    QTest::newRow("secret, too short") << secret << QByteArray("kurz\n") << 0600
                                       << u"--shared-secret: der Schlüssel"_s;
    QTest::newRow("password") << password << QByteArray("geheim\n") << 0600 << u"geheim"_s;
    QTest::newRow("password, group may write") << password << QByteArray("geheim") << 0620
                                               << u"--shared-state-password: „"_s;
    // Without its line break nothing is left, and an empty password is refused rather than used.
    QTest::newRow("password, empty") << password << QByteArray("\n") << 0600 << u"--shared-state-password: „"_s;
}

void TestSharedStateOptions::secretFilesAreRead()
{
    QFETCH(QString, option);
    QFETCH(QByteArray, content);
    QFETCH(int, mode);
    QFETCH(QString, read);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"datei"_s);
    if (!content.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        // The mode is set last: chmod() is not narrowed by the umask as creating a file is, and an
        // ordinary user could not open a file of mode 0400 for writing.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
    }
    QCommandLineParser parser;
    const SharedStateOptions options;
    options.addTo(parser);
    QVERIFY(parser.parse({u"avelin-server"_s, u"--shared-state"_s, u"redis://127.0.0.1:6379"_s, option, path}));
    const Result<SharedStateOptions::Values> values = options.read(parser);
    // A row that should succeed but is refused fails at the comparison below, with the reason's
    // first characters in the message.
    if (!values) {
        QCOMPARE(values.reason().first(std::min(values.reason().size(), read.size())), read);
        QVERIFY2(!values.reason().contains(u"geheim"_s), qPrintable(values.reason()));
        return;
    }
    QCOMPARE(QString::fromUtf8(option == u"--shared-secret"_s ? values->secret : values->redis.password), read);
}

// A named pipe would hold the service before it listens until someone writes to it,
// and say nothing: it is refused as any other file that cannot be read is.
void TestSharedStateOptions::secretIsReadOnlyFromAFile_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("pipe"); // or a folder

    QTest::newRow("secret, a named pipe") << u"--shared-secret"_s << true;
    QTest::newRow("secret, a folder") << u"--shared-secret"_s << false;
    QTest::newRow("password, a named pipe") << u"--shared-state-password"_s << true;
}

void TestSharedStateOptions::secretIsReadOnlyFromAFile()
{
    QFETCH(QString, option);
    QFETCH(bool, pipe);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"geheim"_s);
    const QByteArray native = QFile::encodeName(path);
    // Both modes give group and others nothing, so it is the kind of file that is refused and not
    // its mode. Opening the pipe for reading would block this test too, since nobody writes to it.
    QVERIFY(pipe ? ::mkfifo(native.constData(), 0600) == 0 : ::mkdir(native.constData(), 0700) == 0);
    QCommandLineParser parser;
    const SharedStateOptions options;
    options.addTo(parser);
    QVERIFY(parser.parse({u"avelin-server"_s, u"--shared-state"_s, u"redis://127.0.0.1:6379"_s, option, path}));
    const Result<SharedStateOptions::Values> values = options.read(parser);
    QVERIFY(!values);
    // The path ends in geheim and the reason names it, so this test cannot search for that word as
    // the others do.
    QCOMPARE(values.reason(), u"%1: „%2“ lässt sich nicht lesen: keine gewöhnliche Datei."_s.arg(option, path));
}

void TestSharedStateOptions::passwordIsGivenOnce()
{
    QTemporaryDir dir;
    QFile file(dir.filePath(u"passwort"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("geheim");
    file.close();
    // The file is open to its owner alone and holds the same password as the address. What is
    // refused is giving it twice, even when both agree.
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    QCommandLineParser parser;
    const SharedStateOptions options;
    options.addTo(parser);
    QVERIFY(parser.parse({u"avelin-server"_s, u"--shared-state"_s, u"redis://:geheim@127.0.0.1:6379"_s,
                          u"--shared-state-password"_s, file.fileName()}));
    const Result<SharedStateOptions::Values> values = options.read(parser);
    QVERIFY(!values);
    QVERIFY2(values.reason().startsWith(u"Das Passwort für Redis steht schon"_s), qPrintable(values.reason()));
}

// The command the refusal ends with, pasted into a shell as it stands, mends the mode,
// whatever the file's name holds.
void TestSharedStateOptions::modeHintPastesIntoAShell()
{
    QTemporaryDir dir;
    // Spaces, single quotes, a variable and backticks: a shell would split at them, pair them up
    // or expand them if the name went into the command without proper quoting.
    const QString path = dir.filePath(u"Idas Schlüssel 'neu' $HOME `x`"_s);
    QFile file(path);
    // The key has the length that is accepted elsewhere, which leaves mode 0644 as the reason for
    // refusing.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("0123456789abcdef0123456789abcdef") == 32);
    file.close();
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
    QCommandLineParser parser;
    const SharedStateOptions options;
    options.addTo(parser);
    QVERIFY(parser.parse({u"avelin-server"_s, u"--shared-state"_s, u"redis://127.0.0.1:6379"_s,
                          u"--shared-secret"_s, path}));
    const Result<SharedStateOptions::Values> values = options.read(parser);
    QVERIFY(!values);
    const qsizetype command = values.reason().indexOf(u"chmod 600 "_s);
    QVERIFY2(command > 0, qPrintable(values.reason()));
    // Everything from chmod to the end of the reason is run, so a full stop or another word after
    // the command would break it. execute() waits for the shell and gives its exit code.
    QCOMPARE(QProcess::execute(u"sh"_s, {u"-c"_s, values.reason().sliced(command)}), 0);
    struct stat status {};
    QVERIFY(::stat(QFile::encodeName(path).constData(), &status) == 0);
    // The exit code alone does not tell which file was changed, so this one's mode is read back.
    // The mask drops the bits for the file type.
    QCOMPARE(status.st_mode & 0777, mode_t(0600));
}

QTEST_APPLESS_MAIN(TestSharedStateOptions)
#include "tst_sharedstateoptions.moc"
