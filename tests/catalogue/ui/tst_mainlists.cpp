/*
 * Tests the main-list helpers against a database filled once for the whole run. Covered are quick
 * search moving a table's current row by typed text, the check for which keys start a search,
 * column width sharing and fitting, shortening long remarks, row background choice for the
 * cassette and recording lists, font-size and splitter limits, and turning wheel steps into arrow
 * keys. initTestCase writes 15 cassettes into vk and three recordings of cassette 1 into felvetel,
 * and the data-driven expectations are derived from exactly those rows. Most helpers are free
 * functions checked by return value; only QuickSearch and WheelToKeys act on live objects.
 */
#include "catalogue/data/database.h"
#include "catalogue/data/table.h"
#include "catalogue/ui/mainlists.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>

class TestMainLists : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void quickSearch_data();
    void quickSearch();
    void quickSearchOnEmptyListIsSilent();
    void quickSearchKeys_data();
    void quickSearchKeys();
    void shareWidthsRoundHalvesToEven_data();
    void shareWidthsRoundHalvesToEven();
    void wholeColumnsTakeFromTheTitle_data();
    void wholeColumnsTakeFromTheTitle();
    void longRemarkIsShownInPart();
    void cassetteBackgrounds_data();
    void cassetteBackgrounds();
    void recordingBackgroundsFollowTrackNumbers();
    void limits();
    void wheelStepsBecomeArrowKeys();

private:
    QTemporaryDir tmp_;
    // Opened in initTestCase, shared by all tests, and closed in cleanupTestCase.
    Database db_;
};

void TestMainLists::initTestCase()
{
    db_.open(tmp_.path());
    QString sql;
    // Row i gets vk = i and azonosito = i padded to five digits (12 -> "00012"). Its hossz is 60 *
    // (i % 4 + 1) (i = 3 -> 240), and its type cycles Betamax, vhs, VHS-C for i % 3 = 1, 2, 0.
    for (int i = 1; i <= 15; ++i)
        sql +=
            QStringLiteral(
                "INSERT INTO vk (vk, azonosito, hossz, tipus_nev) VALUES (%1, '%2', %3, '%4');")
                .arg(i)
                .arg(i, 5, 10, QLatin1Char('0'))
                .arg(60 * (i % 4 + 1))
                .arg(i % 3 == 0 ? QStringLiteral("VHS-C")
                                : (i % 3 == 1 ? QStringLiteral("Betamax") : QStringLiteral("vhs")));
    // Three recordings on cassette 1, with one NULL date and one lower-case title, for the prefix
    // cases below.
    sql += QStringLiteral(
        "INSERT INTO felvetel (vk, felvetel, cim, datum, szamlalo_tol) VALUES"
        " (1, 1, 'Zorro', '2026-02-01', '00:00:00'), (1, 2, 'Mátyás király', NULL, '01:00:00'),"
        " (1, 3, 'macskafogó', '2026-01-05', '02:00:00');");
    db_.exec(sql);
}

void TestMainLists::cleanupTestCase()
{
    db_.close();
}

void TestMainLists::quickSearch_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QStringList>("typed"); // successive texts of the search field
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>(
        "expected"); // value of field at the end; invalid: stays on the first row

    // Ordered by number, the texts "1" then "12" leave the table on vk 12.
    QTest::newRow("1 then 12 by number") << "vk"
                                         << "vk" << QStringList{"1", "12"} << "vk" << QVariant(12);
    // Ordered by azonosito, every value starts with "000", so "12" matches no prefix and the first
    // row (vk 1) stays current.
    QTest::newRow("12 in the start order finds nothing")
        << "vk"
        << "azonosito" << QStringList{"12"} << "vk" << QVariant(1);
    // "0001" is a prefix of "00010" to "00015" but not of "00001", so the first match in order is
    // vk 10.
    QTest::newRow("0001 in the start order")
        << "vk"
        << "azonosito" << QStringList{"0001"} << "vk" << QVariant(10);
    // The text grows one letter at a time, as typing would, and ends on vk 2, a "vhs" row.
    QTest::newRow("vhs by type, any case")
        << "vk"
        << "tipus_nev" << QStringList{"v", "vh", "vhs"} << "vk" << QVariant(2);
    // hossz holds numbers, and "x" cannot match one, so the row does not move.
    QTest::newRow("not a number stays") << "vk"
                                        << "hossz" << QStringList{"x"} << "vk" << QVariant();
    QTest::newRow("m by title") << "felvetel"
                                << "cim" << QStringList{"m"} << "felvetel" << QVariant(3);
    QTest::newRow("accented prefix") << "felvetel"
                                     << "cim" << QStringList{"má"} << "felvetel" << QVariant(2);
    // Typed in the dotted form the list shows, while the column stores the value with dashes; it
    // lands on recording 3.
    QTest::newRow("date as shown")
        << "felvetel"
        << "datum" << QStringList{"2026.01.05"} << "felvetel" << QVariant(3);
    // A partial hours:minutes counter matches '01:00:00', recording 2.
    QTest::newRow("counter position")
        << "felvetel"
        << "szamlalo_tol" << QStringList{"01:00"} << "felvetel" << QVariant(2);
}

