#include "common/application.h"

#include "common/errors.h"
#include "common/messages.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QActionEvent>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QPaintEvent>
#include <QSocketNotifier>
#include <QStyle>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <csignal>
#include <exception>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &c, 1);
}

// On Unix a line edit reads Ctrl+E, Ctrl+K, Ctrl+H and the like as editing keys
// and would swallow them; a key that an action of the window holds is the action's.
bool keyOfWindowAction(QObject* receiver, QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride || !qobject_cast<QLineEdit*>(receiver))
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    const QKeySequence pressed(key->keyCombination());
    for (const QAction* a : static_cast<QWidget*>(receiver)->window()->actions())
        if (a->isEnabled() && a->shortcuts().contains(pressed))
            return true;
    return false;
}

class WindowConventions : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            if (QWidget* target = focusColoured(watched)) {
                QPalette p = target->palette();
                p.setColor(QPalette::Base,
                           event->type() == QEvent::FocusIn
                               ? FocusColour
                               : target->style()->standardPalette().color(QPalette::Base));
                target->setPalette(p);
            }
            break;
        case QEvent::ActionAdded:
        case QEvent::ActionChanged:
            // A tool button shows an action's text without its trailing dots;
            // "Excelbe..." must keep them, as the menu shows them.
            if (auto* a = static_cast<QActionEvent*>(event)->action()) {
                const QString text =
                    a->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
                if (text.endsWith(QLatin1String("...")) && a->iconText() != text)
                    a->setIconText(text);
            }
            break;
        case QEvent::Paint:
            // A label repaints only its contents rectangle when its text
            // changes; the accents rise into the margin above it, which must
            // be repainted too or it keeps the old text's pixels.
            if (auto* label = qobject_cast<QLabel*>(watched)) {
                const QRect room(0, 0, label->width(), label->contentsMargins().top());
                if (!room.isEmpty() && !static_cast<QPaintEvent*>(event)->region().intersects(room))
                    label->update(room);
            }
            break;
        case QEvent::Polish:
        case QEvent::FontChange:
            if (auto* label = qobject_cast<QLabel*>(watched)) {
                const int room = AccentOverflow(label->font());
                QMargins m = label->contentsMargins();
                if (m.top() < room) {
                    m.setTop(room);
                    label->setContentsMargins(m);
                }
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    // The control whose colour shows the focus: a line edit inside a combo or
    // spin box colours its owner.
    static QWidget* focusColoured(QObject* o)
    {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w)
            return nullptr;
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            QWidget* owner = edit->parentWidget();
            if (qobject_cast<QComboBox*>(owner) || qobject_cast<QAbstractSpinBox*>(owner))
                return owner;
            return edit->isReadOnly() ? nullptr : edit;
        }
        if (qobject_cast<QAbstractSpinBox*>(w))
            return w;
        if (auto* combo = qobject_cast<QComboBox*>(w))
            return combo->isEditable() ? combo : nullptr;
        return nullptr;
    }
};

} // namespace

int AccentOverflow(const QFont& font)
{
    const QFontMetrics m(font);
    const int top = -m.tightBoundingRect(QStringLiteral("ÁÉÍÓÖŐÚÜŰ")).top();
    return std::max(0, top - m.ascent() + 1);
}

void InstallWindowConventions(QApplication& app)
{
    app.installEventFilter(new WindowConventions(&app));
}

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    InstallWindowConventions(*this);
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    if (keyOfWindowAction(receiver, event)) {
        event->ignore();
        return false;
    }
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowError(ExceptionMessage(e), activeWindow());
    } catch (...) {
        ShowError(QStringLiteral("Ismeretlen hiba történt."), activeWindow());
    }
    return false;
}

