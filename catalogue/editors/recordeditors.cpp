/*
 * Runs the cassette and recording editor windows against the main window's tables. Each editor
 * puts its row into insert or edit state, fills the form from the row and from master-data name
 * lists, and hands the form's input to the posting logic on OK. Closing the window any other way
 * cancels the row. Any std::exception cancels the row too and is shown as an error. A notice
 * returned by the post is shown after a successful save.
 */
#include "catalogue/editors/recordeditors.h"

#include "catalogue/data/table.h"
#include "catalogue/editors/frm_felvetel.h"
#include "catalogue/editors/frm_kazetta.h"
#include "catalogue/editors/masterdata.h"
#include "catalogue/editors/recordeditors_logic.h"
#include "common/messages.h"
#include "common/values.h"

#include <exception>

namespace {

// Whatever went wrong, the row must not stay half edited in the main table.
void cancelRow(Table& table) noexcept
{
    // Every exception is swallowed here, so this noexcept function cannot terminate the program
    // while another error is being handled.
    try {
        if (table.isActive())
            table.cancel();
    } catch (...) {
    }
}

void showFailure(Table& table, const std::exception& e, QWidget* parent)
{
    cancelRow(table);
    ShowError(QString::fromUtf8(e.what()), parent);
}

} // namespace

bool EditCassette(Table& tblVK, bool isNew, const Settings& settings, QWidget* parent)
{
    try {
        // An empty table has no current row to edit, so editing one also starts a new cassette.
        if (isNew || tblVK.isEmpty())
            catalogue::StartNewCassette(tblVK);
        else
            tblVK.edit();
        Tfrm_Kazetta form(settings, parent);
        form.ReadRow(tblVK, catalogue::MasterNames(tblVK.database(), QStringLiteral("tipus")));
        if (form.exec() != QDialog::Accepted) {
            tblVK.cancel();
            return false;
        }
        const QString notice = catalogue::PostCassette(tblVK, form.Input());
        if (!notice.isEmpty())
            ShowInfo(notice, parent);
        return true;
    } catch (const std::exception& e) {
        showFailure(tblVK, e, parent);
        return false;
    }
}

bool EditRecording(Table& tblVK, Table& tblFelvetel, bool isNew, const Settings& settings,
                   QWidget* parent)
{
    try {
        const QVariant cassette = tblVK.value(QStringLiteral("vk"));
        // Without a current cassette there is nothing to attach a recording to, and neither
        // table's row state has been touched yet.
        if (cassette.isNull()) {
            ShowError(QStringLiteral("Kazetta azonosító hiányzik"), parent);
            return false;
        }
        catalogue::RecordingTraits traits;
        // A current row without a track number counts as no recording. A new one is started, and
        // its traits stay default-constructed.
        if (isNew || tblFelvetel.value(QStringLiteral("felvetel")).isNull()) {
            catalogue::StartNewRecording(tblFelvetel, NullToInt(cassette, 0));
        } else {
            tblFelvetel.edit();
            traits = catalogue::ReadRecordingTraits(
                tblFelvetel.database(), NullToInt(tblFelvetel.value(QStringLiteral("vk")), 0),
                NullToInt(tblFelvetel.value(QStringLiteral("felvetel")), 0));
        }
        Database& db = tblFelvetel.database();
        Tfrm_Felvetel form(settings, parent);
        form.ReadRow(tblFelvetel, catalogue::MasterNames(db, QStringLiteral("minoseg")),
                     catalogue::MasterNames(db, QStringLiteral("mufaj")),
                     catalogue::DirectorNames(db));
        form.ReadTraits(traits);
        // The picker opens the performer list modally over the form, in pick mode with no
        // preselection. It returns empty text when nothing was accepted, so callers must treat
        // empty as no choice.
        form.PickPerformer = [&db, &form, &settings] {
            QString name;
            OpenPerformerList(db, -1, true, name, settings, &form);
            return name;
        };
        if (form.exec() != QDialog::Accepted) {
            tblFelvetel.cancel();
            return false;
        }
        const QString notice = catalogue::PostRecording(tblFelvetel, form.Input());
        if (!notice.isEmpty())
            ShowInfo(notice, parent);
        return true;
    } catch (const std::exception& e) {
        showFailure(tblFelvetel, e, parent);
        return false;
    }
}
