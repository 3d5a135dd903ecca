/*
 * Drives a TThemeDBGrid over a 5 by 3 QStandardItemModel and checks its painting and mouse
 * handling by reading pixels from grabbed images. A proxy style paints each header section in one
 * flat colour per state, and initTestCase fixes the application palette once, so a single pixel
 * shows which state or colour role the grid used. Before each test, init builds a fresh model and
 * grid with 80-pixel columns, and cleanup deletes both, so tests share no state. Helpers find
 * title points and cell rectangles in grid coordinates, and inkBox measures where anything differs
 * from a background colour.
 */
#include "catalogue/ui/themedbgrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyleOptionHeader>
#include <QtTest>

namespace {

// Colours for the three title states, the empty header area and the palette roles set in
// initTestCase. All of them differ from each other and from black and white, so a sampled pixel
// names its source.
const QColor NormalTitle(180, 190, 255);
const QColor HotTitle(170, 240, 170);
const QColor PressedTitle(250, 170, 170);
const QColor HeaderBackground(220, 220, 220);
const QColor Base(255, 255, 255);
const QColor ButtonFace(200, 200, 180);
const QColor Highlight(40, 60, 160);

// Paints each header state in a flat colour of its own, so a test can tell
// from a pixel which state the grid asked the style for.
class FlatHeaderStyle : public QProxyStyle
{
public:
    // Builds on Fusion for every element this proxy does not paint itself.
    FlatHeaderStyle() : QProxyStyle(QStringLiteral("fusion")) {}

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_HeaderSection) {
            QColor colour = NormalTitle;
            // Sunken is tested first, so a pressed title under the pointer shows the pressed
            // colour, not the hot one.
            if (option->state & State_Sunken)
                colour = PressedTitle;
            else if (option->state & State_MouseOver)
                colour = HotTitle;
            // Only the section background is filled here; the caption pixels that inkBox later
            // finds are whatever is drawn on top of this flat colour.
            painter->fillRect(option->rect, colour);
            return;
        }
        if (element == CE_HeaderEmptyArea) {
            painter->fillRect(option->rect, HeaderBackground);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

// Returns the smallest rectangle holding every pixel of area that differs from background, or a
// null QRect if the area is all background; uniting with a null QRect yields the other rectangle.
// Example: differing pixels at (5,3) and (9,7) give QRect(5,3,5,5).
QRect inkBox(const QImage& image, const QRect& area, const QColor& background)
{
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) != background)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

class TestThemeDBGrid : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cutCellsEndInAnEllipsis_data();
    void cutCellsEndInAnEllipsis();
    void initTestCase();
    void init();
    void cleanup();
    void titleStates_data();
    void titleStates();
    void pressedCaptionMovesRightAndDown();
    void titleClick_data();
    void titleClick();
    void pressOnAColumnBorderResizesAndPressesNoTitle();
    void currentRowShowsTheArrow();
    void dataCellsArePaintedWithoutACellPainter();
    void cellPainterPaintsOverTheStandardCell();
    void markSortColumn();
    void selectionIsTheCurrentRow();

private:
    // The helpers read the live grid, so they follow the current column widths and header sizes.
    QImage shot() const;
    QColor titleColour(int column) const;
    QPoint titlePoint(int column) const;
    QRect cellRect(int row, int column) const;

    // Owned by the test: init creates both for every test function and cleanup deletes them.
    QStandardItemModel* model_ = nullptr;
    TThemeDBGrid* grid_ = nullptr;
};

void TestThemeDBGrid::initTestCase()
{
    // QApplication takes ownership of the style, which is set once for the whole run before any
    // grid is built.
    QApplication::setStyle(new FlatHeaderStyle);
    // Fixed colour roles let the tests compare pixels directly with Base, ButtonFace and
    // Highlight.
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Base, Base);
    palette.setColor(QPalette::Button, ButtonFace);
    palette.setColor(QPalette::Highlight, Highlight);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::ButtonText, Qt::black);
    QApplication::setPalette(palette);
}

