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

TSections::TSections(IHostApplication* app, QWidget* parent)
    : TChildWindow(app, parent), FDM(std::make_unique<TSectionDM>(this))
{
    setObjectName(QStringLiteral("Sections"));
    setWindowTitle(QString::fromUtf8("Справочник секций"));

    auto* client = new QWidget;
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    FToolBar = new QToolBar(client);
    FToolBar->setObjectName(QStringLiteral("ToolBar"));
    FToolBar->setIconSize(QSize(16, 16));
    FToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    FToolBar->addAction(FDM->actnNewSection);
    FToolBar->addAction(FDM->actnDelSection);
    FToolBar->addSeparator();
    FToolBar->addAction(FDM->actnSaveSection);
    layout->addWidget(FToolBar);

    FRows = new refs::TRefGridModel({QString::fromUtf8("Секция")}, {Qt::AlignLeft}, this);
    FDelegate = new refs::TRefGridDelegate(FRows, {}, this);
    FGrid = new QTableView(client);
    FGrid->setObjectName(QStringLiteral("GridSection"));
    refs::SetUpRefGrid(FGrid, FRows, FDelegate);
    FGrid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    FGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        refs::Guarded(application(), [&] { FDM->ppSections->popup(FGrid->viewport()->mapToGlobal(pos)); });
    });
    connect(FDelegate, &QAbstractItemDelegate::closeEditor, this,
            [this] { refs::Guarded(application(), [&] { GridSectionEditingDone(); }); });
    layout->addWidget(FGrid);

    setWidget(client);
    refs::ResizeClientArea(this, 369, 221);
}

TSections::~TSections() = default;

QString TSections::UnsavedQuestion()
{
    return QString::fromUtf8("Изменения не сохранены. Продолжить выход?");
}

void TSections::LoadData()
{
    const int count = refs::LoadSectionRows(*FRows, refs::RequireDB(this), refs::RequireRead(this));
    FDM->actnDelSection->setEnabled(count > 0);
    FDM->actnSaveSection->setEnabled(FRows->modified());
    FDM->actnNewSection->setEnabled(true);
    FGrid->setCurrentIndex(FRows->index(0, 0));
}

bool TSections::hasUnsavedChanges() const
{
    return FRows->modified();
}

void TSections::clearUnsavedChanges()
{
    FRows->setModified(false);
}

void TSections::GridSectionEditingDone()
{
    FDM->actnSaveSection->setEnabled(FRows->modified());
}
