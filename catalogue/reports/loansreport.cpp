/*
 * Lays out the loans overview over rows the caller already holds and hands it to the shared print
 * selection. Unlike the list reports it runs no query: the constructor fills the page header,
 * detail and footer bands and then builds the layout over the given rows at once, so layout() can
 * be used straight after construction.
 */
#include "catalogue/reports/loansreport.h"

#include "catalogue/reports/listreports.h"

using namespace report;

namespace {

// Every face here is Tahoma; only the size and the bold and italic flags vary.
Font font(double size, bool bold = false, bool italic = false)
{
    return Font{QStringLiteral("Tahoma"), size, bold, italic};
}

} // namespace

TqrKolcsonzesek::TqrKolcsonzesek(DataSet& loans)
{
    Definition& d = definition;
    d.title = QStringLiteral("Kölcsönzések");
    const Font heading = font(9, false, true);
    const Font plain = font(9);

    d.pageHeader.height = 16;
    d.pageHeader.frame = FrameBottom;
    Element title = Label(d.title, 0, 1.3, 0, 0, Qt::AlignLeft, font(16, true));
    title.autoSize = true;
    // The headings at top 11 share their lefts with the detail fields (0, 52, 74, 106, 136, 166),
    // and only "napja" is right-aligned, like its number.
    d.pageHeader.elements = {
        title,
        Label(QStringLiteral("kinek"), 0, 11, 50, 0, Qt::AlignLeft, heading),
        Label(QStringLiteral("kazetta"), 52, 11, 20, 0, Qt::AlignLeft, heading),
        Label(QStringLiteral("típus"), 74, 11, 30, 0, Qt::AlignLeft, heading),
        Label(QStringLiteral("kölcsönadva"), 106, 11, 28, 0, Qt::AlignLeft, heading),
        Label(QStringLiteral("határidő"), 136, 11, 28, 0, Qt::AlignLeft, heading),
        Label(QStringLiteral("napja"), 166, 11, 24, 0, Qt::AlignRight, heading),
    };

    d.detail.height = 5.3;
    d.detail.elements = {
        DataField(QStringLiteral("kinek"), 0, 0.6, 50, 0, Qt::AlignLeft, font(9, true)),
        DataField(QStringLiteral("vk"), 52, 0.6, 20, 0, Qt::AlignLeft, plain),
        DataField(QStringLiteral("tipus_nev"), 74, 0.6, 30, 0, Qt::AlignLeft, plain),
        DataField(QStringLiteral("dat_kolcs"), 106, 0.6, 28, 0, Qt::AlignLeft, plain),
        DataField(QStringLiteral("hatarido"), 136, 0.6, 28, 0, Qt::AlignLeft, plain),
        DataField(QStringLiteral("napok"), 166, 0.6, 24, 0, Qt::AlignRight, plain),
    };

    d.pageFooter = ListFooter(QStringLiteral("Zelmo"), d.title, QStringLiteral("qrKolcsonzesek"),
                              {1.3, 4.0, 6.6});
    // The layout is made last, once every band of the definition is set.
    layout_ = std::make_unique<Layout>(definition, loans);
}

void PrintLoans(DataSet& loans, const Settings& settings, QWidget* parent)
{
    TqrKolcsonzesek report(loans);
    // The same rows are both laid out and exported, under fixed file names.
    RunPrintSelection(report.layout(), loans, QStringLiteral("Kölcsönzések.csv"),
                      QStringLiteral("Kölcsönzések.xlsx"), settings, parent);
}
