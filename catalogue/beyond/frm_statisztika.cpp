/*
 * Builds the statistics dialog from one catalogue::CollectStatistics snapshot taken in the
 * constructor. It shows a summary table of totals and four chart tabs: three bar charts of counts
 * by name and a line chart by year. setCountAxis gives every count axis whole-number ticks. views_
 * keeps the chart views in tab order, so saveChart can render the page at a tab's index to a PNG.
 * aMentesPngExecute asks for a file name and reports the result.
 */
#include "catalogue/beyond/frm_statisztika.h"

#include "catalogue/ui/formhelpers.h"
#include "common/filedialogs.h"
#include "common/messages.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace {

QString emptyName(const QString& name)
{
    // An empty name gets a placeholder label, so its bar still has a name.
    return name.isEmpty() ? QStringLiteral("(nincs megadva)") : name;
}

// Bars of the largest groups, most first; the rest share one bar, so that a
// catalogue of many genres still has readable names under its bars.
constexpr int MaxBars = 40;

// A count axis from 0 with ticks on whole numbers only (1, 2, 5, 10, 20 … apart,
// at most ten steps): with the default five ticks a small count read "0 0 1 1 2".
void setCountAxis(QValueAxis* axis, int most)
{
    // Leaves headroom of about an eighth, plus one, above the largest count, and is at least 1.
    // For most = 37, wanted = 42.
    const int wanted = std::max(1, most + most / 8 + 1);
    int step = 1;
    // The break leaves only the inner loop; the outer condition then stops once step × 10 covers
    // wanted. For 42: 1 and 2 are too small, and 5 fits, since 50 ≥ 42.
    for (int scale = 1; wanted > step * 10; scale *= 10)
        for (int m : {1, 2, 5}) {
            step = m * scale;
            if (wanted <= step * 10)
                break;
        }
    // Rounds wanted up to a whole step: 42 with step 5 gives 45, with ticks 0, 5 … 45, which is
    // ten ticks. A count of 0 gives the range 0–1 with two ticks.
    const int top = (wanted + step - 1) / step * step;
    axis->setRange(0, top);
    axis->setTickCount(top / step + 1);
    axis->setLabelFormat(QStringLiteral("%d"));
}

QChartView* barChart(const QString& title, const QList<catalogue::CountByName>& counts,
                     QWidget* parent)
{
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    auto* set = new QBarSet(QStringLiteral("felvételek"));
    QStringList names;
    int most = 0;
    int rest = 0;
    for (int i = 0; i < counts.size(); ++i) {
        // With more than MaxBars groups, the first 39 get their own bars and the rest are summed
        // into one: 45 groups give 39 bars plus a sixth-of-the-rest bar for the last 6. Exactly 40
        // groups are all shown.
        if (i >= MaxBars - 1 && counts.size() > MaxBars) {
            rest += counts.at(i).count;
            continue;
        }
        *set << counts.at(i).count;
        // The axis drops a name it already holds: number the bars' names apart.
        QString name = emptyName(counts.at(i).name);
        // Spaces are added until the name is unique, so two empty names become the placeholder and
        // the placeholder with one trailing space.
        while (names.contains(name))
            name += QLatin1Char(' ');
        names << name;
        most = std::max(most, counts.at(i).count);
    }
    if (rest > 0) {
        *set << rest;
        names << QStringLiteral("(többi)");
        most = std::max(most, rest);
    }
    set->setColor(QColor(92, 138, 196));
    auto* series = new QBarSeries;
    series->append(set);
    chart->addSeries(series);
    auto* axisNames = new QBarCategoryAxis;
    axisNames->append(names);
    // More than six bars get vertical labels.
    axisNames->setLabelsAngle(names.size() > 6 ? -90 : 0);
    axisNames->setTruncateLabels(false);
    chart->addAxis(axisNames, Qt::AlignBottom);
    series->attachAxis(axisNames);
    auto* values = new QValueAxis;
    setCountAxis(values, most);
    chart->addAxis(values, Qt::AlignLeft);
    series->attachAxis(values);
    auto* view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

QChartView* yearChart(const QList<catalogue::CountByYear>& years, QWidget* parent)
{
    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("Felvételek évenként"));
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    auto* line = new QLineSeries;
    auto* points = new QScatterSeries;
    points->setMarkerSize(6);
    int most = 0;
    // A year without recordings between two with them is a zero, not a straight line across.
    int next = years.isEmpty() ? 0 : years.first().year;
    for (const catalogue::CountByYear& y : years) {
        for (; next < y.year; ++next)
            line->append(next, 0);
        line->append(y.year, y.count);
        points->append(y.year, y.count);
        most = std::max(most, y.count);
        next = y.year + 1;
    }
    chart->addSeries(line);
    chart->addSeries(points);
    auto* x = new QValueAxis;
    // With no years, the axis spans 2000–2001. A single year is widened to the following year, so
    // the range is never zero wide.
    const int first = years.isEmpty() ? 2000 : years.first().year;
    const int last = years.isEmpty() ? 2001 : std::max(years.last().year, first + 1);
    x->setRange(first, last);
    x->setLabelFormat(QStringLiteral("%d"));
    // There is one tick per year, up to 11 ticks.
    x->setTickCount(std::min(last - first + 1, 11));
    auto* y = new QValueAxis;
    setCountAxis(y, most);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (QAbstractSeries* s :
         {static_cast<QAbstractSeries*>(line), static_cast<QAbstractSeries*>(points)}) {
        s->attachAxis(x);
        s->attachAxis(y);
    }
    // The markers take the line's colour, read after both series are in the chart.
    points->setColor(line->color());
    auto* view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

} // namespace

