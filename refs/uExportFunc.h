// RefBook's exports: the sections, ticket-types and film directories.
#pragma once

#include "common/contract.h"

// Each create export takes the host, a callback, the connection and its read and write
// transactions, and returns a window reference.
ZV_EXPORT TWindowRef CreateChildSection(IHostApplication* HostApplication, TCallBackProc CallBack,
                                        zv::TDatabase* FDB, zv::TTransaction* trRead,
                                        zv::TTransaction* trWrite);
ZV_EXPORT TWindowRef CreateChildTypeTicketData(IHostApplication* HostApplication,
                                               TCallBackProc CallBack, zv::TDatabase* FDB,
                                               zv::TTransaction* trRead,
                                               zv::TTransaction* trWrite);
ZV_EXPORT TWindowRef CreateChildFilmData(IHostApplication* HostApplication, TCallBackProc CallBack,
                                         zv::TDatabase* FDB, zv::TTransaction* trRead,
                                         zv::TTransaction* trWrite);
// Each close export takes a reference returned by a create export.
ZV_EXPORT void CloseChildSection(TWindowRef window);
ZV_EXPORT void CloseChildFilmData(TWindowRef window);
ZV_EXPORT void CloseChildTypeTicketData(TWindowRef window);
