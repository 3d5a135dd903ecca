// The main window's two lists: master and detail, quick search, sorting,
// painting, column widths and font size.
#include "catalogue/data/datasetmodel.h"
#include "catalogue/main/frm_main.h"
#include "catalogue/main/listpanel.h"
#include "catalogue/ui/mainlists.h"
#include "catalogue/ui/settings.h"
#include "catalogue/ui/themedbgrid.h"
#include "common/application.h"
#include "common/values.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyleOptionViewItem>

namespace {

const QIcon& redBall()
{
    static const QIcon icon(QStringLiteral(":/icons/redball"));
    return icon;
}

} // namespace

void Tfrm_Main::connectLists()
{
    connect(TblVK, &DataSet::afterScroll, this, &Tfrm_Main::TblVKAfterScroll);
    for (auto signal :
         {&DataSet::afterScroll, &DataSet::afterPost, &DataSet::afterCancel, &DataSet::reset})
        connect(TblVK, signal, this, &Tfrm_Main::showCassetteDetails);
    for (auto signal :
         {&DataSet::afterScroll, &DataSet::afterPost, &DataSet::afterCancel, &DataSet::reset})
        connect(TblFelvetel, signal, this, &Tfrm_Main::showRecordingDetails);
    connect(TblVK, &DataSet::currentRowChanged, this, &Tfrm_Main::ShowRecordCount);

    pVK->onEdit = [this] { action(QStringLiteral("aSzerkeszt"))->trigger(); };
    pFelvetel->onEdit = [this] { action(QStringLiteral("aFelvSzerkeszt"))->trigger(); };
    pVK->afterSort = [this] { ShowRecordCount(); };
    pVK->popupMenu = PopupMenu1;
    pFelvetel->popupMenu = PopupMenu2;

    DBGrid1->setCellPainter([this](QPainter* p, const QStyleOptionViewItem& o,
                                   const QModelIndex& i) { paintCassetteCell(p, o, i); });
    DBGrid2->setCellPainter([this](QPainter* p, const QStyleOptionViewItem& o,
                                   const QModelIndex& i) { paintRecordingCell(p, o, i); });
    // The grids get their columns when the tables open: only then can they be
    // sized and the sort column marked.
    connect(TblVK, &DataSet::afterOpen, this, [this] {
        DBGrid1->setColumnWidth(0, 47);
        DBGrid1->setColumnWidth(4, 109);
        MarkSortColumn(DBGrid1, pVK->sortColumn());
        pVK->resizeColumns();
    });
    connect(TblFelvetel, &DataSet::afterOpen, this, [this] {
        DBGrid2->setColumnWidth(1, 146);
        MarkSortColumn(DBGrid2, pFelvetel->sortColumn());
        pFelvetel->resizeColumns();
    });
}

void Tfrm_Main::paintCassetteCell(QPainter* p, const QStyleOptionViewItem& option,
                                  const QModelIndex& index)
{
    if (!TblVK->isActive())
        return;
    const bool selected = option.state & QStyle::State_Selected;
    const int row = index.row();
    const QVariant lent = TblVK->valueAt(row, TblVK->indexOf(QStringLiteral("kolcsonadva")));
    const QVariant vk = TblVK->valueAt(row, TblVK->indexOf(QStringLiteral("vk")));
    auto background =
        CassetteCellBackground(selected, vk, row + 1, index.column() == pVK->sortColumn(), lent,
                               palette().color(QPalette::Button));
    if (!selected && index.column() != pVK->sortColumn() && !vk.isNull() &&
        overdue_.contains(vk.toInt()))
        background = OverdueLoanColor;
    if (index.column() == 0) {
        // The lending column shows a red ball for a lent cassette, never the letter.
        QColor fill = background.value_or(selected ? option.palette.color(QPalette::Highlight)
                                                   : DBGrid1->columnColor(0));
        p->fillRect(option.rect, fill);
        if (lent.toString() == QLatin1String("I"))
            redBall().paint(p, QRect(option.rect.left() + 15, option.rect.top(), 16, 16));
        return;
    }
    if (background)
        DBGrid1->drawCellText(p, option, index, *background);
}

void Tfrm_Main::paintRecordingCell(QPainter* p, const QStyleOptionViewItem& option,
                                   const QModelIndex& index)
{
    if (!TblFelvetel->isActive())
        return;
    const bool selected = option.state & QStyle::State_Selected;
    const auto background = RecordingCellBackground(
        selected,
        TblFelvetel->valueAt(index.row(), TblFelvetel->indexOf(QStringLiteral("felvetel"))),
        index.column() == pFelvetel->sortColumn());
    if (background)
        DBGrid2->drawCellText(p, option, index, *background);
}

void Tfrm_Main::showCassetteDetails()
{
    const bool any =
        TblVK->isActive() && (TblVK->currentRow() >= 0 || TblVK->state() == DataSet::State::Insert);
    DBMemo2->setPlainText(any ? MemoShownText(TblVK->displayText(QStringLiteral("megjegyzes")))
                              : QString());
    lblDatKolcs_->setText(any ? TblVK->displayText(QStringLiteral("dat_kolcs")) : QString());
    lblKinek_->setText(any ? TblVK->displayText(QStringLiteral("kinek")) : QString());
}

void Tfrm_Main::showRecordingDetails()
{
    const bool any = TblFelvetel->isActive() && (TblFelvetel->currentRow() >= 0 ||
                                                 TblFelvetel->state() == DataSet::State::Insert);
    const auto text = [&](const char* field) {
        return any ? TblFelvetel->displayText(QLatin1String(field)) : QString();
    };
    DBMemo1->setPlainText(MemoShownText(text("megjegyzes")));
    lblCim_->setText(text("cim"));
    lblSzereplok_->setText(text("szereplok"));
    lblMinoseg_->setText(text("minoseg_nev"));
    lblRendezte_->setText(text("rendezte"));
    lblMufaj_->setText(text("mufaj_nev"));
    lblTrack_->setText(text("felvetel"));
}

void Tfrm_Main::applyFontSize()
{
    QFont f = font();
    f.setPointSize(settings_.fontSize());
    setFont(f);
    for (QLineEdit* edit : {Edit1, Edit2}) {
        QFont ef = edit->font();
        ef.setPointSize(settings_.fontSize());
        edit->setFont(ef);
    }
    // The columns that must show their values whole need more room in a larger font.
    pVK->resizeColumns();
    pFelvetel->resizeColumns();
}

void Tfrm_Main::aBetuNovelExecute()
{
    // The main window and every window open follow the settings' signal.
    settings_.setFontSize(FontSizeUp(settings_.fontSize()));
}

void Tfrm_Main::aBetuCsokkentExecute()
{
    settings_.setFontSize(FontSizeDown(settings_.fontSize()));
}