QString HoursText(qint64 minutes)
{
    // The sign is written apart from the magnitude, so -75 gives "-1 óra 15 perc" and 125 gives "2
    // óra 05 perc".
    const QString sign = minutes < 0 ? QStringLiteral("-") : QString();
    minutes = std::abs(minutes);
    return QStringLiteral("%1%2 óra %3 perc")
        .arg(sign)
        .arg(minutes / 60)
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

Tfrm_Statisztika::Tfrm_Statisztika(Database& db, const Settings& settings, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_Statisztika"));
    setWindowTitle(QStringLiteral("Statisztika"));
    resize(760, 600);
    stats_ = catalogue::CollectStatistics(db);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::RichText);
    // Each arg fills the lowest placeholder still left, so the two-string arg fills %3 and %4 with
    // recorded and free time, and the lent count fills %5.
    Label1->setText(
        QStringLiteral(
            "<table cellspacing='0' cellpadding='2'>"
            "<tr><td>Kazetták:</td><td align='right'><b>%1</b></td>"
            "<td width='30'></td><td>Felvett idő:</td><td align='right'><b>%3</b></td></tr>"
            "<tr><td>Felvételek:</td><td align='right'><b>%2</b></td>"
            "<td></td><td>Szabad idő:</td><td align='right'><b>%4</b></td></tr>"
            "<tr><td>Kölcsönadva:</td><td align='right'><b>%5</b></td></tr></table>")
            .arg(stats_.cassettes)
            .arg(stats_.recordings)
            .arg(HoursText(stats_.minutesRecorded), HoursText(stats_.minutesFree))
            .arg(stats_.lent));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The views must stay in the same order as the tab names below, because saveChart finds a
    // chart by its tab index.
    views_ = {
        barChart(QStringLiteral("Felvételek műfajonként"), stats_.byGenre, PageControl1),
        barChart(QStringLiteral("Felvételek a kazetta típusa szerint"), stats_.byType,
                 PageControl1),
        barChart(QStringLiteral("Felvételek minőség szerint"), stats_.byQuality, PageControl1),
        yearChart(stats_.byYear, PageControl1)};
    const QStringList tabs{QStringLiteral("Műfajok"), QStringLiteral("Típusok"),
                           QStringLiteral("Minőség"), QStringLiteral("Évek")};
    for (int i = 0; i < views_.size(); ++i)
        PageControl1->addTab(views_.at(i), tabs.at(i));

    auto* save = new QPushButton(QStringLiteral("Mentés PNG-be..."), this);
    save->setObjectName(QStringLiteral("Button1"));
    auto* close = new QPushButton(QStringLiteral("Bezár"), this);
    close->setObjectName(QStringLiteral("Button2"));
    for (QPushButton* b : {save, close})
        b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(save);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* column = new QVBoxLayout(this);
    column->addWidget(Label1);
    column->addWidget(PageControl1, 1);
    column->addLayout(buttons);
    connect(save, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { aMentesPngExecute(); }); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    SetupDialog(this, settings, QStringLiteral("frm_Statisztika"), true, false);
}

bool Tfrm_Statisztika::saveChart(int page, const QString& path) const
{
    // value() gives null for an index out of range, e.g. -1 when there is no current tab, and then
    // false is returned.
    QChartView* view = views_.value(page);
    if (!view)
        return false;
    // A chart never shown still has its size to be drawn at.
    if (!view->isVisible())
        view->resize(PageControl1->size().expandedTo(QSize(640, 420)));
    // The view is rendered to a pixmap and written as PNG; a failed write returns false.
    return view->grab().save(path, "PNG");
}

bool Tfrm_Statisztika::aMentesPngExecute()
{
    const int page = PageControl1->currentIndex();
    SaveFileRequest request;
    request.caption = QStringLiteral("Grafikon mentése");
    // The file name proposed is the current tab's title plus ".png".
    request.proposed = PageControl1->tabText(page) + QStringLiteral(".png");
    request.filter = QStringLiteral("PNG képek (*.png);;Minden állomány (*)");
    request.defaultSuffix = QStringLiteral("png");
    const QString path = AskSaveFileName(request, this);
    // An empty path means the user cancelled; no message is shown.
    if (path.isEmpty())
        return false;
    if (!saveChart(page, path)) {
        ShowError(QStringLiteral("A kép nem menthető: ") + path, this);
        return false;
    }
    ShowInfo(path + QStringLiteral(" file kész."), this);
    return true;
}

void OpenStatistics(Database& db, const Settings& settings, QWidget* parent)
{
    Tfrm_Statisztika dialog(db, settings, parent);
    dialog.exec();
}
