/*
 * Offers the HTML export of a grid and turns the grid's visible columns into page columns. The
 * constructor proposes a path from the HTML folder setting and the title. WritePage, shared by
 * "OK" and "E-Mail", reads the columns and data set from the grid's model at that moment, writes
 * the page through WriteHtmlFile under RunGuarded with a progress callback that takes window
 * events, and opens the file when asked. busy_ keeps the buttons off and Esc ignored while a page
 * is being written.
 */
#include "catalogue/export/frm_roza2veze.h"

#include "catalogue/data/dataset.h"
#include "catalogue/data/datasetmodel.h"
#include "catalogue/export/mapimail.h"
#include "catalogue/ui/exportcontrols.h"
#include "catalogue/ui/formhelpers.h"
#include "catalogue/ui/opendocument.h"
#include "catalogue/ui/settings.h"
#include "catalogue/ui/themedbgrid.h"
#include "common/application.h"
#include "common/errors.h"
#include "common/text.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Throws when the grid is null, its model is not a DataSetModel, or the model has no data set, so
// callers may use dataSet() without checking.
const DataSetModel* modelOf(const QTableView* grid)
{
    const auto* model = grid ? qobject_cast<const DataSetModel*>(grid->model()) : nullptr;
    if (!model || !model->dataSet())
        throw ZelmoError(QStringLiteral("A rács nem mutat adatokat."));
    return model;
}

} // namespace

QList<HtmlColumn> GridColumns(const QTableView* grid)
{
    const DataSetModel* model = modelOf(grid);
    const DataSet* dataSet = model->dataSet();
    const QHeaderView* header = grid->horizontalHeader();
    QList<HtmlColumn> columns;
    // Walks visual positions, so the page's columns follow the order the user arranged them in;
    // each is mapped back to its logical index for the model and header lookups.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        const int field = model->fieldOfColumn(logical);
        // A negative field means the column has no field behind it.
        if (field < 0 || header->isSectionHidden(logical))
            continue;
        HtmlColumn c;
        c.field = field;
        c.caption = model->headerData(logical, Qt::Horizontal).toString();
        // The share is of the grid control's width, not of the sum of column widths, so the
        // percentages need not add up to 100.
        c.widthPercent = WidthPercent(grid->columnWidth(logical), grid->width());
        c.alignment = dataSet->field(field).alignment();
        columns << c;
    }
    return columns;
}

Tfrm_Roza2Veze::Tfrm_Roza2Veze(TThemeDBGrid* grid, const QString& title, const QString& subtitle,
                               const QString& groupField, const Settings& settings, QWidget* parent)
    : QDialog(parent), grid_(grid), title_(title), subtitle_(subtitle), groupField_(groupField)
{
    setObjectName(QStringLiteral("frm_Roza2Veze"));
    setWindowTitle(QStringLiteral("HTML export"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    Label1 = new QLabel(QStringLiteral("Mentés helye"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    const QString name = SafeFileName(title) + QStringLiteral(".htm");
    QString folder = settings.htmlDir();
    // A folder setting of "C:/Web" becomes "C:/Web/" before the name is appended; an empty setting
    // leaves the bare file name.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    Edit1 = new QLineEdit(QDir::toNativeSeparators(folder + name), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMinimumWidth(320);
    Label1->setBuddy(Edit1);
    ColourOnFocus(Edit1);
    SpeedButton1 = NewBrowseButton(this);

    CheckBox1 = new QCheckBox(QStringLiteral("Mentés után megnyitás"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setChecked(true);

    BitBtn3 = new QPushButton(QStringLiteral("E-Mail"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn3->setAutoDefault(false);
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Mégsem"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setAutoDefault(false);

    ProgressBar1 = NewExportProgressBar(this);

    auto* file = new QHBoxLayout;
    file->addWidget(Edit1, 1);
    file->addWidget(SpeedButton1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn3);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(file);
    layout->addWidget(CheckBox1);
    layout->addLayout(buttons);
    layout->addWidget(ProgressBar1);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(SpeedButton1, &QToolButton::clicked, this, &Tfrm_Roza2Veze::SpeedButton1Click);
    connect(BitBtn1, &QPushButton::clicked, this, &Tfrm_Roza2Veze::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &Tfrm_Roza2Veze::reject);
    connect(BitBtn3, &QPushButton::clicked, this, &Tfrm_Roza2Veze::BitBtn3Click);

    SetupDialog(this, settings, QStringLiteral("frm_Roza2Veze"), false, false);
}

void Tfrm_Roza2Veze::setBusy(bool busy)
{
    // There is no stop button here: all three buttons go dark until the page is written.
    busy_ = busy;
    // The window answers input while the page is written, but one page at a time.
    BitBtn1->setEnabled(!busy);
    BitBtn2->setEnabled(!busy);
    BitBtn3->setEnabled(!busy);
}

bool Tfrm_Roza2Veze::WritePage()
{
    // Guards against a second click taken during processEvents in the progress callback.
    if (busy_)
        return false;
    const QString path = Edit1->text();
    setBusy(true);
    const bool written = RunGuarded(this, [&] {
        // Read at each write, so a grid rearranged between two writes is exported as it now
        // stands.
        const QList<HtmlColumn> columns = GridColumns(grid_);
        DataSet& dataSet = *modelOf(grid_)->dataSet();
        ProgressBar1->setRange(0, std::max(1, dataSet.recordCount()));
        ProgressBar1->setValue(0);
        HtmlPageOptions options;
        options.title = title_;
        options.subtitle = subtitle_;
        options.groupField = groupField_;
        options.written = QDateTime::currentDateTime();
        // Events are taken after every progress report, with no time throttle.
        WriteHtmlFile(path, dataSet, columns, options, [this](int count) {
            ProgressBar1->setValue(count);
            QCoreApplication::processEvents();
        });
        ProgressBar1->setValue(0);
    });
    // Reached whether RunGuarded reported success or failure, so the buttons always come back.
    setBusy(false);
    // Only a page that was written is opened.
    if (written && CheckBox1->isChecked())
        OpenDocument(path);
    return written;
}

void Tfrm_Roza2Veze::BitBtn1Click()
{
    if (WritePage())
        accept();
}

void Tfrm_Roza2Veze::BitBtn3Click()
{
    // Unticks "Mentés után megnyitás" so that mailing does not also open the page; the box stays
    // unticked for a later "OK".
    CheckBox1->setChecked(false);
    if (WritePage())
        SendMapiMail(QStringLiteral("Html küldés"), QStringLiteral("Html küldés"), Edit1->text());
}

void Tfrm_Roza2Veze::SpeedButton1Click()
{
    BrowseForSaveFile(Edit1, QStringLiteral("HTML dokumentum (*.htm *.html)"),
                      QStringLiteral("htm"));
}

void Tfrm_Roza2Veze::reject()
{
    // Esc and "Mégsem" do nothing while the page is written.
    if (busy_)
        return;
    QDialog::reject();
}
