#pragma once

#include "maintenance/cataloguecheck.h"

#include <QDialog>

class Database;
class QLabel;
class QPushButton;
class QTreeWidget;

// The report of the catalogue check: each finding with its cassette (and
// recording), and the repairs that are safe, for the selected findings or for
// all of them. What has no safe repair stays listed for the user to mend.
class Tfrm_Ellenorzes : public QDialog
{
    Q_OBJECT
public:
    Tfrm_Ellenorzes(Database& db, QWidget* parent = nullptr);

    void Button1Click(); // Kijelöltek javítása
    void Button2Click(); // Minden biztonságos javítás
    QTreeWidget* list() const { return ListView1; }
    const QList<catalogue::Finding>& findings() const { return findings_; }

private:
    void check();
    void repair(const QList<catalogue::Finding>& which);

    Database& db_;
    QList<catalogue::Finding> findings_;
    QTreeWidget* ListView1;
    QLabel* Label1;
    QPushButton* Button1;
    QPushButton* Button2;
};

// "Ellenőrzés": opens the folder's store exclusively, checks it and shows the
// report (or says that nothing was found).
void RunCatalogueCheck(const QString& pathText, QWidget* parent);