void TestThemeDBGrid::init()
{
    model_ = new QStandardItemModel(5, 3);
    model_->setHorizontalHeaderLabels(
        {QStringLiteral("vk"), QStringLiteral("hossz"), QStringLiteral("típus")});
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 3; ++column)
            model_->setItem(row, column, new QStandardItem(QStringLiteral("W%1").arg(row)));
    grid_ = new TThemeDBGrid;
    grid_->setModel(model_);
    for (int column = 0; column < 3; ++column)
        grid_->setColumnWidth(column, 80);
    grid_->resize(320, 200);
    grid_->show();
    // Waits until the window is exposed before any test grabs it or sends mouse events.
    QVERIFY(QTest::qWaitForWindowExposed(grid_));
    // Qt drops a move to where the pointer already is: start every test off the titles.
    QTest::mouseMove(grid_->viewport(), grid_->viewport()->rect().center());
}

void TestThemeDBGrid::cleanup()
{
    delete grid_;
    delete model_;
}

QImage TestThemeDBGrid::shot() const
{
    // Converting to RGB32 gives opaque pixels, so pixelColor can be compared with the plain QColor
    // constants.
    return grid_->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A point of the title, in the title header's coordinates, clear of its caption.
QPoint TestThemeDBGrid::titlePoint(int column) const
{
    QHeaderView* header = grid_->horizontalHeader();
    // This point lies 8 pixels inside the section's right edge, at half the header height. With
    // 80-pixel columns that is x = 72 for column 0 and x = 152 for column 1, away from the border
    // where a press starts a resize.
    return QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) - 8,
                  header->height() / 2);
}

QColor TestThemeDBGrid::titleColour(int column) const
{
    QHeaderView* header = grid_->horizontalHeader();
    // The point is mapped into grid coordinates because shot() images the whole grid.
    const QPoint p = header->mapTo(grid_, titlePoint(column));
    return shot().pixelColor(p);
}

QRect TestThemeDBGrid::cellRect(int row, int column) const
{
    // visualRect is in viewport coordinates; moving its corner into grid coordinates makes it
    // match the grabbed image.
    const QRect r = grid_->visualRect(model_->index(row, column));
    return QRect(grid_->viewport()->mapTo(grid_, r.topLeft()), r.size());
}

void TestThemeDBGrid::titleStates_data()
{
    QTest::addColumn<bool>("allow");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QColor>("colour1");
    QTest::addColumn<QColor>("colour2");
    // Steps on title 1: m = move onto it, p = left press, r = release, x = move onto title 2,
    // l = the mouse leaves the titles.
    QTest::newRow("normal") << true << "" << NormalTitle << NormalTitle;
    QTest::newRow("hot") << true << "m" << HotTitle << NormalTitle;
    // Moving on to title 2 makes it hot, and title 1 drops back to normal.
    QTest::newRow("hot moves on") << true << "mx" << NormalTitle << HotTitle;
    QTest::newRow("pressed") << true << "mp" << PressedTitle << NormalTitle;
    // A press alone, with no move before it, must still give the pressed look.
    QTest::newRow("pressed without a move") << true << "p" << PressedTitle << NormalTitle;
    QTest::newRow("released") << true << "mpr" << NormalTitle << NormalTitle;
    QTest::newRow("left") << true << "ml" << NormalTitle << NormalTitle;
    // Leaving the titles while pressed clears the pressed look as well.
    QTest::newRow("leaving ends the press") << true << "mpl" << NormalTitle << NormalTitle;
    // With title clicks turned off, a press leaves the hot look as it is and the pressed colour
    // never appears.
    QTest::newRow("no title click: stays hot") << false << "mp" << HotTitle << NormalTitle;
    QTest::newRow("no title click: never pressed") << false << "p" << NormalTitle << NormalTitle;
}

