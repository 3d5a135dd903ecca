/*
 * Tests the SQL text helpers and the SQL file reader and writer. SplitSqlStatements needs the
 * store opened once in initTestCase, so one Database lives for the whole case and is closed in
 * cleanupTestCase. Each split is compared with an expected list, and IsEmptySqlText must agree on
 * whether that list is empty. A further test holds every piece against sqlite3_complete. The file
 * tests write raw bytes, read them with ReadSqlFile, check the text and the line break, write them
 * back with WriteSqlFile and require the same bytes.
 */
#include "catalogue/data/database.h"
#include "catalogue/data/store.h"
#include "catalogue/export/sqlfile.h"
#include "catalogue/export/sqlstatements.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

// Splitting a text into the statements SQLite sees, and the SQL files' bytes.
class TestSqlStatements : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void splits_data();
    void splits();
    void everyPieceIsWhatSqliteCallsComplete();
    void selectTest_data();
    void selectTest();
    void filesKeepTheirLineBreaksAndLetters_data();
    void filesKeepTheirLineBreaksAndLetters();

private:
    // The store whose engine decides where a statement ends, as in the window.
    QTemporaryDir folder_;
    Database db_;
};

void TestSqlStatements::initTestCase()
{
    QVERIFY(folder_.isValid());
    // The store is opened inside the temporary folder, which must have been created successfully.
    db_.open(folder_.path());
}

void TestSqlStatements::cleanupTestCase()
{
    db_.close();
}

// Each row pairs an input text with the statements it must split into; whitespace and comments
// between statements are dropped, and a comment before a statement stays with it.
void TestSqlStatements::splits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("statements");
    QTest::newRow("two updates") << "UPDATE a SET x=1; UPDATE b SET y=2;"
                                 << QStringList{"UPDATE a SET x=1;", "UPDATE b SET y=2;"};
    QTest::newRow("last without semicolon")
        << "DELETE FROM tipus WHERE az=9" << QStringList{"DELETE FROM tipus WHERE az=9"};
    QTest::newRow("after a semicolon, one without")
        << "UPDATE a SET x=1;\r\nDELETE FROM b\r\n"
        << QStringList{"UPDATE a SET x=1;", "DELETE FROM b"};
    QTest::newRow("semicolon in a string")
        << "INSERT INTO t VALUES ('a;b', 'it''s;'); SELECT 1;"
        << QStringList{"INSERT INTO t VALUES ('a;b', 'it''s;');", "SELECT 1;"};
    QTest::newRow("semicolon in quoted names")
        << "SELECT \"a;b\", [c;d], `e;f` FROM t; SELECT 2"
        << QStringList{"SELECT \"a;b\", [c;d], `e;f` FROM t;", "SELECT 2"};
    // Semicolons inside line and block comments do not split, and the leading comment stays with
    // the statement that follows it.
    QTest::newRow("semicolon in comments")
        << "-- first; still a comment\nUPDATE a /* ; */ SET x=1;"
        << QStringList{"-- first; still a comment\nUPDATE a /* ; */ SET x=1;"};
    // Semicolons inside a trigger's BEGIN…END do not end the CREATE TRIGGER; only the semicolon
    // after END does.
    QTest::newRow("trigger body")
        << "CREATE TRIGGER tr AFTER INSERT ON vk BEGIN UPDATE vk SET hossz=1; "
           "DELETE FROM tipus; END; UPDATE x SET y=1;"
        << QStringList{"CREATE TRIGGER tr AFTER INSERT ON vk BEGIN UPDATE vk SET hossz=1; "
                       "DELETE FROM tipus; END;",
                       "UPDATE x SET y=1;"};
    // Lone semicolons and blanks make no piece, and the comment after the last statement is
    // dropped rather than becoming a piece.
    QTest::newRow("empty pieces and a last comment")
        << ";; \n ; UPDATE a SET x=1; -- done;\n /* end */" << QStringList{"UPDATE a SET x=1;"};
    QTest::newRow("nothing") << " \r\n\t" << QStringList{};
    QTest::newRow("only comments") << "-- a;\n/* b; */" << QStringList{};
    // An unclosed quote swallows the rest of the text, semicolons included, into one piece.
    QTest::newRow("unclosed string runs to the end")
        << "UPDATE a SET x='abc; UPDATE b SET y=2;"
        << QStringList{"UPDATE a SET x='abc; UPDATE b SET y=2;"};
    QTest::newRow("Hungarian letters")
        << "UPDATE vk SET kinek='Győző; Ábel'; UPDATE vk SET kinek='ű';"
        << QStringList{"UPDATE vk SET kinek='Győző; Ábel';", "UPDATE vk SET kinek='ű';"};
    // A NUL character between statements is treated like whitespace, not as the end of the text.
    QTest::newRow("NUL counts as a space")
        << QStringLiteral("UPDATE a SET x=1;") + QChar(0) + QStringLiteral("UPDATE b SET y=2;")
        << QStringList{"UPDATE a SET x=1;", "UPDATE b SET y=2;"};
}

