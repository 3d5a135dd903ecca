/*
 * Builds the loans list and the borrower-history dialogs, each showing a Query in a TThemeDBGrid
 * through a DataSetModel. reload reprepares the loans query with today's date, reopens it, and
 * refreshes the count label and column widths. Taking a cassette back writes through
 * catalogue::TakeBack, reloads, and keeps the cursor near the same position. Overdue rows are
 * painted in OverdueLoanColor, chosen by a non-null keses column. The history dialog reopens its
 * query for whichever borrower the combo box shows.
 */
#include "catalogue/beyond/frm_kolcsonzesek.h"

#include "catalogue/data/datasetmodel.h"
#include "catalogue/data/loans.h"
#include "catalogue/data/query.h"
#include "catalogue/export/delimitedexport.h"
#include "catalogue/export/xlsxexport.h"
#include "catalogue/reports/loansreport.h"
#include "catalogue/ui/formhelpers.h"
#include "catalogue/ui/mainlists.h"
#include "catalogue/ui/themedbgrid.h"
#include "common/clock.h"
#include "common/messages.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QVBoxLayout>

Tfrm_Kolcsonzesek::Tfrm_Kolcsonzesek(Database& db, const Settings& settings, QWidget* parent)
    : QDialog(parent), db_(db), settings_(settings)
{
    setObjectName(QStringLiteral("frm_Kolcsonzesek"));
    setWindowTitle(QStringLiteral("Kölcsönzések"));
    resize(560, 420);

    QryKolcsonzes = new Query(db, this);
    QryKolcsonzes->setObjectName(QStringLiteral("QryKolcsonzes"));
    // The query is opened before the model and grid are attached to it; reload at the end of the
    // constructor closes it and opens it again.
    catalogue::PrepareLoansQuery(*QryKolcsonzes, Today());
    QryKolcsonzes->open();

    DBGrid1 = new TThemeDBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setAccessibleName(QStringLiteral("Kölcsönadott kazetták"));
    auto* model = new DataSetModel(QryKolcsonzes, DBGrid1);
    DBGrid1->setModel(model);
    LinkToDataSet(DBGrid1, QryKolcsonzes);

    // A loan past its due date stands out in every cell of its row.
    DBGrid1->setCellPainter(
        [this](QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) {
            // Selected cells keep the grid's selection look, and nothing is read from a query that
            // is not active.
            if (o.state & QStyle::State_Selected || !QryKolcsonzes->isActive())
                return;
            if (IsOverdueRow(i.row()))
                DBGrid1->drawCellText(p, o, i, OverdueLoanColor);
        });

    Label1 = new QLabel(this);
    auto* back = new QPushButton(QIcon(QStringLiteral(":/icons/aVisszakap")),
                                 QStringLiteral("Visszakap"), this);
    back->setObjectName(QStringLiteral("Button1"));
    auto* history = new QPushButton(QStringLiteral("&Előzmények..."), this);
    history->setObjectName(QStringLiteral("Button6"));
    history->setToolTip(QStringLiteral("A kölcsönző minden kölcsönzése (Alt+E)"));
    auto* csv = new QPushButton(QIcon(QStringLiteral(":/icons/aExcelbe")),
                                QStringLiteral("Excelbe..."), this);
    csv->setObjectName(QStringLiteral("Button2"));
    auto* xlsx = new QPushButton(QIcon(QStringLiteral(":/icons/aExcelbe")),
                                 QStringLiteral("Excelbe (XLSX)..."), this);
    xlsx->setObjectName(QStringLiteral("Button4"));
    auto* print = new QPushButton(QIcon(QStringLiteral(":/icons/aNyomtat")),
                                  QStringLiteral("Nyomtatás..."), this);
    print->setObjectName(QStringLiteral("Button5"));
    print->setToolTip(QStringLiteral("Nyomtatás, nyomtatási kép (Ctrl+P)"));
    auto* close = new QPushButton(QStringLiteral("Bezár"), this);
    close->setObjectName(QStringLiteral("Button3"));
    // No button is auto-default, so a focused button does not take Enter.
    for (QPushButton* b : {back, history, csv, xlsx, print, close})
        b->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(back);
    buttons->addWidget(history);
    buttons->addWidget(csv);
    buttons->addWidget(xlsx);
    buttons->addWidget(print);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* column = new QVBoxLayout(this);
    column->addWidget(Label1);
    column->addWidget(DBGrid1, 1);
    column->addLayout(buttons);

    connect(back, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { aVisszakapExecute(); }); });
    connect(history, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { aElozmenyekExecute(); }); });
    connect(csv, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { aExcelbeExecute(); }); });
    connect(xlsx, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { aExcelbeXlsxExecute(); }); });
    connect(print, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { aNyomtatExecute(); }); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Shift+F3 and Ctrl+P click the buttons themselves, so they run the same guarded actions;
    // added to the dialog, they work from any of its widgets.
    auto* takeBack = new QAction(this);
    takeBack->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    connect(takeBack, &QAction::triggered, back, &QPushButton::click);
    addAction(takeBack);
    auto* printKey = new QAction(this);
    printKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(printKey, &QAction::triggered, print, &QPushButton::click);
    addAction(printKey);

    SetupDialog(this, settings, QStringLiteral("frm_Kolcsonzesek"), true, false);
    reload();
}

void Tfrm_Kolcsonzesek::reload()
{
    if (QryKolcsonzes->isActive())
        QryKolcsonzes->close();
    catalogue::PrepareLoansQuery(*QryKolcsonzes, Today());
    QryKolcsonzes->open();
    const int count = QryKolcsonzes->recordCount();
    // An empty list shows a sentence instead of a count of 0.
    Label1->setText(count == 0 ? QStringLiteral("Nincs kölcsönadott kazetta.")
                               : QStringLiteral("Kölcsönadott kazetták: %1").arg(count));
    DBGrid1->resizeColumnsToContents();
}

