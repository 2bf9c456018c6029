#include "shell/frmSeriaNumber.h"

void ShowSeriaNumber(IHostApplication*, int)
{
}
