// SalesPad's exports: the ticket-sales input window.
#pragma once

#include "common/contract.h"

// Creates the ticket-sales input window over the host's connection and transactions.
ZV_EXPORT TWindowRef CreateChildSalesPad(IHostApplication* HostApplication, TCallBackProc CallBack,
                                         zv::TDatabase* FDB, zv::TTransaction* trRead,
                                         zv::TTransaction* trWrite);
// Closes a window returned by CreateChildSalesPad.
ZV_EXPORT void CloseChildSalesPad(TWindowRef window);