void TestMainLists::quickSearch()
{
    QFETCH(QString, table);
    QFETCH(QString, order);
    QFETCH(QStringList, typed);
    QFETCH(QString, field);
    QFETCH(QVariant, expected);
    Table t(db_, table);
    t.setOrderBy(order);
    t.open();
    if (table == QLatin1String("felvetel"))
        t.setFilter({QStringLiteral("vk"), 1});
    // Read before searching: a case whose expected value is invalid must end on this same value.
    const QVariant first = t.value(field);
    for (const QString& text : typed)
        QuickSearch(t, text);
    QCOMPARE(t.value(field), expected.isValid() ? expected : first);
}

void TestMainLists::quickSearchOnEmptyListIsSilent()
{
    Table t(db_, QStringLiteral("szereplo"));
    t.setOrderBy(QStringLiteral("nev"));
    t.open();
    // szereplo is never seeded, so the search finds nothing and reports false. A table that was
    // never opened also just returns false.
    QVERIFY(!QuickSearch(t, QStringLiteral("a")));
    Table closed(db_, QStringLiteral("vk"));
    QVERIFY(!QuickSearch(closed, QStringLiteral("1")));
}

void TestMainLists::quickSearchKeys_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("moves");
    // Digits, ASCII letters of either case and the listed accented letters start a search.
    for (const char* k : {"0", "9", "a", "z", "M", "á", "Ő", "ű", "Ü"})
        QTest::newRow(k) << QString::fromUtf8(k) << true;
    // Not search keys: empty text, space, punctuation, letters outside the accepted set such as ä
    // and ß, tab, and text longer than one character.
    for (const char* k : {"", " ", "-", "ä", "ß", "\t", "ab"})
        QTest::newRow(QByteArray("no: ").append(k).constData()) << QString::fromUtf8(k) << false;
}

void TestMainLists::quickSearchKeys()
{
    QFETCH(QString, typed);
    QFETCH(bool, moves);
    QCOMPARE(IsQuickSearchKey(typed), moves);
}

void TestMainLists::shareWidthsRoundHalvesToEven_data()
{
    QTest::addColumn<int>("panel");
    QTest::addColumn<QList<int>>("cassette");
    QTest::addColumn<QList<int>>("recording");
    // 400 - 87 = 313: 62.6, 62.6, 62.6, 125.2
    QTest::newRow("design width") << 400 << QList<int>{63, 63, 63, 125}
                                  << QList<int>{26, 121, 51, 51, 51, 59};
    // 100 - 87 = 13 to share: 2.6 -> 3 for each of the three small cassette columns, 5.2 -> 5 for
    // the last.
    QTest::newRow("narrow") << 100 << QList<int>{3, 3, 3, 5} << QList<int>{5, 22, 9, 9, 9, 11};
}

void TestMainLists::shareWidthsRoundHalvesToEven()
{
    QFETCH(int, panel);
    QFETCH(QList<int>, cassette);
    QFETCH(QList<int>, recording);
    QCOMPARE(ShareWidths(panel, CassetteWidthOffset, CassetteColumnShares), cassette);
    QCOMPARE(ShareWidths(panel, RecordingWidthOffset, RecordingColumnShares), recording);
    QCOMPARE(ShareWidths(97, 87, {0.25, 0.05}), (QList<int>{2, 0})); // 2.5 -> 2, 0.5 -> 0
    QCOMPARE(ShareWidths(101, 87, {0.25}), (QList<int>{4}));         // 3.5 -> 4
}

