/*
 * A dialog lists the holdings read from the database as one column of rows, each with a check box
 * drawn as a radio button and a name that wraps over several lines. On first show, LoadHoldingList
 * fills the rows, keeps each ORG_ID in the row's user role and ticks the first row. itemTicked
 * keeps one row ticked, and FTicking stops its own check changes and the loading from re-entering
 * it. btnOkClick passes the first ticked ORG_ID and Result to CheckHoldingChoice and accepts only
 * when no failure comes back.
 */
#include "sales/frmHList.h"

#include "sales/salesDialogKit.h"
#include "sales/salesEditData.h"

#include <QHeaderView>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QStyleOption>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The list's check boxes look like radio buttons: one holding is chosen.
class TRadioTickStyle : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        // The item view sets State_On or State_Off in the option from the row's check state, so
        // copying the option carries the tick into the radio indicator, drawn in the same
        // rectangle.
        if (element == PE_IndicatorItemViewItemCheck) {
            QStyleOptionButton radio;
            // Only the QStyleOption base part is assigned, which is where the state and the
            // rectangle live.
            radio.QStyleOption::operator=(*option);
            QProxyStyle::drawPrimitive(PE_IndicatorRadioButton, &radio, painter, widget);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

// Long names wrap onto more lines: each row is as high as its wrapped text.
class TWrapDelegate : public QStyledItemDelegate {
public:
    explicit TWrapDelegate(QTreeWidget* view) : QStyledItemDelegate(view), FView(view) {}
    // Height comes from the text wrapped at the viewport width less the tick's space. For example,
    // a viewport 270 wide with a 13-pixel indicator leaves 249 for the text.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        opt.features |= QStyleOptionViewItem::WrapText;
        // The style wraps only within a valid rectangle; the tick takes its share of the width.
        const int tick = FView->style()->pixelMetric(QStyle::PM_IndicatorWidth, &opt, FView) + 8;
        // qMax keeps the width at least 1 when the viewport is still narrower than the tick,
        // before the first layout.
        opt.rect = QRect(0, 0, qMax(1, FView->viewport()->width() - tick), 1);
        return FView->style()->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), FView);
    }

private:
    // The tree is also the delegate's parent, so this pointer lives as long as the delegate does.
    QTreeWidget* FView;
};

} // namespace

THList::THList(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("THList"));
    setWindowTitle(QString::fromUtf8("Выберите киносеть"));
    auto* layout = new QVBoxLayout(this);
    VTHoldingList = new QTreeWidget(this);
    VTHoldingList->setObjectName(QStringLiteral("VTHoldingList"));
    VTHoldingList->setHeaderHidden(true);
    VTHoldingList->setColumnCount(1);
    VTHoldingList->setRootIsDecorated(false);
    VTHoldingList->setWordWrap(true);
    VTHoldingList->setTextElideMode(Qt::ElideNone);
    // Non-uniform heights make the view ask every row for its sizeHint; uniform heights would give
    // every row the first row's height.
    VTHoldingList->setUniformRowHeights(false);
    VTHoldingList->setSelectionBehavior(QAbstractItemView::SelectRows);
    VTHoldingList->header()->setStretchLastSection(true);
    auto* style = new TRadioTickStyle;
    // setStyle does not take ownership, so the style is parented to the tree and deleted with it.
    style->setParent(VTHoldingList);
    VTHoldingList->setStyle(style);
    VTHoldingList->setItemDelegate(new TWrapDelegate(VTHoldingList));
    layout->addWidget(VTHoldingList, 1);
    sales::AddButtonRow(layout, this, QString::fromUtf8("Сохранить"), QString::fromUtf8("Отмена"),
                        btnOk, btnCancel);
    connect(btnOk, &QPushButton::clicked, this, &THList::btnOkClick);
    // itemChanged also fires for text and data changes and for the code's own setCheckState calls;
    // itemTicked filters these through FTicking.
    connect(VTHoldingList, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item) { itemTicked(item); });
    setFixedSize(290, 288);
}

void THList::showEvent(QShowEvent* event)
{
    // Loaded once: a later activation must not take back the operator's choice.
    if (!FFilled) {
        FFilled = true;
        sales::DialogGuarded(this, [this] { LoadHoldingList(); });
    }
    QDialog::showEvent(event);
}

void THList::LoadHoldingList()
{
    std::vector<sales::THoldingItem> items;
    // Without a connection or a transaction, the list stays empty, nothing is ticked, and Ok
    // passes an empty choice.
    if (FDB && trRead)
        items = sales::ReadHoldingList(*FDB, *trRead);
    // Set for the whole fill so that creating and ticking rows does not run itemTicked.
    FTicking = true;
    VTHoldingList->clear();
    for (const sales::THoldingItem& h : items) {
        auto* item = new QTreeWidgetItem(VTHoldingList, QStringList{h.OrgName});
        item->setData(0, Qt::UserRole, h.OrgID);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
    // The first row is the default choice; an empty list leaves no row ticked.
    if (QTreeWidgetItem* first = VTHoldingList->topLevelItem(0)) {
        VTHoldingList->setCurrentItem(first);
        first->setSelected(true);
        first->setCheckState(0, Qt::Checked);
    }
    FTicking = false;
}

void THList::itemTicked(QTreeWidgetItem* item)
{
    if (FTicking)
        return;
    // The setCheckState calls below emit itemChanged again; the flag turns those nested calls into
    // no-ops.
    FTicking = true;
    if (item->checkState(0) == Qt::Checked) {
        for (int i = 0; i < VTHoldingList->topLevelItemCount(); ++i) {
            QTreeWidgetItem* other = VTHoldingList->topLevelItem(i);
            if (other != item)
                other->setCheckState(0, Qt::Unchecked);
        }
    } else {
        // The user cleared the only tick, and it is put back, so a row cannot be unticked by
        // clicking it.
        item->setCheckState(0, Qt::Checked);
    }
    FTicking = false;
}

void THList::btnOkClick()
{
    std::optional<std::int32_t> ticked;
    // The loop stops at the first ticked row; with no ticked row, ticked stays empty.
    for (int i = 0; i < VTHoldingList->topLevelItemCount() && !ticked; ++i) {
        QTreeWidgetItem* item = VTHoldingList->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            ticked = item->data(0, Qt::UserRole).toInt();
    }
    // On a failure the message is shown and the dialog stays open with the tick unchanged.
    if (auto failure = sales::CheckHoldingChoice(ticked, Result)) {
        sales::ShowCheckFailure(this, *failure);
        return;
    }
    accept();
}
