#include "shell/frmRestoreDB.h"

void ShowRestoreDB(IHostApplication*, zv::TDatabase&)
{
}