void TestMainLists::wholeColumnsTakeFromTheTitle_data()
{
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<QList<int>>("needed");
    QTest::addColumn<QList<int>>("fitted");
    // track, title (gives way, keeps 40), length, date, from, to
    QTest::newRow("enough room") << QList<int>{30, 150, 60, 70, 50, 50}
                                 << QList<int>{20, 0, 30, 66, 40, 40}
                                 << QList<int>{30, 150, 60, 70, 50, 50};
    // Date needs 66 (16 more) and "from" needs 52 (2 more); "to" already has 57 and keeps it. The
    // 18 pixels come off the title: 118 - 18 = 100.
    QTest::newRow("date and counters grow")
        << QList<int>{25, 118, 50, 50, 50, 57} << QList<int>{20, 0, 30, 66, 52, 52}
        << QList<int>{25, 100, 50, 66, 52, 57};
    // The title can give only 50 - 40 = 10 pixels. All of them go to the track column (10 -> 20),
    // the first one short of its need; the later columns keep their widths.
    QTest::newRow("title at its floor")
        << QList<int>{10, 50, 20, 20, 20, 20} << QList<int>{20, 0, 30, 66, 52, 52}
        << QList<int>{20, 40, 20, 20, 20, 20};
    // The title is already under its floor of 40, so it gives nothing and every width stays.
    QTest::newRow("title already below its floor")
        << QList<int>{10, 30, 20, 20, 20, 20} << QList<int>{20, 0, 30, 66, 52, 52}
        << QList<int>{10, 30, 20, 20, 20, 20};
}

void TestMainLists::wholeColumnsTakeFromTheTitle()
{
    QFETCH(QList<int>, widths);
    QFETCH(QList<int>, needed);
    QFETCH(QList<int>, fitted);
    // Column 1 is the title, the one that gives way; 40 is its floor.
    QCOMPARE(FitWholeColumns(widths, needed, 1, 40), fitted);
}

// The stored remark stays whole; the memo shows its beginning and says so.
void TestMainLists::longRemarkIsShownInPart()
{
    // Text no longer than MemoShownLength is shown unchanged, including text of exactly that
    // length.
    QCOMPARE(MemoShownText(QStringLiteral("Őszi est")), QStringLiteral("Őszi est"));
    const QString exact(MemoShownLength, QLatin1Char('x'));
    QCOMPARE(MemoShownText(exact), exact);
    // One million characters with a marker at the end. What is shown keeps the first
    // MemoShownLength characters, drops the marker and adds a notice of fewer than 200 characters.
    const QString million = QString(999'999, QLatin1Char('a')) + QLatin1Char('Z');
    const QString shown = MemoShownText(million);
    QVERIFY(shown.startsWith(million.left(MemoShownLength)));
    QVERIFY(!shown.contains(QLatin1Char('Z')));
    QVERIFY(shown.size() < MemoShownLength + 200);
    QVERIFY(shown.contains(QStringLiteral("A megjegyzés hosszabb")));
    // A character outside the basic plane is not cut in two.
    const QString emoji = QString(MemoShownLength - 1, QLatin1Char('a')) +
                          QString::fromUtf8("\xF0\x9F\x8E\xAC") + QStringLiteral("vége");
    const QString cut = MemoShownText(emoji);
    // The checks confirm that neither half of the pair is left at the cut, while all text before
    // it is kept.
    QVERIFY(!cut.at(MemoShownLength - 2).isHighSurrogate());
    QCOMPARE(cut.left(MemoShownLength - 1), emoji.left(MemoShownLength - 1));
    QVERIFY(!cut.mid(MemoShownLength - 1, 1).at(0).isSurrogate());
}

void TestMainLists::cassetteBackgrounds_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QVariant>("vk");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("sortColumn");
    QTest::addColumn<QVariant>("lent");
    QTest::addColumn<QColor>("expected");         // invalid: the standard background
    const QColor lighter = QColor(255, 255, 255); // button face 240 lightened by 15
    // An odd row keeps the standard background and an even row gets EvenRowColor. An empty number,
    // a selected cell or a sort-column cell gets no colour. "I" in the lending column gives the
    // lightened face on either parity, unless the cell is selected.
    QTest::newRow("odd row") << false << QVariant(1) << 1 << false << QVariant("N") << QColor();
    QTest::newRow("even row") << false << QVariant(2) << 2 << false << QVariant("N")
                              << EvenRowColor;
    QTest::newRow("even row, empty number")
        << false << QVariant() << 2 << false << QVariant("N") << QColor();
    QTest::newRow("even row, selected")
        << true << QVariant(2) << 2 << false << QVariant("N") << QColor();
    QTest::newRow("even row, sort column")
        << false << QVariant(2) << 2 << true << QVariant("N") << QColor();
    QTest::newRow("lent, even row")
        << false << QVariant(2) << 2 << false << QVariant("I") << lighter;
    QTest::newRow("lent, odd row")
        << false << QVariant(3) << 3 << false << QVariant("I") << lighter;
    QTest::newRow("lent, selected")
        << true << QVariant(3) << 3 << false << QVariant("I") << QColor();
    QTest::newRow("lending flag empty")
        << false << QVariant(4) << 4 << false << QVariant() << EvenRowColor;
}