void TestSqlStatements::splits()
{
    QFETCH(QString, text);
    QFETCH(QStringList, statements);
    QCOMPARE(SplitSqlStatements(db_.store(), text), statements);
    // Empty text here means text that splits into nothing, such as whitespace only or comments
    // only.
    QCOMPARE(IsEmptySqlText(text), statements.isEmpty());
}

// The four pieces are the INSERT, the comment with the trigger, the bracket-and-quote SELECT, and
// the unclosed SELECT.
void TestSqlStatements::everyPieceIsWhatSqliteCallsComplete()
{
    // Every statement but an unfinished last one is complete by SQLite's own
    // test, and none of them is complete before its end.
    const QString text = QStringLiteral("INSERT INTO t VALUES ('x;y');\n-- c;\nCREATE TRIGGER t1 "
                                        "AFTER DELETE ON t BEGIN SELECT ';'; SELECT 2; END;"
                                        "\nSELECT [a;b] FROM \"q;\"; SELECT 'open;");
    const QList<QString> pieces = SplitSqlStatements(db_.store(), text);
    QCOMPARE(pieces.size(), 4);
    for (int i = 0; i < pieces.size(); ++i) {
        const QByteArray utf8 = pieces.at(i).toUtf8();
        // sqlite3_complete reads a NUL-terminated UTF-8 string, hence the toUtf8 copy.
        QCOMPARE(sqlite3_complete(utf8.constData()) != 0, i < 3);
        // Every prefix ending at an inner semicolon, excluding the piece's final character, must
        // be incomplete: the splitter cuts at the first point SQLite accepts as complete, not at
        // an earlier one.
        for (qsizetype p = utf8.indexOf(';'); p >= 0 && p + 1 < utf8.size();
             p = utf8.indexOf(';', p + 1))
            QVERIFY2(!sqlite3_complete(utf8.left(p + 1).constData()), utf8.left(p + 1).constData());
    }
}

void TestSqlStatements::selectTest_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("select");
    QTest::newRow("leading space, lower case") << "  select * from vk" << true;
    QTest::newRow("line breaks first") << "\r\n\tSELECT 1" << true;
    QTest::newRow("an update") << "UPDATE vk SET hossz=1" << false;
    // A word that merely ends in SELECT does not count; the text must start with the keyword after
    // any whitespace.
    QTest::newRow("selected word inside") << "xSELECT" << false;
}

void TestSqlStatements::selectTest()
{
    QFETCH(QString, text);
    QFETCH(bool, select);
    QCOMPARE(IsSelectText(text), select);
}

// Each row gives the file's bytes, the text read from them with LF line ends, and the line break
// that ReadSqlFile reports.
void TestSqlStatements::filesKeepTheirLineBreaksAndLetters_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lineBreak");
    // "ő" is 0xF5 in Windows-1250.
    QTest::newRow("CR only") << QByteArray("SELECT *\rFROM vk\rWHERE kinek='\xF5'\r")
                             << "SELECT *\nFROM vk\nWHERE kinek='ő'\n"
                             << "\r";
    QTest::newRow("CR LF") << QByteArray("SELECT 1\r\nFROM vk") << "SELECT 1\nFROM vk"
                           << "\r\n";
    QTest::newRow("LF") << QByteArray("a\nb\n") << "a\nb\n"
                        << "\n";
    // With no line break in the file, CR LF is reported, and writing back adds none because the
    // text has no LF.
    QTest::newRow("one line") << QByteArray("SELECT 1") << "SELECT 1"
                              << "\r\n";
    // The file starts with the UTF-8 byte order mark, which the read text leaves out. Because the
    // text holds a character Windows-1250 lacks, writing it back produces UTF-8 with the mark
    // again.
    QTest::newRow("beyond Windows-1250: UTF-8 with its mark")
        << QByteArray("\xEF\xBB\xBFSELECT '\xE2\x82\xAC \xE4\xB8\xAD'\r\n") << "SELECT '€ 中'\n"
        << "\r\n";
}

void TestSqlStatements::filesKeepTheirLineBreaksAndLetters()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QString, lineBreak);
    QTemporaryDir tmp;
    const QString in = tmp.filePath(QStringLiteral("in.sql"));
    const QString out = tmp.filePath(QStringLiteral("out.sql"));
    {
        QFile f(in);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The text uses LF internally, whatever break the file had.
    const SqlFileText read = ReadSqlFile(in);
    QCOMPARE(read.text, text);
    QCOMPARE(read.lineBreak, lineBreak);
    WriteSqlFile(out, read);
    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The round trip must be byte for byte: the same encoding, line breaks and presence or absence
    // of a final break.
    QCOMPARE(f.readAll(), bytes);
}

QTEST_GUILESS_MAIN(TestSqlStatements)
#include "tst_sqlstatements.moc"
