// SalesPad's exports: the ticket-sales input window.
#include "common/contract.h"

#include <QLabel>
#include <QMenu>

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

// The input window brings its own menus: the business structure in group 3, tickets in 4.
class TInputSeansData : public TChildWindow {
public:
    explicit TInputSeansData(IHostApplication* app) : TChildWindow(app)
    {
        setWindowTitle(QString::fromUtf8("Ввод данных по сеансам о продаже билетов"));
        setWidget(new QLabel);
        for (const char* title : {"Киносети", "Кинотеатры", "Кинозалы", "Сеансы"})
            FMenus.append({3, new QMenu(QString::fromUtf8(title), this)});
        FMenus.append({4, new QMenu(QString::fromUtf8("Билеты"), this)});
    }
    QList<MergedMenu> mergedMenus() const override { return FMenus; }

private:
    QList<MergedMenu> FMenus;
};

} // namespace

ZV_EXPORT TWindowRef CreateChildSalesPad(IHostApplication* HostApplication, TCallBackProc CallBack,
                                         zv::TDatabase* FDB, zv::TTransaction* trRead,
                                         zv::TTransaction* trWrite)
{
    lib.adopt(HostApplication);
    auto* w = new TInputSeansData(lib.Application);
    return FinishChild(w, CallBack, FDB, trRead, trWrite, true, {});
}

ZV_EXPORT void CloseChildSalesPad(TWindowRef window)
{
    CloseChildWindow(window);
}
