/*
 * Builds the SQL text and named parameters for the browser's full, unwindowed result. Each
 * non-empty filter adds one parenthesized condition and one parameter, and the conditions are
 * joined with AND. The sort field name is mapped to the column expression it stands for before it
 * goes into ORDER BY. The statement is put together line by line and joined with newlines, and the
 * caller binds params by name when it runs sql.
 */
#pragma once

#include "catalogue/browse/browsersql.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

// The browser's whole result as one SELECT, ordered by the sort field alone:
// what the windowed rows must agree with. Written out by hand, names joined
// and compared by name, so that the test compares two ways of writing the
// same rows rather than one way twice. The chosen names travel as bound
// parameters, never inside the SQL text.
struct WholeSelect
{
    QString sql;
    QHash<QString, QVariant> params; // names without the colon
};

inline WholeSelect BuildWholeSelect(const BrowserFilters& filters, const QString& sortField)
{
    // Maps each result column name, aliases included, to the expression that ORDER BY uses. For
    // example, sortField "felvhossz" gives "ORDER BY felvetel.hossz;" and "mufaj_nev" gives "ORDER
    // BY mufaj.nev;". The keys match the SELECT column list below one for one, in the same order.
    static const QHash<QString, QString> sources{
        {QStringLiteral("vk"), QStringLiteral("vk.vk")},
        {QStringLiteral("azonosito"), QStringLiteral("vk.azonosito")},
        {QStringLiteral("felvetel"), QStringLiteral("felvetel.felvetel")},
        {QStringLiteral("szamlalo_tol"), QStringLiteral("felvetel.szamlalo_tol")},
        {QStringLiteral("szamlalo_ig"), QStringLiteral("felvetel.szamlalo_ig")},
        {QStringLiteral("cim"), QStringLiteral("felvetel.cim")},
        {QStringLiteral("felvhossz"), QStringLiteral("felvetel.hossz")},
        {QStringLiteral("datum"), QStringLiteral("felvetel.datum")},
        {QStringLiteral("hossz"), QStringLiteral("vk.hossz")},
        {QStringLiteral("szabad"), QStringLiteral("vk.szabad")},
        {QStringLiteral("mufaj_nev"), QStringLiteral("mufaj.nev")},
        {QStringLiteral("tipus_nev"), QStringLiteral("tipus.nev")},
        {QStringLiteral("minoseg_nev"), QStringLiteral("minoseg.nev")},
        {QStringLiteral("rendezte"), QStringLiteral("felvetel.rendezte")},
        {QStringLiteral("szereplok"), QStringLiteral("felvetel.szereplok")},
        {QStringLiteral("tipus"), QStringLiteral("vk.tipus")},
        {QStringLiteral("minoseg"), QStringLiteral("felvetel.minoseg")},
        {QStringLiteral("mufaj"), QStringLiteral("felvetel.mufaj")},
        {QStringLiteral("megjegyzes"), QStringLiteral("felvetel.megjegyzes")},
    };
    WholeSelect out;
    QStringList conditions;
    // An empty filter string adds nothing, so with all four filters empty there is no WHERE line
    // at all. Each parameter key is the placeholder name without its colon.
    if (!filters.genre.isEmpty()) {
        conditions << QStringLiteral("(mufaj.nev=:mufaj)");
        out.params.insert(QStringLiteral("mufaj"), filters.genre);
    }
    if (!filters.type.isEmpty()) {
        conditions << QStringLiteral("(tipus.nev=:tipus)");
        out.params.insert(QStringLiteral("tipus"), filters.type);
    }
    if (!filters.performer.isEmpty()) {
        // The performer and director filters are not equality tests: they call zelmo_contains on
        // the stored text. The connection that runs this statement therefore needs that function
        // available.
        conditions << QStringLiteral("(zelmo_contains(felvetel.szereplok,:szereplo))");
        out.params.insert(QStringLiteral("szereplo"), filters.performer);
    }
    if (!filters.director.isEmpty()) {
        conditions << QStringLiteral("(zelmo_contains(felvetel.rendezte,:rendezo))");
        out.params.insert(QStringLiteral("rendezo"), filters.director);
    }
    QStringList lines{
        QStringLiteral(
            "SELECT vk.vk,vk.azonosito,felvetel.felvetel,felvetel.szamlalo_tol,"
            "felvetel.szamlalo_ig,felvetel.cim,felvetel.hossz AS felvhossz,felvetel.datum,"
            "vk.hossz,vk.szabad,mufaj.nev AS mufaj_nev,tipus.nev AS tipus_nev,"
            "minoseg.nev AS minoseg_nev,felvetel.rendezte,felvetel.szereplok,vk.tipus,"
            "felvetel.minoseg,felvetel.mufaj,felvetel.megjegyzes"),
        QStringLiteral("FROM vk"),
        QStringLiteral(" LEFT OUTER JOIN felvetel ON (vk.vk=felvetel.vk)"),
        QStringLiteral(" LEFT OUTER JOIN tipus ON (vk.tipus=tipus.az)"),
        QStringLiteral(" LEFT OUTER JOIN mufaj ON (felvetel.mufaj=mufaj.az)"),
        QStringLiteral(" LEFT OUTER JOIN minoseg ON (felvetel.minoseg=minoseg.az)")};
    // Example: genre "Dráma" and director "X" give "WHERE (mufaj.nev=:mufaj) AND
    // (zelmo_contains(felvetel.rendezte,:rendezo))" with params mufaj and rendezo.
    if (!conditions.isEmpty())
        lines << QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" AND "));
    // A sortField that is not in the map, the empty string included, falls back to ordering by
    // vk.vk.
    lines << QStringLiteral("ORDER BY ") + sources.value(sortField, QStringLiteral("vk.vk")) +
                 QLatin1Char(';');
    out.sql = lines.join(QLatin1Char('\n'));
    return out;
}
