/*
 * Tests the conversions from database field values, held as QVariant, to strings, integers and
 * floats, each with a caller's default for null. It also covers a character replace, a two-way
 * variant choice and the program locale. The data-driven slots pair a _data function of rows with
 * a test body that fetches each row. The rows keep null apart from empty or zero, and they check
 * that values which are not numbers throw ZelmoError instead of becoming a number.
 */
#include "common/errors.h"
#include "common/values.h"

#include <QDate>
#include <QTest>

namespace {
// How the data layer hands over a null field of a given type.
QVariant nullOf(QMetaType type)
{
    // A QVariant built from a type alone is valid but null, unlike a default QVariant, which is
    // invalid; both must count as null.
    return QVariant(type);
}
} // namespace

class TestValues : public QObject
{
    Q_OBJECT
private slots:
    void programLocale();
    void nullToStr_data();
    void nullToStr();
    void nullToInt_data();
    void nullToInt();
    void nullToFloat_data();
    void nullToFloat();
    void numericConversionErrors_data();
    void numericConversionErrors();
    void nullToStrReplace();
    void iifVar();
};

void TestValues::nullToStr_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("invalid") << QVariant() << "-";
    QTest::newRow("null text") << nullOf(QMetaType::fromType<QString>()) << "-";
    QTest::newRow("null integer") << nullOf(QMetaType::fromType<int>()) << "-";
    QTest::newRow("integer") << QVariant(5) << "5";
    // Empty text is a value, so it comes back as empty and not as the default.
    QTest::newRow("empty text is not null") << QVariant(QStringLiteral("")) << "";
    QTest::newRow("text") << QVariant(QStringLiteral("Kovács")) << "Kovács";
    QTest::newRow("float") << QVariant(2.5) << "2.5";
}

void TestValues::nullToStr()
{
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    QCOMPARE(NullToStr(value, QStringLiteral("-")), expected);
}

void TestValues::nullToInt_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("invalid") << QVariant() << -1;
    QTest::newRow("null integer") << nullOf(QMetaType::fromType<int>()) << -1;
    QTest::newRow("null text") << nullOf(QMetaType::fromType<QString>()) << -1;
    QTest::newRow("integer") << QVariant(42) << 42;
    // Zero is a real value and must not be taken for null.
    QTest::newRow("zero is not null") << QVariant(0) << 0;
    QTest::newRow("long long") << QVariant(qlonglong(180)) << 180;
    QTest::newRow("text") << QVariant(QStringLiteral("17")) << 17;
    // Text is trimmed before it is parsed.
    QTest::newRow("padded text") << QVariant(QStringLiteral(" 12 ")) << 12;
    QTest::newRow("negative text") << QVariant(QStringLiteral("-3")) << -3;
    // Floats are rounded, not cut, so 2.6 gives 3.
    QTest::newRow("float rounds") << QVariant(2.6) << 3;
    // INT_MAX held as long long still fits an int and converts, while one more throws in
    // numericConversionErrors.
    QTest::newRow("int max") << QVariant(qlonglong(INT_MAX)) << INT_MAX;
}

void TestValues::nullToInt()
{
    QFETCH(QVariant, value);
    QFETCH(int, expected);
    QCOMPARE(NullToInt(value, -1), expected);
}

void TestValues::nullToFloat_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<double>("expected");
    QTest::newRow("invalid") << QVariant() << 7.5;
    QTest::newRow("null double") << nullOf(QMetaType::fromType<double>()) << 7.5;
    QTest::newRow("double") << QVariant(1.25) << 1.25;
    QTest::newRow("integer") << QVariant(90) << 90.0;
    QTest::newRow("text") << QVariant(QStringLiteral(" 3.5 ")) << 3.5;
}

void TestValues::nullToFloat()
{
    QFETCH(QVariant, value);
    QFETCH(double, expected);
    QCOMPARE(NullToFloat(value, 7.5), expected);
    // NullToZero is the same conversion with 0 for null.
    QCOMPARE(NullToZero(value), value.isNull() ? 0.0 : expected);
}

void TestValues::numericConversionErrors_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::newRow("letters") << QVariant(QStringLiteral("abc"));
    QTest::newRow("empty text") << QVariant(QStringLiteral(""));
    QTest::newRow("number then letters") << QVariant(QStringLiteral("12abc"));
    QTest::newRow("date") << QVariant(QDate(2024, 3, 1));
    QTest::newRow("infinity text") << QVariant(QStringLiteral("inf"));
    // One beyond INT_MAX still fits a double, so for this row only the integer conversion must
    // throw.
    QTest::newRow("beyond int") << QVariant(qlonglong(INT_MAX) + 1);
}

void TestValues::numericConversionErrors()
{
    QFETCH(QVariant, value);
    // A bad value must never pass for 0 (or for the default).
    QVERIFY_THROWS_EXCEPTION(ZelmoError, NullToInt(value, 0));
    // The long long row is a valid float, so the float checks are skipped for it.
    if (value.typeId() != QMetaType::LongLong) {
        QVERIFY_THROWS_EXCEPTION(ZelmoError, NullToFloat(value, 0));
        QVERIFY_THROWS_EXCEPTION(ZelmoError, NullToZero(value));
    }
}

void TestValues::nullToStrReplace()
{
    QCOMPARE(NullToStrReplace(QStringLiteral("a;b;c"), QLatin1Char(';'), QLatin1Char(',')),
             QStringLiteral("a,b,c"));
    // A null value gives an empty string.
    QCOMPARE(NullToStrReplace(QVariant(), QLatin1Char(';'), QLatin1Char(',')), QString());
    // A number is turned into text first, 123 into "123", and then its '2' is replaced, giving
    // "1x3".
    QCOMPARE(NullToStrReplace(123, QLatin1Char('2'), QLatin1Char('x')), QStringLiteral("1x3"));
}

void TestValues::iifVar()
{
    QCOMPARE(IifVar(true, 1, QStringLiteral("b")), QVariant(1));
    QCOMPARE(IifVar(false, 1, QStringLiteral("b")), QVariant(QStringLiteral("b")));
    // The chosen branch keeps its nullness.
    QVERIFY(IifVar(false, 1, QVariant()).isNull());
}

// Run twice by CTest: under the machine's locale and under LC_ALL=C.
void TestValues::programLocale()
{
    const QLocale chosen = ProgramLocale();
    // Under a real system locale the program uses it unchanged; only the C locale is replaced.
    if (QLocale::system().language() != QLocale::C) {
        QCOMPARE(chosen, QLocale::system());
        return;
    }
    QCOMPARE(chosen.language(), QLocale::Hungarian);
    // Under C the program falls back to Hungarian, so the short date starts with the year and
    // contains no English month name.
    const QString date = chosen.toString(QDate(2004, 2, 29), QLocale::ShortFormat);
    QVERIFY2(date.startsWith(QStringLiteral("2004")) && !date.contains(QStringLiteral("Feb")),
             qPrintable(date));
}

QTEST_APPLESS_MAIN(TestValues)
#include "tst_values.moc"
