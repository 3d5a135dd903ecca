#include "catalogue/data/database.h"
#include "catalogue/data/query.h"
#include "catalogue/export/frm_sql.h"
#include "catalogue/export/sqlfile.h"
#include "catalogue/ui/settings.h"
#include "catalogue/ui/themedbgrid.h"
#include "common/messages.h"
#include "common/paths.h"
#include "tests/support/modaldriver.h"

#include <QAction>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

#include <Qsci/qscilexer.h>

namespace {

// Types the path into the file dialog's name field and confirms it.
void ChooseFile(QWidget* dialog, const QString& path)
{
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit);
    edit->setText(path);
    static_cast<QDialog*>(dialog)->accept();
}

} // namespace

// The free SQL window driven as a user drives it.
class TestSqlWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void looksAsDesigned();
    void runs_data();
    void runs();
    void selectionRunsAlone();
    void keysWorkFromTheEditor_data();
    void keysWorkFromTheEditor();
    void commandSeriesProgress();
    void failureStopsTheSeries();
    void exportOnlyWhileAResultIsOpen();
    void newThenSaveProposesTheLastName();
    void crOnlyFileSavedBackWithCr();
    void openTransactionIsSettledOnClose_data();
    void openTransactionIsSettledOnClose();

private:
    Tfrm_SQL* openWindow();
    int count(const QString& sql);
    QStringList errors() const;
    QStringList infos() const;

    QTemporaryDir* tmp_ = nullptr;
    Database* db_ = nullptr;
    QList<MessageBoxRequest> boxes_;
    QMessageBox::StandardButton answer_ = QMessageBox::Ok;
};

void TestSqlWindow::init()
{
    tmp_ = new QTemporaryDir;
    boxes_.clear();
    answer_ = QMessageBox::Ok;
    SetMessageBoxHandler([this](const MessageBoxRequest& r) {
        boxes_ << r;
        return answer_;
    });
    RunStartupStep(tmp_->filePath(QStringLiteral("prog")),
                   tmp_->filePath(QStringLiteral("common")));
    TBeall = {};
    db_ = new Database;
    db_->open(AppDataDir + QStringLiteral("/Data"));
    db_->exec(
        QStringLiteral("INSERT INTO tipus (az, nev) VALUES (1,'VHS'), (9,'Betamax');"
                       "INSERT INTO vk (vk, azonosito, hossz, szabad, tipus) VALUES"
                       " (1,'00001',180,60,1), (2,'00002',240,200,1), (3,'00003',120,120,9);"));
}

void TestSqlWindow::cleanup()
{
    delete db_;
    SetMessageBoxHandler({});
    delete tmp_;
}

Tfrm_SQL* TestSqlWindow::openWindow()
{
    auto* w = new Tfrm_SQL(*db_);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    if (!QTest::qWaitForWindowExposed(w))
        return nullptr;
    return w;
}

int TestSqlWindow::count(const QString& sql)
{
    Query q(*db_, sql);
    q.open();
    return q.value(0).toInt();
}

QStringList TestSqlWindow::errors() const
{
    QStringList r;
    for (const auto& b : boxes_)
        if (b.caption == QStringLiteral("Hiba"))
            r << b.text;
    return r;
}

QStringList TestSqlWindow::infos() const
{
    QStringList r;
    for (const auto& b : boxes_)
        if (b.caption == QStringLiteral("Üzenet"))
            r << b.text;
    return r;
}

