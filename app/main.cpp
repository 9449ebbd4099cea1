#include "app/Form1.h"
#include "app/ProgramFiles.h"
#include "platform/CheckAddress.h"
#include "service/CheckServer.h"
#include "service/ServiceOptions.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTextStream>
#include <QTranslator>

namespace {

// Qt's own texts (the "Ja" and "Nein" of the message boxes) in the user's language.
void loadQtTranslations(QApplication& app)
{
    auto* translator = new QTranslator(&app);
    if (translator->load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
}

int refuse(const QString& message)
{
    // Also for whoever started it from a terminal or a script.
    QTextStream(stderr) << "avelin: " << message << '\n';
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Avelin"), message, QMessageBox::Ok);
    box.exec();
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("avelin"));
    QApplication::setApplicationVersion(QStringLiteral(AVELIN_VERSION));
    // Lets Wayland desktops match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("de.tarvel.Avelin"));
    loadQtTranslations(app);
#ifndef Q_OS_WIN
    // The window's fixed layout is made for the narrow 8-point dialog font of Windows,
    // and the wider desktop fonts elsewhere would cut its captions off. Liberation Sans
    // at 7.5 points takes the same room: the longest caption, the log-file check box's,
    // just fits.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(7.5);
    QApplication::setFont(font);
#endif

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Avelin: prüft, welche Domainnamen noch frei sind."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption serverOption(
        QStringLiteral("server"),
        QStringLiteral("Adresse eines Prüfdienstes (Host oder Host:Port) statt des eingebauten; "
                       "sonst AVELIN_SERVER."),
        QStringLiteral("ADRESSE"));
    parser.addOption(serverOption);
    const ServiceOptions serviceOptions;
    serviceOptions.addTo(parser);
    parser.process(app);

    QString errorText;
    const std::optional<ServiceConfig> config = serviceOptions.read(parser, &errorText);
    if (!config)
        return refuse(errorText);

    QString server = parser.value(serverOption);
    if (server.isEmpty())
        server = qEnvironmentVariable("AVELIN_SERVER");
    // Without a server of its own choosing the user gets ours, inside the program.
    std::unique_ptr<CheckServer> builtIn;
    if (server.isEmpty()) {
        builtIn = std::make_unique<CheckServer>(*config);
        if (!builtIn->listen(QHostAddress::LocalHost, 0))
            return refuse(QStringLiteral("Der eingebaute Prüfdienst lässt sich nicht starten: %1")
                              .arg(builtIn->errorString()));
        server = QStringLiteral("127.0.0.1:%1").arg(builtIn->serverPort());
    } else if (!config->registryFile.isEmpty() || !config->rdapOverrides.isEmpty()
               || !config->whoisOverrides.isEmpty()) {
        // Silently checking against live registries instead would give other answers.
        return refuse(QStringLiteral("--registry, --rdap und --whois gelten nur für den eingebauten "
                                     "Prüfdienst, nicht für den Prüfdienst \u201E%1\u201C.").arg(server));
    }
    const std::optional<CheckAddress> service = CheckAddress::fromServerAddress(server);
    if (!service)
        return refuse(QStringLiteral("Die Adresse des Prüfdienstes \u201E%1\u201C ist ungültig. "
                                     "Erwartet wird ein Host oder Host:Port.").arg(server));

    // The page has one name on every system, unlike the help, so it tells where both are.
    Form1 window({*service, ProgramFiles::folder(QApplication::applicationDirPath(),
                                                 QStringLiteral("Tarvel.htm"))});
    QObject::connect(&window, &Form1::programEnded, &app, [] { QCoreApplication::exit(0); });
    window.show();
    return app.exec();
}
