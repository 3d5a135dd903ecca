/*
 * Reports printers from Qt's printer info, unless a test has set an override, kept in a
 * function-local static, which then answers both queries.
 */
#include "catalogue/ui/printers.h"

#include <QPrinterInfo>

namespace {

std::optional<PrinterListOverride>& overrideList()
{
    static std::optional<PrinterListOverride> list;
    return list;
}

} // namespace

QStringList InstalledPrinterNames()
{
    if (overrideList())
        return overrideList()->names;
    return QPrinterInfo::availablePrinterNames();
}

QString CurrentPrinterName()
{
    if (overrideList())
        return overrideList()->current;
    return QPrinterInfo::defaultPrinterName();
}

void SetPrinterListOverride(std::optional<PrinterListOverride> list)
{
    overrideList() = std::move(list);
}
