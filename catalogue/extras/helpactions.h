#pragma once

#include <QString>

class QWidget;

// The program's name and version as the about box and the mail to the maker show them.
inline constexpr char ProgramName[] = "Zelmo";
inline constexpr char ProgramVersion[] = "V3.0.0.99";

// The maker's addresses: settings of section "Internet" ("Honlap" for the web
// site, "Email" for the mail address), with defaults when the entries are missing.
struct MakerContact
{
    QString website;
    QString email;
};
MakerContact ReadMakerContact();

// mailto: the maker's address, with a subject naming the program and its version.
QString MakerMailTarget(const MakerContact& contact);

// The help's start page as the program finds it: Help/index.htm in the program
// folder, else in ../share/zelmo beside it. Empty when there is none.
QString HelpIndexPath();

// The separate news program in the program folder; empty when it is not installed.
QString NewsProgramPath();

// The help actions. Each tells the user when there is nothing to open or the
// desktop refused it; none of them waits for what it started.
void ShowHelp(QWidget* parent);
void OpenMakerWebsite(QWidget* parent);
void MailToMaker(QWidget* parent);
void StartNewsProgram(QWidget* parent);
