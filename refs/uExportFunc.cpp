// RefBook's exports: the sections, ticket-types and film directories.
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

ZV_EXPORT TWindowRef CreateChildSection(IHostApplication* HostApplication, TCallBackProc CallBack,
                                        zv::TDatabase* FDB, zv::TTransaction* trRead,
                                        zv::TTransaction* trWrite)
{
    return open(HostApplication, CallBack, FDB, trRead, trWrite,
                QString::fromUtf8("Справочник секций"), false);
}

ZV_EXPORT TWindowRef CreateChildTypeTicketData(IHostApplication* HostApplication, TCallBackProc CallBack,
                                               zv::TDatabase* FDB, zv::TTransaction* trRead,
                                               zv::TTransaction* trWrite)
{
    return open(HostApplication, CallBack, FDB, trRead, trWrite, QString::fromUtf8("Типы билетов"),
                false);
}

ZV_EXPORT TWindowRef CreateChildFilmData(IHostApplication* HostApplication, TCallBackProc CallBack,
                                         zv::TDatabase* FDB, zv::TTransaction* trRead,
                                         zv::TTransaction* trWrite)
{
    return open(HostApplication, CallBack, FDB, trRead, trWrite,
                QString::fromUtf8("Справочник кинофильмов"), true);
}

ZV_EXPORT void CloseChildSection(TWindowRef window)
{
    CloseChildWindow(window);
}

ZV_EXPORT void CloseChildFilmData(TWindowRef window)
{
    CloseChildWindow(window);
}

ZV_EXPORT void CloseChildTypeTicketData(TWindowRef window)
{
    CloseChildWindow(window);
}