void Tfrm_Kolcsonzesek::aVisszakapExecute()
{
    // The row comes from the grid's current index, or from the query's current row when the grid
    // has none.
    const int row = DBGrid1->currentIndex().isValid() ? DBGrid1->currentIndex().row()
                                                      : QryKolcsonzes->currentRow();
    if (row < 0 || !QryKolcsonzes->hasRow(row))
        return;
    const Row r = QryKolcsonzes->rowAt(row);
    // The cassette number is read from column 0 before the question is asked and before any
    // reload.
    const int cassette = r.value(0).toInt();
    if (!AskYesNo(QStringLiteral("Valóban visszaveszed a tételt?"), QStringLiteral("Megerősítés"),
                  this))
        return;
    catalogue::TakeBack(db_, cassette);
    // After reload the same row index is selected, which now shows the next loan. If that row is
    // gone, the cursor goes to the last row: 5 rows with row 4 taken back leave 4, so row 3 is
    // selected. An empty list gets no move.
    reload();
    if (QryKolcsonzes->hasRow(row))
        QryKolcsonzes->moveTo(row);
    else if (QryKolcsonzes->recordCount() > 0)
        QryKolcsonzes->last();
}

bool Tfrm_Kolcsonzesek::IsOverdueRow(int row) const
{
    // The keses column's index is looked up on every call; the cell painter calls this once per
    // painted cell.
    return QryKolcsonzes->hasRow(row) &&
           !QryKolcsonzes->valueAt(row, QryKolcsonzes->indexOf(QStringLiteral("keses"))).isNull();
}

void Tfrm_Kolcsonzesek::aElozmenyekExecute()
{
    const int row = DBGrid1->currentIndex().isValid() ? DBGrid1->currentIndex().row()
                                                      : QryKolcsonzes->currentRow();
    // The borrower comes from column 2 of the current row; with no row, an empty name is passed
    // on.
    QString borrower;
    if (row >= 0 && QryKolcsonzes->hasRow(row))
        borrower = QryKolcsonzes->rowAt(row).value(2).toString();
    OpenBorrowerHistory(db_, borrower, settings_, this);
}

void Tfrm_Kolcsonzesek::aExcelbeExecute()
{
    // The whole query is exported, with the file name given here as the proposal.
    ExportDelimited(*QryKolcsonzes, QStringLiteral("Kölcsönzések.csv"), settings_, this);
}

void Tfrm_Kolcsonzesek::aExcelbeXlsxExecute()
{
    ExportXlsx(*QryKolcsonzes, QStringLiteral("Kölcsönzések.xlsx"), QStringLiteral("Kölcsönzések"),
               this);
}

void Tfrm_Kolcsonzesek::aNyomtatExecute()
{
    // Prints the rows the query currently holds.
    PrintLoans(*QryKolcsonzes, settings_, this);
}

Tfrm_KolcsonzoElozmeny::Tfrm_KolcsonzoElozmeny(Database& db, const QString& borrower,
                                               const Settings& settings, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_KolcsonzoElozmeny"));
    setWindowTitle(QStringLiteral("Kölcsönző előzményei"));
    resize(480, 360);

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // The borrower names are loaded once, when the dialog is built.
    ComboBox1->addItems(catalogue::BorrowerNames(db));
    // findText gives -1 for a name not in the list, which leaves the combo box with no current
    // item.
    ComboBox1->setCurrentIndex(ComboBox1->findText(borrower));
    auto* label = new QLabel(QStringLiteral("&Kölcsönző:"), this);
    label->setBuddy(ComboBox1);

    QryElozmeny = new Query(db, this);
    QryElozmeny->setObjectName(QStringLiteral("QryElozmeny"));
    DBGrid1 = new TThemeDBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setAccessibleName(QStringLiteral("Kölcsönzött kazetták"));
    DBGrid1->setModel(new DataSetModel(QryElozmeny, DBGrid1));
    LinkToDataSet(DBGrid1, QryElozmeny);

    auto* close = new QPushButton(QStringLiteral("Bezár"), this);
    close->setObjectName(QStringLiteral("Button1"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(ComboBox1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(close);
    auto* column = new QVBoxLayout(this);
    column->addLayout(top);
    column->addWidget(DBGrid1, 1);
    column->addLayout(bottom);

    // This is connected after the initial selection, so that selection does not trigger a load;
    // the explicit reload below does the first load.
    connect(ComboBox1, &QComboBox::currentTextChanged, this,
            [this] { RunGuarded(this, [this] { reload(); }); });
    SetupDialog(this, settings, QStringLiteral("frm_KolcsonzoElozmeny"), true, false);
    reload();
}

void Tfrm_KolcsonzoElozmeny::reload()
{
    if (QryElozmeny->isActive())
        QryElozmeny->close();
    // The query is prepared for the shown text, which is empty when no item is current.
    catalogue::PrepareBorrowerHistoryQuery(*QryElozmeny, ComboBox1->currentText());
    QryElozmeny->open();
    DBGrid1->resizeColumnsToContents();
}

void OpenBorrowerHistory(Database& db, const QString& borrower, const Settings& settings,
                         QWidget* parent)
{
    Tfrm_KolcsonzoElozmeny dialog(db, borrower, settings, parent);
    dialog.exec();
}

void OpenLoans(Database& db, const Settings& settings, QWidget* parent)
{
    Tfrm_Kolcsonzesek dialog(db, settings, parent);
    dialog.exec();
}
