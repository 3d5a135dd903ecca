#pragma once

#include <QObject>
#include <QString>

// The program's settings as the settings file keeps them.
struct TBeallRecord
{
    QString DataDir;
    QString HtmlDir;
    int FontSize = 9;
    bool FullScreenStart = false;
    int LoanDays = 30; // a new loan is due this many days after lending

    friend bool operator==(const TBeallRecord&, const TBeallRecord&) = default;
};

// The settings of one run of the catalogue: made at start, read from the
// settings file by the main window, written back when it closes. A window
// that shows something the settings decide gets them as a parameter, as it
// gets the database, and follows the change signals while it is open.
class Settings : public QObject
{
    Q_OBJECT
public:
    explicit Settings(QObject* parent = nullptr) : QObject(parent) {}
    explicit Settings(const TBeallRecord& values, QObject* parent = nullptr)
        : QObject(parent), values_(values)
    {
    }

    const TBeallRecord& values() const { return values_; }
    QString dataDir() const { return values_.DataDir; }
    QString htmlDir() const { return values_.HtmlDir; }
    // As the file has it, which may lie outside what the font actions reach.
    int fontSize() const { return values_.FontSize; }
    // The point size windows take: a size that is no size gives the default 9.
    int windowFontSize() const { return values_.FontSize > 0 ? values_.FontSize : 9; }
    bool fullScreenStart() const { return values_.FullScreenStart; }
    int loanDays() const { return values_.LoanDays > 0 ? values_.LoanDays : 30; }

    void setValues(const TBeallRecord& values);
    void setDataDir(const QString& dir);
    void setHtmlDir(const QString& dir);
    void setFontSize(int size);
    void setFullScreenStart(bool fullScreen);

Q_SIGNALS:
    // After any value changed.
    void changed();
    void fontSizeChanged(int size);

private:
    TBeallRecord values_;
};

// The main window's bounds as the settings file keeps them.
struct WindowBounds
{
    int left = 10;
    int top = 10;
    int width = 790;
    int height = 500;
};

// Reads the entries in the order they are written: [Database] Path,
// [Screen] FullScreen, [Export] Html, [Font] Size, [Screen] Left, Top, Width, Height;
// then [Loans] Days, the default time of a loan, which is never written: a
// user who wants another than 30 days puts it in the file.
void ReadSettings(const QString& iniFile, const QString& appDataDir, TBeallRecord& settings,
                  WindowBounds& bounds);
void WriteSettings(const QString& iniFile, const TBeallRecord& settings,
                   const WindowBounds& bounds);

// A data folder that is empty or does not exist is replaced by the home's "Data".
void CheckDataDir(TBeallRecord& settings, const QString& appDataDir);
