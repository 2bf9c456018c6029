#include "refs/frmTypeTickets.h"

#include "refs/frmSections.h"
#include "refs/refsData.h"
#include "refs/refsGridModel.h"
#include "refs/refsGridView.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

TTypeTicket::TTypeTicket(IHostApplication* app, QWidget* parent)
    : TChildWindow(app, parent), FDM(std::make_unique<TTypeTicketDM>(this))
{
    setObjectName(QStringLiteral("TypeTicket"));
    setWindowTitle(QString::fromUtf8("Типы билетов"));

    auto* client = new QWidget;
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    FToolBar = new QToolBar(client);
    FToolBar->setObjectName(QStringLiteral("ToolBar"));
    FToolBar->setIconSize(QSize(16, 16));
    FToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    FToolBar->addAction(FDM->actnNewType);
    FToolBar->addAction(FDM->actnDelType);
    FToolBar->addSeparator();
    FToolBar->addAction(FDM->actnSaveType);
    layout->addWidget(FToolBar);

    FRows = new refs::TRefGridModel(
        {QString::fromUtf8("Тип билета"), QString::fromUtf8("Цена"), QString::fromUtf8("Скидка")},
        {Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight}, this);
    FDelegate = new refs::TRefGridDelegate(FRows, {kPriceColumn, kDiscountColumn}, this);
    FGrid = new QTableView(client);
    FGrid->setObjectName(QStringLiteral("TypeGrid"));
    refs::SetUpRefGrid(FGrid, FRows, FDelegate);
    QHeaderView* header = FGrid->horizontalHeader();
    header->setSectionResizeMode(kNameColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(kPriceColumn, QHeaderView::Fixed);
    header->setSectionResizeMode(kDiscountColumn, QHeaderView::Fixed);
    header->resizeSection(kPriceColumn, 90);
    header->resizeSection(kDiscountColumn, 90);
    FGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        refs::Guarded(application(),
                      [&] { FDM->ppTypeTickets->popup(FGrid->viewport()->mapToGlobal(pos)); });
    });
    connect(FDelegate, &QAbstractItemDelegate::closeEditor, this,
            [this] { refs::Guarded(application(), [&] { TypeGridEditingDone(); }); });
    layout->addWidget(FGrid);

    setWidget(client);
    // A fixed border: the window keeps its size.
    refs::ResizeClientArea(this, 474, 305);
    setFixedSize(size());
}

TTypeTicket::~TTypeTicket() = default;

QString TTypeTicket::unsavedQuestion() const
{
    return TSections::UnsavedQuestion();
}

void TTypeTicket::LoadData()
{
    const int count = refs::LoadTypeRows(*FRows, refs::RequireDB(this), refs::RequireRead(this));
    FDM->actnDelType->setEnabled(count > 0);
    FDM->actnSaveType->setEnabled(FRows->modified());
    FDM->actnNewType->setEnabled(true);
    FGrid->setCurrentIndex(FRows->index(0, 0));
}

bool TTypeTicket::hasUnsavedChanges() const
{
    return FRows->modified();
}

void TTypeTicket::clearUnsavedChanges()
{
    FRows->setModified(false);
}

void TTypeTicket::TypeGridEditingDone()
{
    FDM->actnSaveType->setEnabled(FRows->modified());
}