void TestMainLists::cassetteBackgrounds()
{
    QFETCH(bool, selected);
    QFETCH(QVariant, vk);
    QFETCH(int, position);
    QFETCH(bool, sortColumn);
    QFETCH(QVariant, lent);
    QFETCH(QColor, expected);
    const auto bg =
        CassetteCellBackground(selected, vk, position, sortColumn, lent, QColor(240, 240, 240));
    // nullopt means "leave the standard background", matching an invalid expected colour.
    QCOMPARE(bg.has_value(), expected.isValid());
    if (bg)
        QCOMPARE(*bg, expected);
}

void TestMainLists::recordingBackgroundsFollowTrackNumbers()
{
    // Recordings follow their track number the same way: even gets EvenRowColor; odd, empty,
    // selected or sort column gets nothing.
    QCOMPARE(RecordingCellBackground(false, 2, false), std::optional<QColor>(EvenRowColor));
    QCOMPARE(RecordingCellBackground(false, 3, false), std::nullopt);
    QCOMPARE(RecordingCellBackground(false, QVariant(), false), std::nullopt);
    QCOMPARE(RecordingCellBackground(true, 2, false), std::nullopt);
    QCOMPARE(RecordingCellBackground(false, 2, true), std::nullopt);
}

void TestMainLists::limits()
{
    // Growing is capped at 10 and shrinking stops at 8; a size outside the range moves one step
    // towards it and does not jump.
    QCOMPARE(FontSizeUp(9), 10);
    QCOMPARE(FontSizeUp(10), 10);
    QCOMPARE(FontSizeUp(7), 8);
    QCOMPARE(FontSizeDown(14), 13); // a large size from the settings only moves towards the range
    QCOMPARE(FontSizeDown(8), 8);
    // The splitter accepts only widths above 400.
    QVERIFY(!SplitterAccepts(400));
    QVERIFY(SplitterAccepts(401));
}

void TestMainLists::wheelStepsBecomeArrowKeys()
{
    QLineEdit edit;
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    edit.setFocus();
    QApplication::setActiveWindow(&edit);
    QTRY_VERIFY(edit.hasFocus());
    QList<int> keys;
    // Logs every key press that reaches the edit and lets it through, so the keys sent by
    // WheelToKeys can be counted.
    struct Recorder : QObject
    {
        QList<int>* keys;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress)
                keys->append(static_cast<QKeyEvent*>(e)->key());
            return false;
        }
    } recorder;
    recorder.keys = &keys;
    edit.installEventFilter(&recorder);
    WheelToKeys wheel;
    // Calls the filter directly with a vertical-only wheel event; its return value tells whether
    // the wheel event was consumed.
    const auto turn = [&](int delta) {
        QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(0, delta), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        return wheel.eventFilter(&edit, &e);
    };
    // +120 is one notch and gives one Up; -240 gives two Downs; five touchpad steps of -24 add up
    // to -120 and give one more Down, for Up, Down, Down, Down in all.
    QVERIFY(turn(120));
    QVERIFY(turn(-240));
    for (int i = 0; i < 5; ++i) // a touchpad's small deltas add up to one step
        turn(-24);
    QCOMPARE(keys, (QList<int>{Qt::Key_Up, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}));
}

QTEST_MAIN(TestMainLists)
#include "tst_mainlists.moc"
