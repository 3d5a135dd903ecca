#include "common/filedialogs.h"

#include <QFileDialog>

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
    dialog.setObjectName(QStringLiteral("SaveDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}
