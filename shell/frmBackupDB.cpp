#include "shell/frmBackupDB.h"

void ShowBackupDB(IHostApplication*, zv::TDatabase&)
{
}
