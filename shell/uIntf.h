// The five functions DocForge imports from the window libraries, bound by name at load
// time: a missing library or function stops the program before it starts.
#pragma once

#include "common/contract.h"

extern "C" {
TWindowRef CreateChildSection(IHostApplication* HostApplication, TCallBackProc CallBack,
                              zv::TDatabase* FDB, zv::TTransaction* trRead, zv::TTransaction* trWrite);
TWindowRef CreateChildTypeTicketData(IHostApplication* HostApplication, TCallBackProc CallBack,
                                     zv::TDatabase* FDB, zv::TTransaction* trRead,
                                     zv::TTransaction* trWrite);
TWindowRef CreateChildFilmData(IHostApplication* HostApplication, TCallBackProc CallBack,
                               zv::TDatabase* FDB, zv::TTransaction* trRead, zv::TTransaction* trWrite);
TWindowRef CreateChildSalesPad(IHostApplication* HostApplication, TCallBackProc CallBack,
                               zv::TDatabase* FDB, zv::TTransaction* trRead, zv::TTransaction* trWrite);
TWindowRef CreateChildPostPad(IHostApplication* HostApplication, TCallBackProc CallBack,
                              zv::TDatabase* FDB, zv::TTransaction* trRead, zv::TTransaction* trWrite);
}
