/*
 * Entry point of the maintenance tool: a few start-up steps, then inside RunProgram the
 * application's identity, icon, locale, translations and fonts are set up. The main window is
 * created, FormCreate fills it, quit signals are routed to window.close (refused while busy), and
 * the event loop runs.
 */
#include "maintenance/frm_upd_main.h"

#include "common/application.h"
#include "common/paths.h"
#include "common/values.h"

int main(int argc, char** argv)
{
    IgnoreFileSizeSignal();
    RunStartupStep();
    GuardedApplication app(argc, argv);
    return RunProgram([&app] {
        QCoreApplication::setApplicationName(QStringLiteral("Zelmo_Upd"));
        QGuiApplication::setDesktopFileName(QStringLiteral("zelmo-upd"));
        QApplication::setWindowIcon(ProgramIcon(QStringLiteral("zelmo-upd")));
        QLocale::setDefault(ProgramLocale());
        InstallQtTranslation(app);
        RegisterPlatformFonts();

        Tfrm_Upd_Main window;
        window.FormCreate();
        InstallQuitSignalHandlers([&window] { window.close(); });
        window.show();
        return app.exec();
    });
}