namespace {

// Waits for the window manager's frame, then moves the frame where it belongs.
class FramePlacer : public QObject
{
public:
    FramePlacer(QWidget* window, const QPoint& framePos)
        : QObject(window), window_(window), target_(framePos)
    {
        window->installEventFilter(this);
        // Some window managers map a window where it was asked for and send
        // no further move: look again a little later.
        for (int ms : {0, 100, 300, 1000})
            QTimer::singleShot(ms, this, [this] { correct(); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window_)
            return false;
        if (event->type() == QEvent::Move && !event->spontaneous()) {
            // Moved by the program (or a test) on purpose: that place stands.
            finish();
            return false;
        }
        if (event->type() == QEvent::Move || event->type() == QEvent::WindowActivate ||
            event->type() == QEvent::Show)
            correct();
        return false;
    }

private:
    void correct()
    {
        if (done_ || !window_->isVisible())
            return;
        if (window_->frameGeometry() == window_->geometry()) {
            // No frame known yet (or none at all): the client area is where
            // the frame will be asked to stand.
            return;
        }
        finish();
        if (window_->frameGeometry().topLeft() != target_)
            window_->move(target_);
    }

    void finish()
    {
        done_ = true;
        window_->removeEventFilter(this);
        deleteLater();
    }

    QWidget* window_;
    QPoint target_;
    bool done_ = false;
};

} // namespace

void PlaceWindowFrame(QWidget* window, const QPoint& framePos)
{
    window->move(framePos);
    // A later placing (the settings, then the full screen) replaces an earlier one.
    const QString name = QStringLiteral("zelmoFramePlacer");
    for (QObject* earlier : window->findChildren<QObject*>(name, Qt::FindDirectChildrenOnly))
        delete earlier;
    (new FramePlacer(window, framePos))->setObjectName(name);
}

bool RunGuarded(QWidget* owner, const std::function<void()>& action)
{
    try {
        action();
        return true;
    } catch (const std::exception& e) {
        ShowError(ExceptionMessage(e), owner);
    } catch (...) {
        ShowError(QStringLiteral("Ismeretlen hiba történt."), owner);
    }
    return false;
}

int RunProgram(const std::function<int()>& body)
{
    int code = 1;
    RunGuarded(nullptr, [&] { code = body(); });
    return code;
}

namespace {

// The few texts of Qt's own dialogs (file, print, message boxes) that its
// Hungarian catalogue lacks or words otherwise than the program: the
// program's cancel button is "Mégsem" everywhere, the file dialog's type
// column would show "Folder", the print dialog's duplex choices English.
class ProgramWords : public QTranslator
{
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (!context || !sourceText)
            return QString();
        for (const Word& w : words())
            if (qstrcmp(w.context, context) == 0 && qstrcmp(w.source, sourceText) == 0)
                return QString::fromUtf8(w.hungarian);
        return QString();
    }

private:
    struct Word
    {
        const char* context;
        const char* source;
        const char* hungarian;
    };
    static const QList<Word>& words()
    {
        static const QList<Word> list{
            {"QPlatformTheme", "Cancel", "Mégsem"},
            {"QAbstractFileIconProvider", "Folder", "Mappa"},
            {"QAbstractFileIconProvider", "File Folder", "Fájlmappa"},
            {"QAbstractFileIconProvider", "Drive", "Meghajtó"},
            {"QAbstractFileIconProvider", "File", "Fájl"},
            {"QAbstractFileIconProvider", "%1 File", "%1 fájl"},
            {"QAbstractFileIconProvider", "Shortcut", "Parancsikon"},
            {"QAbstractFileIconProvider", "Alias", "Álnév"},
            {"QAbstractFileIconProvider", "Unknown", "Ismeretlen"},
            {"QPrintSettingsOutput", "Double Sided Printing", "Kétoldalas nyomtatás"},
            {"QPrintSettingsOutput", "Off", "Ki"},
            {"QPrintSettingsOutput", "Long side binding", "Kötés a hosszú oldalon"},
            {"QPrintSettingsOutput", "Short side binding", "Kötés a rövid oldalon"},
            {"QPrintSettingsOutput", "Pages", "Oldalak"},
            {"QPrintSettingsOutput",
             "Specify pages or ranges separated by commas. Ranges are specified by two numbers "
             "separated by a hyphen. E.g: 3,5-7,9 prints pages 3, 5, 6, 7 and 9.",
             "Oldalak vagy tartományok vesszővel elválasztva; egy tartomány két, kötőjellel "
             "elválasztott szám. Például a 3,5-7,9 a 3., 5., 6., 7. és 9. oldalt nyomtatja."},
        };
        return list;
    }
};

} // namespace

void InstallQtTranslation(QCoreApplication& app)
{
    auto* translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::Hungarian, QLocale::Hungary), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(translator);
    else
        delete translator;
    // Installed last, asked first.
    app.installTranslator(new ProgramWords(&app));
}

QIcon ProgramIcon(const QString& name)
{
    QIcon compiledIn;
    const QDir sizes(QStringLiteral(":/program-icon/") + name);
    for (const QString& file : sizes.entryList(QDir::Files))
        compiledIn.addFile(sizes.filePath(file));
    return QIcon::fromTheme(name, compiledIn);
}

void RegisterPlatformFonts()
{
    // The Tahoma of Debian's fonts-wine lies where fontconfig does not look.
    const QDir wineFonts(QStringLiteral("/usr/share/wine/fonts"));
    for (const QString& name : wineFonts.entryList({QStringLiteral("tahoma*.ttf")}, QDir::Files))
        QFontDatabase::addApplicationFont(wineFonts.filePath(name));
}

void InstallQuitSignalHandlers(std::function<void()> quit)
{
    if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [quit = std::move(quit)] {
        char c;
        [[maybe_unused]] const ssize_t n = ::read(signalPipe[0], &c, 1);
        quit();
    });
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

void IgnoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}