void TestSqlWindow::looksAsDesigned()
{
    TBeall.FontSize = 12;
    Tfrm_SQL* w = openWindow();
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("SQL lekérdezés"));
    QStringList menus;
    for (QAction* a : w->MainMenu1->actions()) {
        menus << a->text();
        for (QAction* e : a->menu()->actions())
            menus << (e->isSeparator() ? QStringLiteral("-") : e->objectName());
    }
    QCOMPARE(menus, (QStringList{"Fájl", "aUj", "aMegnyit", "aMent", "-", "aExport", "-", "aBezar",
                                 "SQL", "aFuttat"}));
    QStringList tools;
    for (QAction* a : w->ToolBar1->actions())
        tools << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(tools, (QStringList{"Új SQL file", "Megnyit", "Mentés", "-", "Export", "-", "Futtat",
                                 "-", "Bezár"}));
    QStringList popup;
    for (QAction* a : w->PopupMenu1->actions())
        popup << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    QCOMPARE(popup, (QStringList{"aFuttat", "-", "aUj", "aMegnyit", "aMent"}));
    QCOMPARE(w->PopupMenu2->actions(), QList<QAction*>{w->aExport});
    QCOMPARE(w->aFuttat->shortcut(), QKeySequence(Qt::Key_F5));
    QCOMPARE(w->aExport->shortcut(), QKeySequence(QStringLiteral("Ctrl+E")));
    QCOMPARE(w->PageControl1->tabText(0), QStringLiteral("SQL"));
    QCOMPARE(w->PageControl1->tabText(1), QStringLiteral("Eredmény"));
    QVERIFY(!w->ProgressBar1->isVisible());
    QVERIFY(!w->aExport->isEnabled());
    QVERIFY(!w->DBGrid1->AllowTitleClick());
    QCOMPARE(w->SynEdit1->lexer()->font(0).pointSize(), 14);
    QCOMPARE(w->SynEdit1->lexer()->font(0).family(), QStringLiteral("Courier New"));
    // Scintilla keeps colours as 0xBBGGRR.
    QCOMPARE(w->SynEdit1->SendScintilla(QsciScintillaBase::SCI_GETCARETLINEBACK),
             long(225 | 240 << 8 | 255 << 16));
    QCOMPARE(w->SynEdit1->marginType(0), QsciScintilla::NumberMargin);
    QCOMPARE(w->font().pointSize(), 12);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->SynEdit1));
    w->close();
}

void TestSqlWindow::runs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("check"); // a count that must be 1 afterwards
    QTest::addColumn<QStringList>("infos");
    QTest::addColumn<int>("errors");
    QTest::addColumn<int>("resultRows"); // -1: no result open
    QTest::newRow("leading-space lower-case select") << "  select * from vk"
                                                     << "SELECT 1" << QStringList{} << 0 << 3;
    QTest::newRow("select with its semicolon") << "SELECT * FROM vk WHERE vk>1;\n"
                                               << "SELECT 1" << QStringList{} << 0 << 2;
    QTest::newRow("last statement without semicolon runs")
        << "DELETE FROM tipus WHERE az=9"
        << "SELECT count(*)=0 FROM tipus WHERE az=9" << QStringList{"SQL futtatás kész."} << 0
        << -1;
    QTest::newRow("semicolons in literals and comments")
        << "INSERT INTO tipus (az, nev) VALUES (7, 'a;b'); -- megjegyzés; itt\nUPDATE tipus SET "
           "nev='c;d' WHERE az=1"
        << "SELECT count(*)=2 FROM tipus WHERE nev IN ('a;b','c;d')"
        << QStringList{"SQL futtatás kész."} << 0 << -1;
    QTest::newRow("a select with a second statement is refused")
        << "SELECT * FROM vk; DELETE FROM vk;"
        << "SELECT count(*)=3 FROM vk" << QStringList{} << 1 << -1;
    QTest::newRow("a failing select") << "SELECT * FROM nincsilyen"
                                      << "SELECT 1" << QStringList{} << 1 << -1;
    QTest::newRow("nothing to run") << "  \n"
                                    << "SELECT 1" << QStringList{"SQL futtatás kész."} << 0 << -1;
}

void TestSqlWindow::runs()
{
    QFETCH(QString, text);
    QFETCH(QString, check);
    QFETCH(QStringList, infos);
    QFETCH(int, errors);
    QFETCH(int, resultRows);
    Tfrm_SQL* w = openWindow();
    QVERIFY(w);
    w->SynEdit1->setText(text);
    w->aFuttat->trigger();
    QCOMPARE(count(check), 1);
    QCOMPARE(this->infos(), infos);
    QCOMPARE(this->errors().size(), errors);
    if (errors)
        QVERIFY(this->errors().first().startsWith(QStringLiteral("SQL hiba:\r\n")));
    QCOMPARE(w->Qry->isActive(), resultRows >= 0);
    QCOMPARE(w->aExport->isEnabled(), resultRows >= 0);
    if (resultRows >= 0) {
        QCOMPARE(w->PageControl1->currentWidget(), w->TabSheet2);
        QCOMPARE(w->DBGrid1->model()->rowCount(), resultRows);
        QVERIFY(w->DBGrid1->model()->columnCount() >= 10);
        for (int c = 0; c < w->DBGrid1->model()->columnCount(); ++c)
            QCOMPARE(w->DBGrid1->columnWidth(c), 64);
    } else {
        QCOMPARE(w->PageControl1->currentWidget(), w->TabSheet1);
    }
    w->close();
}