void TestThemeDBGrid::titleStates()
{
    QFETCH(bool, allow);
    QFETCH(QString, steps);
    QFETCH(QColor, colour1);
    QFETCH(QColor, colour2);
    grid_->setAllowTitleClick(allow);
    QWidget* titles = grid_->horizontalHeader()->viewport();
    for (const QChar step : steps) {
        // Each step letter selects its case; any other character is ignored.
        switch (step.toLatin1()) {
        case 'm':
            QTest::mouseMove(titles, titlePoint(1));
            break;
        case 'x':
            QTest::mouseMove(titles, titlePoint(2));
            break;
        case 'p':
            QTest::mousePress(titles, Qt::LeftButton, {}, titlePoint(1));
            break;
        case 'r':
            QTest::mouseRelease(titles, Qt::LeftButton, {}, titlePoint(1));
            break;
        case 'l': {
            // The leave is delivered as an event straight to the titles viewport, not produced by
            // moving the mouse.
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(titles, &leave);
            break;
        }
        }
    }
    // No step touches title 0, so it must stay normal in every row.
    QCOMPARE(titleColour(0), NormalTitle);
    QCOMPARE(titleColour(1), colour1);
    QCOMPARE(titleColour(2), colour2);
    // Releases any press the row left held, so the grid is not left pressed when cleanup runs.
    if (steps.contains(QLatin1Char('p')) && !steps.contains(QLatin1Char('r')))
        QTest::mouseRelease(titles, Qt::LeftButton, {}, titlePoint(1));
}

void TestThemeDBGrid::pressedCaptionMovesRightAndDown()
{
    QHeaderView* header = grid_->horizontalHeader();
    // Section 1 as a rectangle in grid coordinates, to match the grabbed image.
    const QRect section(header->mapTo(grid_, QPoint(header->sectionViewportPosition(1), 0)),
                        QSize(header->sectionSize(1), header->height()));
    // With the normal title colour as the background, the ink box covers only the caption.
    const QRect normal = inkBox(shot(), section, NormalTitle);
    QVERIFY(!normal.isEmpty());
    // Left-aligned 2 pixels in, whatever the model's header alignment.
    QVERIFY2(normal.left() - section.left() >= 2 && normal.left() - section.left() <= 4,
             qPrintable(QString::number(normal.left() - section.left())));
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, titlePoint(1));
    const QRect pressed = inkBox(shot(), section, PressedTitle);
    // The whole caption must shift exactly one pixel right and one down, and keep its size.
    QCOMPARE(pressed, normal.translated(1, 1));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, titlePoint(1));
}

void TestThemeDBGrid::titleClick_data()
{
    QTest::addColumn<bool>("allow");
    QTest::addColumn<int>("releaseColumn");
    QTest::addColumn<bool>("releaseInTitles");
    QTest::addColumn<int>("clicked");
    QTest::newRow("click") << true << 2 << true << 2;
    // Turning title clicks off only removes the pressed look; the signal is still sent.
    QTest::newRow("no pressed look, still a click") << false << 2 << true << 2;
    // The press is always on title 2, so this row shows that the reported column is the one under
    // the release.
    QTest::newRow("column under the release") << true << 0 << true << 0;
    // A release below the header sends no titleClick.
    QTest::newRow("released below the titles") << true << 2 << false << -1;
}

void TestThemeDBGrid::titleClick()
{
    QFETCH(bool, allow);
    QFETCH(int, releaseColumn);
    QFETCH(bool, releaseInTitles);
    QFETCH(int, clicked);
    grid_->setAllowTitleClick(allow);
    QSignalSpy spy(grid_, &TThemeDBGrid::titleClick);
    QWidget* titles = grid_->horizontalHeader()->viewport();
    QTest::mousePress(titles, Qt::LeftButton, {}, titlePoint(2));
    QPoint release = titlePoint(releaseColumn);
    // Puts the release 20 pixels below the bottom of the titles viewport.
    if (!releaseInTitles)
        release.ry() += titles->height() + 20;
    QTest::mouseRelease(titles, Qt::LeftButton, {}, release);
    if (clicked < 0) {
        QCOMPARE(spy.count(), 0);
    } else {
        QCOMPARE(spy.count(), 1);
        // The signal's first argument is the column number.
        QCOMPARE(spy.at(0).at(0).toInt(), clicked);
    }
    // A right click is no title click.
    QTest::mouseClick(titles, Qt::RightButton, {}, titlePoint(1));
    // The right click leaves the count unchanged.
    QCOMPARE(spy.count(), clicked < 0 ? 0 : 1);
}

