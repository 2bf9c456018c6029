// RefBook's exports: the sections, ticket-types and film directories.
#include "refs/uExportFunc.h"

#include "refs/frmHelpFilms.h"
#include "refs/frmSections.h"
#include "refs/frmTypeTickets.h"
#include "refs/refsFormat.h"

#include <QLocale>

namespace {

// One library object serves every window; adopt hands it the host at each creation.
TLibraryApp lib;

// Runs at library load, before any export is called; the locale is set before ProcessDLL(1).
__attribute__((constructor)) void libraryStart()
{
    // Amounts and dates follow the desktop's conventions as they are when the library loads.
    refs::SetUserLocale(QLocale::system());
    lib.ProcessDLL(1);
}

// Runs at library unload.
__attribute__((destructor)) void libraryEnd()
{
    lib.ProcessDLL(0);
}

// The shared body of the create exports; placed is true only for the film directory.
template <class TWindow>
TWindowRef open(IHostApplication* host, TCallBackProc CallBack, zv::TDatabase* FDB,
                zv::TTransaction* trRead, zv::TTransaction* trWrite, bool placed)
{
    lib.adopt(host);
    auto* w = new TWindow(lib.Application);
    // FinishChild receives the window's data-loading step as a callback.
    return FinishChild(w, CallBack, FDB, trRead, trWrite, placed, [w] { w->LoadData(); });
}

} // namespace

ZV_EXPORT TWindowRef CreateChildSection(IHostApplication* HostApplication, TCallBackProc CallBack,
                                        zv::TDatabase* FDB, zv::TTransaction* trRead,
                                        zv::TTransaction* trWrite)
{
    return open<TSections>(HostApplication, CallBack, FDB, trRead, trWrite, false);
}

ZV_EXPORT TWindowRef CreateChildTypeTicketData(IHostApplication* HostApplication, TCallBackProc CallBack,
                                               zv::TDatabase* FDB, zv::TTransaction* trRead,
                                               zv::TTransaction* trWrite)
{
    return open<TTypeTicket>(HostApplication, CallBack, FDB, trRead, trWrite, false);
}

ZV_EXPORT TWindowRef CreateChildFilmData(IHostApplication* HostApplication, TCallBackProc CallBack,
                                         zv::TDatabase* FDB, zv::TTransaction* trRead,
                                         zv::TTransaction* trWrite)
{
    return open<THelpFilms>(HostApplication, CallBack, FDB, trRead, trWrite, true);
}

// All three close exports forward to CloseChildWindow in the same way.
ZV_EXPORT void CloseChildSection(TWindowRef window)
{
    CloseChildWindow(window);
}

ZV_EXPORT void CloseChildFilmData(TWindowRef window)
{
    CloseChildWindow(window);
}

ZV_EXPORT void CloseChildTypeTicketData(TWindowRef window)
{
    CloseChildWindow(window);
}
