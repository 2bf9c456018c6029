// PostPad's exports: the XML forming and sending window.
#include "common/contract.h"

#include <QLabel>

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

class TPlaceholder : public TChildWindow {
public:
    TPlaceholder(IHostApplication* app, const QString& caption) : TChildWindow(app)
    {
        setWindowTitle(caption);
        setWidget(new QLabel);
    }
};

TWindowRef open(IHostApplication* host, TCallBackProc CallBack, zv::TDatabase* FDB,
                zv::TTransaction* trRead, zv::TTransaction* trWrite, const QString& caption,
                bool placed)
{
    lib.adopt(host);
    auto* w = new TPlaceholder(lib.Application, caption);
    return FinishChild(w, CallBack, FDB, trRead, trWrite, placed, {});
}

} // namespace

ZV_EXPORT TWindowRef CreateChildPostPad(IHostApplication* HostApplication, TCallBackProc CallBack,
                                        zv::TDatabase* FDB, zv::TTransaction* trRead,
                                        zv::TTransaction* trWrite)
{
    return open(HostApplication, CallBack, FDB, trRead, trWrite,
                QString::fromUtf8("Формирование и отправка XML файлов по сеансам"), true);
}

ZV_EXPORT void CloseChildPostPad(TWindowRef window)
{
    CloseChildWindow(window);
}