void TestSqlWindow::selectionRunsAlone()
{
    Tfrm_SQL* w = openWindow();
    QVERIFY(w);
    w->SynEdit1->setText(QStringLiteral("UPDATE vk SET hossz=1 WHERE vk=1;\n"
                                        "UPDATE vk SET hossz=2 WHERE vk=2;\n"
                                        "UPDATE vk SET hossz=3 WHERE vk=3;\n"));
    w->SynEdit1->setSelection(1, 0, 2, 33); // the second and third lines
    w->aFuttat->trigger();
    QCOMPARE(count(QStringLiteral("SELECT hossz FROM vk WHERE vk=1")), 180);
    QCOMPARE(count(QStringLiteral("SELECT hossz FROM vk WHERE vk=2")), 2);
    QCOMPARE(count(QStringLiteral("SELECT hossz FROM vk WHERE vk=3")), 3);
    QCOMPARE(w->ProgressBar1->maximum(), 2);
    // Typing over the whole selection leaves no selection, though the editor
    // tells so only when it next paints: the typed text is what runs.
    w->SynEdit1->setFocus();
    w->SynEdit1->selectAll();
    QTest::keyClicks(w->SynEdit1, QStringLiteral("select * from tipus"));
    w->aFuttat->trigger();
    QVERIFY(w->Qry->isActive());
    QCOMPARE(w->SynEdit1->text(), QStringLiteral("select * from tipus"));
    w->close();
}

void TestSqlWindow::keysWorkFromTheEditor_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("dialog");
    QTest::newRow("Ctrl+O") << int(Qt::Key_O) << int(Qt::ControlModifier) << "OpenDialog1";
    QTest::newRow("Ctrl+S") << int(Qt::Key_S) << int(Qt::ControlModifier) << "SaveDialog1";
    QTest::newRow("Ctrl+E") << int(Qt::Key_E) << int(Qt::ControlModifier) << "frm_Hatarolt";
}

void TestSqlWindow::keysWorkFromTheEditor()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, dialog);
    Tfrm_SQL* w = openWindow();
    QVERIFY(w);
    QApplication::setActiveWindow(w);
    w->SynEdit1->setFocus();
    w->SynEdit1->setText(QStringLiteral("SELECT * FROM tipus"));
    QTest::keyClick(w->SynEdit1, Qt::Key_F5);
    QVERIFY(w->Qry->isActive());
    bool seen = false;
    OnModal(dialog, [&](QWidget* d) {
        seen = true;
        static_cast<QDialog*>(d)->reject();
    });
    QTest::keyClick(w->SynEdit1, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_VERIFY(seen);
    QCOMPARE(w->SynEdit1->text(), QStringLiteral("SELECT * FROM tipus"));
    w->close();
}

void TestSqlWindow::commandSeriesProgress()
{
    Tfrm_SQL* w = openWindow();
    QVERIFY(w);
    QList<int> values;
    bool visibleWhileRunning = false;
    connect(w->ProgressBar1, &QProgressBar::valueChanged, w, [&](int v) {
        values << v;
        visibleWhileRunning = w->ProgressBar1->isVisible();
    });
    w->SynEdit1->setText(QStringLiteral("UPDATE vk SET hossz=1; UPDATE tipus SET nev='x';"));
    w->aFuttat->trigger();
    QCOMPARE(w->ProgressBar1->maximum(), 2);
    QCOMPARE(values, (QList<int>{0, 1, 2}));
    QVERIFY(visibleWhileRunning);
    QVERIFY(!w->ProgressBar1->isVisible());
    QCOMPARE(infos(), QStringList{"SQL futtatás kész."});
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM vk WHERE hossz=1")), 3);
    w->close();
}

void TestSqlWindow::failureStopsTheSeries()
{
    Tfrm_SQL* w = openWindow();
    QVERIFY(w);
    w->SynEdit1->setText(QStringLiteral("UPDATE vk SET hossz=1 WHERE vk=1;\nUPDATE nincs SET x=1;\n"
                                        "UPDATE vk SET hossz=3 WHERE vk=3;"));
    w->aFuttat->trigger();
    QCOMPARE(errors().size(), 1);
    QVERIFY(errors().first().startsWith(QStringLiteral("SQL hiba:\r\n")));
    QVERIFY(errors().first().contains(QStringLiteral("nincs")));
    QVERIFY(infos().isEmpty());
    QCOMPARE(count(QStringLiteral("SELECT hossz FROM vk WHERE vk=1")), 1);
    QCOMPARE(count(QStringLiteral("SELECT hossz FROM vk WHERE vk=3")), 120);
    QVERIFY(w->ProgressBar1->isVisible());
    QCOMPARE(w->ProgressBar1->value(), 1);
    QCOMPARE(w->SynEdit1->text().count(QLatin1Char('\n')), 2);
    QVERIFY(w->aFuttat->isEnabled());
    w->close();
}