void TestThemeDBGrid::pressOnAColumnBorderResizesAndPressesNoTitle()
{
    QHeaderView* header = grid_->horizontalHeader();
    QWidget* titles = header->viewport();
    QSignalSpy spy(grid_, &TThemeDBGrid::titleClick);
    // Column 1's left edge is column 0's right border, x = 80 with the widths set in init.
    const int border = header->sectionViewportPosition(1);
    const int y = header->height() / 2;
    QTest::mousePress(titles, Qt::LeftButton, {}, QPoint(border, y));
    QCOMPARE(titleColour(0), NormalTitle);
    QCOMPARE(titleColour(1), NormalTitle);
    // Dragging resizes column 0 and lights up no title on the way.
    QTest::mouseMove(titles, QPoint(border + 30, y));
    // 80 pixels plus the 30-pixel drag gives 110.
    QCOMPARE(header->sectionSize(0), 110);
    QCOMPARE(titleColour(1), NormalTitle);
    QTest::mouseRelease(titles, Qt::LeftButton, {}, QPoint(border + 30, y));
    // A press and release used for resizing is not a title click.
    QCOMPARE(spy.count(), 0);
    // After the release, titles light up again.
    QTest::mouseMove(titles, titlePoint(2));
    QCOMPARE(titleColour(2), HotTitle);
}

void TestThemeDBGrid::currentRowShowsTheArrow()
{
    grid_->setCurrentIndex(model_->index(2, 1));
    const QImage image = shot();
    QHeaderView* indicator = grid_->verticalHeader();
    const auto rowTop = [&](int row) {
        // Top-left corner of a row's section in the vertical header, in grid coordinates.
        return indicator->mapTo(grid_, QPoint(0, indicator->sectionViewportPosition(row)));
    };
    const QPoint current = rowTop(2);
    const int x = current.x();
    const int y = current.y();
    // The black triangle (x, y), (x + 5, y + 5), (x, y + 10) from (L + 3, T + 3)...
    QCOMPARE(image.pixelColor(x + 3, y + 3), QColor(Qt::black));
    // The bottom corner, 10 pixels below the top one, is at (x+3, y+13); the tip, 5 across and 5
    // down, is at (x+8, y+8).
    QCOMPARE(image.pixelColor(x + 3, y + 13), QColor(Qt::black));
    QCOMPARE(image.pixelColor(x + 8, y + 8), QColor(Qt::black));
    // ...with the white one, drawn a pixel to the right, showing at its right edge.
    QCOMPARE(image.pixelColor(x + 9, y + 8), QColor(Qt::white));
    // The background shows one pixel left of the triangle's straight edge and one pixel right of
    // the white edge, so on this line the arrow spans x+3 to x+9.
    QCOMPARE(image.pixelColor(x + 2, y + 8), HeaderBackground);
    QCOMPARE(image.pixelColor(x + 10, y + 8), HeaderBackground);
    // Other rows: the plain header background only.
    for (int row : {0, 1, 3, 4}) {
        const QPoint top = rowTop(row);
        const QRect area(top, QSize(indicator->width(), indicator->sectionSize(row) - 1));
        // A null ink box means the area holds only the header background.
        QCOMPARE(inkBox(image, area, HeaderBackground), QRect());
    }
    // The arrow follows the current row.
    grid_->setCurrentIndex(model_->index(4, 0));
    const QImage moved = shot();
    // Once row 4 is current, the arrow's old position shows plain background.
    QCOMPARE(moved.pixelColor(x + 3, y + 3), HeaderBackground);
    const QPoint last = rowTop(4);
    QCOMPARE(moved.pixelColor(last.x() + 3, last.y() + 3), QColor(Qt::black));
}

