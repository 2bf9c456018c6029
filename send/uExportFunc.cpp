// PostPad's exports: the XML forming and sending window.
#include "common/contract.h"
#include "send/frmSendRecive.h"

namespace {

TLibraryApp lib;

__attribute__((constructor)) void libraryStart()
{
    lib.ProcessDLL(1);
}

__attribute__((destructor)) void libraryEnd()
{
    lib.ProcessDLL(0);
}

} // namespace

ZV_EXPORT TWindowRef CreateChildPostPad(IHostApplication* HostApplication, TCallBackProc CallBack,
                                        zv::TDatabase* FDB, zv::TTransaction* trRead,
                                        zv::TTransaction* trWrite)
{
    lib.adopt(HostApplication);
    auto* w = new TSendRecive(lib.Application);
    return FinishChild(w, CallBack, FDB, trRead, trWrite, true, [w] { w->InitFirstData(); });
}

ZV_EXPORT void CloseChildPostPad(TWindowRef window)
{
    CloseChildWindow(window);
}