void TestSqlWindow::exportOnlyWhileAResultIsOpen()
{
    Tfrm_SQL* w = openWindow();
    QVERIFY(w);
    w->SynEdit1->setText(QStringLiteral("SELECT * FROM tipus"));
    w->aFuttat->trigger();
    QVERIFY(w->aExport->isEnabled());
    // The export dialog opens on the window's result.
    OnModal(QStringLiteral("frm_Hatarolt"), [](QWidget* d) { static_cast<QDialog*>(d)->reject(); });
    w->aExport->trigger();
    w->SynEdit1->setText(QStringLiteral("UPDATE tipus SET nev=nev"));
    w->aFuttat->trigger();
    QVERIFY(!w->Qry->isActive());
    QVERIFY(!w->aExport->isEnabled());
    w->SynEdit1->setText(QStringLiteral("SELECT * FROM tipus"));
    w->aFuttat->trigger();
    QVERIFY(w->aExport->isEnabled());
    w->close();
    QVERIFY(errors().isEmpty());
}

void TestSqlWindow::newThenSaveProposesTheLastName()
{
    const QString folder = AppDataDir + QStringLiteral("/SQL");
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/kazetták.sql");
    WriteSqlFile(file, {QStringLiteral("SELECT * FROM vk"), QStringLiteral("\r\n")});
    Tfrm_SQL* w = openWindow();
    QVERIFY(w);
    QString startFolder;
    OnModal(QStringLiteral("OpenDialog1"), [&](QWidget* d) {
        auto* dialog = static_cast<QFileDialog*>(d);
        startFolder = dialog->directory().absolutePath();
        ChooseFile(dialog, file);
    });
    w->aMegnyit->trigger();
    QCOMPARE(startFolder, folder);
    QCOMPARE(w->SynEdit1->text(), QStringLiteral("SELECT * FROM vk"));
    QCOMPARE(w->fileName(), file);
    w->aUj->trigger();
    QVERIFY(w->SynEdit1->text().isEmpty());
    QStringList proposed;
    OnModal(QStringLiteral("SaveDialog1"), [&](QWidget* d) {
        auto* dialog = static_cast<QFileDialog*>(d);
        proposed = dialog->selectedFiles();
        dialog->reject();
    });
    w->aMent->trigger();
    QCOMPARE(proposed, QStringList{file});
    w->close();
}

void TestSqlWindow::crOnlyFileSavedBackWithCr()
{
    const QString folder = AppDataDir + QStringLiteral("/SQL");
    QVERIFY(QDir().mkpath(folder));
    const QString in = folder + QStringLiteral("/cr.sql");
    const QString out = folder + QStringLiteral("/vissza.sql");
    {
        QFile f(in);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("SELECT *\rFROM vk\rWHERE kinek='\xF5'\r");
    }
    Tfrm_SQL* w = openWindow();
    QVERIFY(w);
    OnModal(QStringLiteral("OpenDialog1"), [&](QWidget* d) { ChooseFile(d, in); });
    w->aMegnyit->trigger();
    QCOMPARE(w->SynEdit1->lines(), 4);
    w->SynEdit1->append(QStringLiteral("ORDER BY 1\n"));
    OnModal(QStringLiteral("SaveDialog1"), [&](QWidget* d) { ChooseFile(d, out); });
    w->aMent->trigger();
    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("SELECT *\rFROM vk\rWHERE kinek='\xF5'\rORDER BY 1\r"));
    QCOMPARE(w->fileName(), out);
    w->close();
}

void TestSqlWindow::openTransactionIsSettledOnClose_data()
{
    QTest::addColumn<bool>("commit");
    QTest::addColumn<int>("length");
    QTest::newRow("kept") << true << 5;
    QTest::newRow("rolled back") << false << 180;
}

void TestSqlWindow::openTransactionIsSettledOnClose()
{
    QFETCH(bool, commit);
    QFETCH(int, length);
    Tfrm_SQL* w = openWindow();
    QVERIFY(w);
    w->SynEdit1->setText(QStringLiteral("BEGIN; UPDATE vk SET hossz=5 WHERE vk=1;"));
    w->aFuttat->trigger();
    QVERIFY(db_->inTransaction());
    answer_ = commit ? QMessageBox::Yes : QMessageBox::No;
    w->aBezar->trigger();
    QVERIFY(!db_->inTransaction());
    QCOMPARE(count(QStringLiteral("SELECT hossz FROM vk WHERE vk=1")), length);
    QCOMPARE(boxes_.last().caption, QStringLiteral("Megerősítés"));
}

QTEST_MAIN(TestSqlWindow)
#include "tst_sqlwindow.moc"
