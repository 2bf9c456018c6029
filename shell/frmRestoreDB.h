// The restore dialog.
#pragma once

#include "common/contract.h"
#include "common/database.h"

// Creates the dialog for `database`, shows it modally and frees it.
void ShowRestoreDB(IHostApplication* host, zv::TDatabase& database);
