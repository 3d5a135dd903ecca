/*
 * Shows the shared save dialog, or passes the request to the handler set by SetSaveFileHandler,
 * which answers every later call until an empty function is set.
 */
#include "common/filedialogs.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {

SaveFileHandler& handler()
{
    static SaveFileHandler h;
    return h;
}

} // namespace

void SetSaveFileHandler(SaveFileHandler h)
{
    handler() = std::move(h);
}

QString AskSaveFileName(const SaveFileRequest& request, QWidget* parent)
{
    if (handler())
        return handler()(request);
    QFileDialog dialog(parent, request.caption, request.proposed, request.filter);
    dialog.setObjectName(request.dialogName);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.askBeforeReplacing);
    // A proposed path that is not an existing folder, even one not yet on disk, is preselected as
    // the file name; an existing folder only sets where the dialog starts.
    if (QFileInfo(request.proposed).isFile() || !QFileInfo(request.proposed).isDir())
        dialog.selectFile(request.proposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}