void TestThemeDBGrid::dataCellsArePaintedWithoutACellPainter()
{
    // Only cell (1, 2) gets right alignment; cell (1, 1) keeps the default left alignment.
    model_->item(1, 2)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid_->setCurrentIndex(model_->index(3, 0));
    // Focus is removed so that the highlight check below covers the unfocused grid.
    grid_->clearFocus();
    const QImage image = shot();
    // Left-aligned text 2 pixels in, on the window colour.
    const QRect left = cellRect(1, 1);
    const QRect leftInk = inkBox(image, left, Base);
    QVERIFY(!leftInk.isEmpty());
    // The allowed range is 2 to 4 pixels: the 2-pixel margin plus some slack for where the first
    // glyph's ink begins.
    QVERIFY(leftInk.left() >= left.left() + 2 && leftInk.left() <= left.left() + 4);
    // The column's alignment: right-aligned text ends 2 pixels short of the edge.
    const QRect right = cellRect(1, 2);
    const QRect rightInk = inkBox(image, right, Base);
    QVERIFY(!rightInk.isEmpty());
    QVERIFY2(rightInk.right() <= right.right() - 2 && rightInk.right() >= right.right() - 4,
             qPrintable(QStringLiteral("%1 %2").arg(rightInk.right()).arg(right.right())));
    // The selected row in the highlight colours, though the grid has no focus.
    QVERIFY(!grid_->hasFocus());
    const QRect selected = cellRect(3, 1);
    // Near the cell's right edge, clear of the text, the sample shows the row background itself.
    QCOMPARE(image.pixelColor(selected.right() - 2, selected.top() + 1), Highlight);
    // The text is drawn over the highlight in another colour, so some pixels must differ from it.
    QVERIFY(!inkBox(image, selected, Highlight).isEmpty());
}

void TestThemeDBGrid::cellPainterPaintsOverTheStandardCell()
{
    QList<QModelIndex> painted;
    grid_->setCellPainter(
        [&](QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) {
            // Records every index, so the test can confirm the painter also runs for the last
            // cell, (4, 2).
            painted.append(index);
            if (index.row() == 1 && index.column() == 1)
                p->fillRect(QRect(option.rect.topRight() - QPoint(3, 0), QSize(4, 4)), Qt::red);
            if (index.row() == 2 && index.column() == 1)
                grid_->drawCellText(p, option, index, Qt::green);
        });
    const QImage image = shot();
    QVERIFY(painted.contains(model_->index(4, 2)));

    const QRect marked = cellRect(1, 1);
    QCOMPARE(image.pixelColor(marked.topRight()), QColor(Qt::red));
    // With the right 5 pixels cut off, away from the red mark, the standard text is still found,
    // so the painter draws over the normal cell rather than replacing it.
    QVERIFY(!inkBox(image, marked.adjusted(0, 0, -5, 0), Base).isEmpty());

    // The standard text redrawn on the painter's own background.
    const QRect green = cellRect(2, 1);
    QCOMPARE(image.pixelColor(green.right() - 1, green.top() + 1), QColor(Qt::green));
    const QRect greenInk = inkBox(image, green, Qt::green);
    const QRect plainInk = inkBox(image, cellRect(2, 0), Base);
    // Both cells hold the same text in the same row, so the green cell's text must match column
    // 0's in size and in offset from the left edge.
    QCOMPARE(greenInk.size(), plainInk.size());
    QCOMPARE(greenInk.left() - green.left(), plainInk.left() - cellRect(2, 0).left());
}

