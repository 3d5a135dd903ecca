/*
 * Keeps the settings record, emits change signals and moves the record to and from the ini file.
 * Every setter copies the record, changes one field and goes through setValues, so signals fire
 * only on a real change, with fontSizeChanged before changed.
 */
#include "catalogue/ui/settings.h"

#include "common/inifile.h"
#include "common/paths.h"

#include <QFileInfo>

void Settings::setValues(const TBeallRecord& values)
{
    // An equal record emits nothing, so setting the same value twice is silent.
    if (values == values_)
        return;
    // The font change is checked before the assignment, because values_ is overwritten next.
    const bool font = values.FontSize != values_.FontSize;
    values_ = values;
    if (font)
        Q_EMIT fontSizeChanged(values_.FontSize);
    Q_EMIT changed();
}

void Settings::setDataDir(const QString& dir)
{
    TBeallRecord v = values_;
    v.DataDir = dir;
    setValues(v);
}

void Settings::setHtmlDir(const QString& dir)
{
    TBeallRecord v = values_;
    v.HtmlDir = dir;
    setValues(v);
}

void Settings::setFontSize(int size)
{
    TBeallRecord v = values_;
    v.FontSize = size;
    setValues(v);
}

void Settings::setFullScreenStart(bool fullScreen)
{
    TBeallRecord v = values_;
    v.FullScreenStart = fullScreen;
    setValues(v);
}

void ReadSettings(const QString& iniFile, const QString& appDataDir, TBeallRecord& settings,
                  WindowBounds& bounds)
{
    const IniFile ini(iniFile);
    // Missing entries fall back to folders under appDataDir and to the same defaults that
    // TBeallRecord and WindowBounds hold.
    settings.DataDir = ini.readString(QStringLiteral("Database"), QStringLiteral("Path"),
                                      appDataDir + QStringLiteral("/Data"));
    settings.FullScreenStart =
        ini.readBool(QStringLiteral("Screen"), QStringLiteral("FullScreen"), false);
    settings.HtmlDir = ini.readString(QStringLiteral("Export"), QStringLiteral("Html"),
                                      appDataDir + QStringLiteral("/Html"));
    settings.FontSize = ini.readInteger(QStringLiteral("Font"), QStringLiteral("Size"), 9);
    bounds.left = ini.readInteger(QStringLiteral("Screen"), QStringLiteral("Left"), 10);
    bounds.top = ini.readInteger(QStringLiteral("Screen"), QStringLiteral("Top"), 10);
    bounds.width = ini.readInteger(QStringLiteral("Screen"), QStringLiteral("Width"), 790);
    bounds.height = ini.readInteger(QStringLiteral("Screen"), QStringLiteral("Height"), 500);
    settings.LoanDays = ini.readInteger(QStringLiteral("Loans"), QStringLiteral("Days"), 30);
}

void WriteSettings(const QString& iniFile, const TBeallRecord& settings, const WindowBounds& bounds)
{
    IniFile ini(iniFile);
    ini.writeString(QStringLiteral("Database"), QStringLiteral("Path"), settings.DataDir);
    // LoanDays is left out here, so only the file itself sets it.
    ini.writeBool(QStringLiteral("Screen"), QStringLiteral("FullScreen"), settings.FullScreenStart);
    ini.writeString(QStringLiteral("Export"), QStringLiteral("Html"), settings.HtmlDir);
    ini.writeInteger(QStringLiteral("Font"), QStringLiteral("Size"), settings.FontSize);
    ini.writeInteger(QStringLiteral("Screen"), QStringLiteral("Left"), bounds.left);
    ini.writeInteger(QStringLiteral("Screen"), QStringLiteral("Top"), bounds.top);
    ini.writeInteger(QStringLiteral("Screen"), QStringLiteral("Width"), bounds.width);
    ini.writeInteger(QStringLiteral("Screen"), QStringLiteral("Height"), bounds.height);
}

void CheckDataDir(TBeallRecord& settings, const QString& appDataDir)
{
    // A DataDir made only of spaces counts as empty, and a path that names a file rather than a
    // folder is replaced too.
    if (settings.DataDir.trimmed().isEmpty() || !QFileInfo(settings.DataDir).isDir())
        settings.DataDir = appDataDir + QStringLiteral("/Data");
}
