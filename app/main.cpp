#include "app/ChosenService.h"
#include "app/Form1.h"
#include "app/ProgramFiles.h"
#include "app/ProgramIcon.h"
#include "app/ServiceChoice.h"
#include "core/CommandLine.h"
#include "core/ExitCode.h"
#include "core/ProgramNotice.h"
#include "core/QtTranslation.h"
#include "platform/network/CurlBrowser.h"
#include "platform/widgets/DesktopLauncher.h"
#include "platform/widgets/WidgetMessageDialog.h"
#include "run/Clock.h"
#include "service/monitoring/LookupJournal.h"
#include "service/registry/RegistryData.h"
#include "service/registry/RegistryOptions.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>

namespace {

// What the program is called in its help, its version line and its settings.
void nameProgram()
{
    QCoreApplication::setApplicationName(QStringLiteral("avelin"));
    QCoreApplication::setApplicationVersion(QStringLiteral(AVELIN_VERSION));
}

// Qt's own texts, the help's among them, in German like the window's.
void translateQt(QCoreApplication& app)
{
    if (const Result<void> translated = QtTranslation::installGerman(app); !translated)
        ProgramNotice::tell(translated.reason());
}

// The program's options; the help lists them in this order.
struct Options
{
    QCommandLineOption server{
        QStringLiteral("server"),
        QStringLiteral("Adresse eines Prüfdienstes (Host oder Host:Port) statt des eingebauten; "
                       "sonst AVELIN_SERVER. Ohne Port gilt 80, der eines Webservers; avelin-server "
                       "hört ohne --listen auf 8080: dann Host:8080 (anders als bei avelin-check, "
                       "wo ein Host allein 8080 meint)."),
        QStringLiteral("ADRESSE")};
    QCommandLineOption verbose = CommandLine::verboseOption(
        QStringLiteral("Schreibt jede Abfrage des eingebauten Prüfdienstes bei einer Registrierungsstelle "
                       "mit ihrer Dauer auf die Standardfehlerausgabe, nicht nur die fehlgeschlagenen."));
    RegistryOptions service;

    void addTo(QCommandLineParser& parser) const
    {
        parser.setApplicationDescription(QStringLiteral("Avelin: prüft, welche Domainnamen noch frei sind."));
        CommandLine::addStandardOptions(parser);
        parser.addOption(server);
        parser.addOption(verbose);
        service.addTo(parser);
    }
};

// --help and --version only print, so they are answered before the window system starts:
// without a display (over ssh, in a script) they would abort with it. Anything else,
// a wrong option too, is left to the window: the window system takes its own options
// (-platform, -display, ...) off the command line first.
void answerHelpOrVersion(int argc, char* argv[], const Options& options)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    {
        QCommandLineParser parser;
        options.addTo(parser);
        if (CommandLine::parse(parser, arguments, false) || !CommandLine::onlyPrints(parser))
            return;
    }
    QCoreApplication app(argc, argv);
    nameProgram();
    translateQt(app);
    // Made anew: Qt's help options take their German words when they are added.
    QCommandLineParser parser;
    options.addTo(parser);
    CommandLine::parse(parser, arguments, false);
    RegistryData::showInVersion(parser);
    CommandLine::answerHelpOrVersion(parser); // prints, then ends the program
}

int refuse(const QString& message)
{
    // Also for whoever started it from a terminal or a script.
    ProgramNotice::tell(message);
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Avelin"), message, QMessageBox::Ok);
    box.exec();
    return ExitCode::badStart;
}

} // namespace

int main(int argc, char* argv[])
{
    const Options options;
    answerHelpOrVersion(argc, argv, options);

    QApplication app(argc, argv);
    nameProgram();
    // Lets Wayland desktops match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("de.tarvel.Avelin"));
    QApplication::setWindowIcon(ProgramIcon::icon());
    translateQt(app);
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
    options.addTo(parser);
    // Only on stderr: a call is typed, and a box would hold a script up.
    if (const std::optional<QString> wrong = CommandLine::parse(parser, QCoreApplication::arguments(), false))
        return ProgramNotice::refuse(*wrong);

    const Result<RegistryConfig> config = options.service.read(parser);
    if (!config)
        return refuse(config.reason());
    const Result<ServiceChoice> choice = ServiceChoice::choose(
        parser.value(options.server), qEnvironmentVariable("AVELIN_SERVER"), *config);
    if (!choice)
        return refuse(choice.reason());
    // Why the built-in service's lookups fail, on stderr as avelin-server writes it; the
    // results log keeps its own lines.
    LookupJournal::showOnStderr(parser.isSet(options.verbose));
    Result<ChosenService> service = ChosenService::start(*choice, *config);
    if (!service)
        return refuse(service.reason());

    CurlBrowser browser;
    WidgetMessageDialog dialog;
    DesktopLauncher launcher;
    const SystemClock clock;
    // The page has one name on every system, unlike the help, so it tells where both are.
    Form1 window({service->checkAddress(),
                  ProgramFiles::folder(QApplication::applicationDirPath(), QStringLiteral("Tarvel.htm")),
                  browser, dialog, launcher, clock});
    dialog.setParentWidget(&window);
    service->follow(window.run());
    QObject::connect(&window, &Form1::programEnded, &app, [] { QCoreApplication::exit(ExitCode::success); });
    window.show();
    return app.exec();
}
