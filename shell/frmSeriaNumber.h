// The settings dialog: ticket-form series and number, update addresses, send addresses.
#pragma once

#include "common/contract.h"

// Creates the dialog with `page` in front, shows it modally and frees it.
void ShowSeriaNumber(IHostApplication* host, int page);
