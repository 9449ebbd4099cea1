#include "app/ChosenService.h"
#include "app/Form1.h"
#include "app/ProgramFiles.h"
#include "app/QtTranslation.h"
#include "app/ServiceChoice.h"
#include "core/ExitCode.h"
#include "platform/network/CurlBrowser.h"
#include "platform/widgets/DesktopLauncher.h"
#include "platform/widgets/WidgetMessageDialog.h"
#include "run/Clock.h"
#include "service/registry/LookupJournal.h"
#include "service/registry/ServiceOptions.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>
#include <QTextStream>

namespace {

int refuse(const QString& message)
{
    // Also for whoever started it from a terminal or a script.
    QTextStream(stderr) << "avelin: " << message << '\n';
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Avelin"), message, QMessageBox::Ok);
    box.exec();
    return ExitCode::badStart;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("avelin"));
    QApplication::setApplicationVersion(QStringLiteral(AVELIN_VERSION));
    // Lets Wayland desktops match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("de.tarvel.Avelin"));
    if (const Result<void> translated = QtTranslation::installGerman(app); !translated)
        QTextStream(stderr) << "avelin: " << translated.reason() << '\n';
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

    const Result<ServiceConfig> config = serviceOptions.read(parser);
    if (!config)
        return refuse(config.reason());
    const Result<ServiceChoice> choice = ServiceChoice::choose(
        parser.value(serverOption), qEnvironmentVariable("AVELIN_SERVER"), *config);
    if (!choice)
        return refuse(choice.reason());
    // Why the built-in service's lookups fail, on stderr as avelin-server writes it; the
    // results log keeps its own lines.
    LookupJournal::showOnStderr();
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
