#pragma once

#include <QApplication>
#include <QIcon>

#include <functional>

// The catalogue's title: window captions, the splash screen, exported pages.
inline const QString AppTitle = QStringLiteral("Videokazetta nyilvántartás");

// The application object of both programs. An exception that leaves an event
// handler is shown in the error box with its message, and the window that was
// busy stays usable: nothing a user does ends the program by an exception.
// A key that one of the window's actions holds reaches the action even while
// a line edit has the focus.
//
// It also keeps the conventions every window shares (InstallWindowConventions).
class GuardedApplication : public QApplication
{
public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// What every window of the programs does alike, applied once for the whole
// application rather than window by window:
// - a focused single-line edit, spin box or editable combo box is light blue
//   (FocusColour) and returns to the window colour when it loses the focus;
// - every label has room above its text for the accents of Á É Ő Ű, which
//   rise above the font's ascent in the fonts the program uses.
inline const QColor FocusColour{166, 202, 240};
void InstallWindowConventions(QApplication& app);
// The extra pixels above the ascent that the accented capitals need in `font`.
int AccentOverflow(const QFont& font);

// Puts a window's frame (not its client area) at `framePos`, the position the
// settings file keeps. Before the first showing the window system does not
// know the frame yet and would put the client area there, so a window that is
// closed and opened again creeps by its frame each time; the position is set
// once more as soon as the frame is known.
void PlaceWindowFrame(QWidget* window, const QPoint& framePos);

// Runs `action`; an exception is shown with ShowError over `owner`. Returns
// false when the action failed.
bool RunGuarded(QWidget* owner, const std::function<void()>& action);

// Runs a program's body after its application object exists. An exception
// that leaves it (the event loop guards itself; this catches what happens
// before and after it) is shown in the error box and the program ends with
// exit code 1, so no exception ever leaves main.
int RunProgram(const std::function<int()>& body);

// Loads Qt's own Hungarian texts (message-box buttons, file and print dialogs),
// with the program's own words over them where they differ ("Mégsem") or
// where Qt's catalogue has none ("Folder" in the file dialog).
void InstallQtTranslation(QCoreApplication& app);

// The program's icon: the one of the desktop's icon theme, where the package
// installs it under `name`, else the copy compiled into the program under
// :/program-icon/<name>/ (zelmo_add_program_icon), so that a program run from
// the build folder shows it too.
QIcon ProgramIcon(const QString& name);

// Registers the fonts the windows name that fontconfig may not find itself.
void RegisterPlatformFonts();

// SIGTERM and SIGINT call `quit` on the user-interface thread, so that the
// program closes the normal way (tables closed, settings written).
void InstallQuitSignalHandlers(std::function<void()> quit);

// A file that outgrows the process's size limit (ulimit -f) would end the
// program with SIGXFSZ in the middle of a write; ignored, the write fails with
// EFBIG instead, and the writer reports it like a full disk. Called first in main.
void IgnoreFileSizeSignal();
