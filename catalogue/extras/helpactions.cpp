/*
 * Opens the help index, the maker's website, an e-mail to the maker and a separate news program,
 * each through OpenDocument, with an error box when opening fails. The website and e-mail come
 * from the Internet section of the settings file, each with a default, and are read again on every
 * call.
 */
#include "catalogue/extras/helpactions.h"

#include "catalogue/ui/opendocument.h"
#include "common/inifile.h"
#include "common/messages.h"
#include "common/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

const QString Section = QStringLiteral("Internet");

// Shared by every opening action: one error message that names whatever target failed to open.
void open(const QString& target, QWidget* parent)
{
    if (!OpenDocument(target))
        ShowError(QStringLiteral("Nem sikerült megnyitni:\r\n%1").arg(target), parent);
}

} // namespace

MakerContact ReadMakerContact()
{
    const IniFile ini(IniFileName());
    return {
        ini.readString(Section, QStringLiteral("Honlap"), QStringLiteral("https://www.tervix.hu/")),
        ini.readString(Section, QStringLiteral("Email"), QStringLiteral("tervix@tervix.hu"))};
}

// Example: a program name "A" and version "1.0" make the subject "A 1.0", which percent encoding
// turns into A%201.0, so spaces and reserved characters survive inside the mailto link.
QString MakerMailTarget(const MakerContact& contact)
{
    const QString subject =
        QStringLiteral("%1 %2").arg(QLatin1String(ProgramName), QLatin1String(ProgramVersion));
    return QStringLiteral("mailto:") + contact.email + QStringLiteral("?subject=") +
           QString::fromLatin1(QUrl::toPercentEncoding(subject));
}

QString HelpIndexPath()
{
    return FindProgramFile(QStringLiteral("Help/index.htm"));
}

QString NewsProgramPath()
{
    // The name without an extension is tried first, then the .exe name, each through
    // FindFileNoCase in the program folder. The first one found is used.
    for (const QString& name : {QStringLiteral("Zidurudo"), QStringLiteral("Zidurudo.exe")}) {
        const QString path = FindFileNoCase(ProgramDir, name);
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

void ShowHelp(QWidget* parent)
{
    const QString index = HelpIndexPath();
    // An empty path means the help index was not found, so an error is shown instead of trying to
    // open it.
    if (index.isEmpty()) {
        ShowError(QStringLiteral("A súgó nem található (Help/index.htm a program mappájában)."),
                  parent);
        return;
    }
    open(index, parent);
}

void OpenMakerWebsite(QWidget* parent)
{
    open(ReadMakerContact().website, parent);
}

void MailToMaker(QWidget* parent)
{
    open(MakerMailTarget(ReadMakerContact()), parent);
}

void StartNewsProgram(QWidget* parent)
{
    const QString program = NewsProgramPath();
    if (program.isEmpty()) {
        ShowError(QStringLiteral("Az újdonságokat letöltő program (Zidurudo) nincs telepítve a "
                                 "program mappájába:\r\n%1")
                      .arg(QDir::toNativeSeparators(ProgramDir)),
                  parent);
        return;
    }
    open(program, parent);
}