void TestThemeDBGrid::markSortColumn()
{
    grid_->setCurrentIndex(model_->index(0, 0));
    // Column 1 gets ButtonFace while columns 0 and 2 keep Base.
    MarkSortColumn(grid_, 1);
    QCOMPARE(grid_->columnColor(0), Base);
    QCOMPARE(grid_->columnColor(1), ButtonFace);
    QCOMPARE(grid_->columnColor(2), Base);
    QImage image = shot();
    const QRect sorted = cellRect(2, 1);
    // Row 2 is not selected, so the sort colour shows as the cell background.
    QCOMPARE(image.pixelColor(sorted.right() - 1, sorted.top() + 1), ButtonFace);
    // The selected row keeps the highlight in the sort column too.
    const QRect selected = cellRect(0, 1);
    QCOMPARE(image.pixelColor(selected.right() - 1, selected.top() + 1), Highlight);

    MarkSortColumn(grid_, 2);
    // Marking another column returns the previous one to Base.
    QCOMPARE(grid_->columnColor(1), Base);
    QCOMPARE(grid_->columnColor(2), ButtonFace);
    image = shot();
    QCOMPARE(image.pixelColor(sorted.right() - 1, sorted.top() + 1), Base);
    const QRect now = cellRect(2, 2);
    QCOMPARE(image.pixelColor(now.right() - 1, now.top() + 1), ButtonFace);
}

void TestThemeDBGrid::selectionIsTheCurrentRow()
{
    QWidget* cells = grid_->viewport();
    QTest::mouseClick(cells, Qt::LeftButton, {}, grid_->visualRect(model_->index(3, 1)).center());
    QCOMPARE(grid_->currentIndex().row(), 3);
    // selectedRows counts rows selected in full: exactly one after the click.
    QCOMPARE(grid_->selectionModel()->selectedRows().size(), 1);
    QVERIFY(grid_->selectionModel()->isRowSelected(3, {}));
    // A control-click does not take the selection away.
    QTest::mouseClick(cells, Qt::LeftButton, Qt::ControlModifier,
                      grid_->visualRect(model_->index(3, 1)).center());
    QVERIFY(grid_->selectionModel()->isRowSelected(3, {}));
    // Moving the current row moves the selection with it; nothing is edited.
    grid_->setCurrentIndex(model_->index(1, 0));
    QVERIFY(grid_->selectionModel()->isRowSelected(1, {}));
    QVERIFY(!grid_->selectionModel()->isRowSelected(3, {}));
    // An editor would show up as a QLineEdit child, so finding none shows that both F2 and the
    // double click were refused.
    QTest::keyClick(grid_, Qt::Key_F2);
    QTest::mouseDClick(cells, Qt::LeftButton, {}, grid_->visualRect(model_->index(1, 1)).center());
    QVERIFY(grid_->findChildren<QLineEdit*>().isEmpty());
}

void TestThemeDBGrid::cutCellsEndInAnEllipsis_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("spare"); // pixels more (or less) than the whole text needs
    QTest::addColumn<bool>("whole");
    // The width is the text's own advance plus spare, so 0 gives exactly enough room.
    QTest::newRow("fits exactly") << "1997.03.28" << 0 << true;
    QTest::newRow("room to spare") << "1997.03.28" << 10 << true;
    // Two pixels too few already forces a cut.
    QTest::newRow("two pixels short") << "1997.03.28" << -2 << false;
    QTest::newRow("a long title") << "Őszi Ének a Hortobágyon" << -30 << false;
}

void TestThemeDBGrid::cutCellsEndInAnEllipsis()
{
    QFETCH(QString, text);
    QFETCH(int, spare);
    QFETCH(bool, whole);
    // The checks use the same metrics that FitCellText receives, so they hold whichever font is
    // actually substituted for Tahoma.
    const QFontMetrics metrics(QFont(QStringLiteral("Tahoma"), 8));
    const int width = metrics.horizontalAdvance(text) + spare;
    const QString shown = FitCellText(text, metrics, width);
    if (whole) {
        QCOMPARE(shown, text);
    } else {
        // U+2026 is the horizontal ellipsis character.
        QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
        // The cut text, ellipsis included, must fit in the width.
        QVERIFY(metrics.horizontalAdvance(shown) <= width);
        // Without the ellipsis, what remains must be a prefix of the original text.
        QVERIFY(text.startsWith(shown.chopped(1)));
    }
}

QTEST_MAIN(TestThemeDBGrid)
#include "tst_themedbgrid.moc"
