#pragma once

#include <QDialog>

#include <functional>

class Database;
class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;
class Settings;

// "Hová fér?": asks for a length in minutes and lists the cassettes where a
// recording that long fits, first those with a continuous free stretch by the
// counter (with the position to start at), then those with enough free tape
// in total; with the box ticked, overwritable recordings count as free tape.
// Enter or a double click on a cassette moves the main window there.
class Tfrm_HovaFer : public QDialog
{
    Q_OBJECT
public:
    Tfrm_HovaFer(Database& db, std::function<void(int cassette)> goTo, const Settings& settings,
                 QWidget* parent = nullptr);

    void Button1Click(); // Keres
    QTreeWidget* results() const { return TreeView1; }
    QSpinBox* minutes() const { return SpinEdit1; }
    QCheckBox* overwritableIsFree() const { return CheckBox1; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose(QTreeWidgetItem* item);

    Database& db_;
    std::function<void(int)> goTo_;
    QSpinBox* SpinEdit1;
    QPushButton* Button1;
    QCheckBox* CheckBox1; // overwritable recordings count as free
    QTreeWidget* TreeView1;
    QLabel* Label2;
};

// Shows the dialog modally; `goTo` receives the chosen cassette's number.
void OpenWhereFits(Database& db, const std::function<void(int cassette)>& goTo,
                   const Settings& settings, QWidget* parent = nullptr);
