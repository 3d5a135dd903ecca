/*
 * Starts the program. It prepares signals and a startup step before the application object exists.
 * Inside RunProgram it sets the application name, desktop entry, icon, locale, Qt translation and
 * fonts, and installs a wheel-to-keys filter for the whole application. Then it creates the main
 * window over the settings and runs the event loop.
 */
#include "catalogue/main/frm_main.h"
#include "catalogue/ui/mainlists.h"
#include "catalogue/ui/settings.h"
#include "common/application.h"
#include "common/paths.h"
#include "common/values.h"

int main(int argc, char** argv)
{
    IgnoreFileSizeSignal();
    RunStartupStep();
    GuardedApplication app(argc, argv);
    return RunProgram([&app] {
        QCoreApplication::setApplicationName(QStringLiteral("Zelmo"));
        // The desktop shows the program by its desktop entry and window class;
        // window titles stay exactly the windows' captions.
        QGuiApplication::setDesktopFileName(QStringLiteral("zelmo"));
        QApplication::setWindowIcon(ProgramIcon(QStringLiteral("zelmo")));
        QLocale::setDefault(ProgramLocale());
        InstallQtTranslation(app);
        RegisterPlatformFonts();
        WheelToKeys wheel;
        app.installEventFilter(&wheel);

        Settings settings;
        Tfrm_Main window(settings);
        // A failed FormCreate ends the program with 1 before the window is shown or the quit
        // handlers are installed.
        if (!window.FormCreate())
            return 1;
        InstallQuitSignalHandlers([&window] { window.close(); });
        window.show();
        return app.exec();
    });
}
