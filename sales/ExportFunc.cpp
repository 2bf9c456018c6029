// SalesPad's exports: the ticket-sales input window.
#include "sales/ExportFunc.h"

#include "common/records.h"
#include "sales/frmSalesPad.h"

#include <QLocale>

namespace {

TLibraryApp lib;

__attribute__((constructor)) void libraryStart()
{
    // Amounts, dates and times follow the desktop's conventions as they are when the library loads.
    zv::SetUserLocale(QLocale::system());
    lib.ProcessDLL(1);
}

__attribute__((destructor)) void libraryEnd()
{
    lib.ProcessDLL(0);
}

} // namespace

ZV_EXPORT TWindowRef CreateChildSalesPad(IHostApplication* HostApplication, TCallBackProc CallBack,
                                         zv::TDatabase* FDB, zv::TTransaction* trRead,
                                         zv::TTransaction* trWrite)
{
    lib.adopt(HostApplication);
    auto* w = new TInputSeansData(lib.Application);
    return FinishChild(w, CallBack, FDB, trRead, trWrite, true, [w] { w->InitFirstData(); });
}

ZV_EXPORT void CloseChildSalesPad(TWindowRef window)
{
    CloseChildWindow(window);
}
