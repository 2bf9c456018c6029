// The XML window: a tree of holdings, cinemas, rooms and show days on the left; on the
// right the holding, cinema and room cards of the chosen node, its seance list and its
// document list.
#pragma once

#include "common/contract.h"
#include "send/dmSend.h"
#include "send/postpad.h"
#include "send/sendData.h"

#include <QModelIndex>
#include <memory>

class QAbstractButton;
class QButtonGroup;
class QGroupBox;
class QProgressBar;
class QSplitter;
class QToolBar;
class QToolButton;
class QTreeView;
class QWidget;
namespace zv {
class TRecordCard;
}

namespace postpad {
class TRecTreeModel;
class TSeansListModel;
class TSendListModel;
} // namespace postpad

class POSTPAD_API TSendRecive : public TChildWindow {
    Q_OBJECT
public:
    explicit TSendRecive(IHostApplication* app, QWidget* parent = nullptr);
    ~TSendRecive() override;

    static QString Caption();

    bool IsActivated = false;
    TSendDM& DM() const { return *FDM; }

    // The loader: the tree's root level.
    void InitFirstData();
    void GetOrgList(std::int32_t SelectID);
    void GetHoldingOrgs(const QModelIndex& Node, std::int32_t HoldingID, std::int32_t SelectID);
    void GetRoomList(const QModelIndex& Node, std::int32_t OrgID, std::int32_t SelectID);
    void GetDateList(const QModelIndex& Node);
    void SetCurrentHolding(const QModelIndex& Node);
    void SetCurrentOrg(const QModelIndex& Node);
    void SetCurrentRoom(const QModelIndex& Node);

    // Fills the cards and both lists for a node (nothing for none).
    void RecTreeChange(const QModelIndex& Node);
    void RecTreeExpanding(const QModelIndex& Node);
    // Highlights the documents of a seance row; -1: none.
    void SeansGridChange(int row);
    // Runs the filter of an item of `rgShow` (0 all, 1 sent, 2 not sent).
    void rgShowClick(int item);
    // rgShowClick for a selection or click of an item, guarded; when the filter cannot be
    // kept the group shows the item it showed before.
    void rgShowRun(int item);
    void FormActivate();

    // The seance list loaders.
    void GetSeansListOnHolding(std::int32_t HoldingID);
    void GetSeansListOnOrg(std::int32_t HoldingID, std::int32_t OrgID);
    void GetSeansListOnRoom(std::int32_t HoldingID, std::int32_t OrgID, std::int32_t RoomID);
    void GetSeansListOnDate(std::int32_t HoldingID, std::int32_t OrgID, std::int32_t RoomID,
                            double DateFrom, double DateTo);
    // The document list loaders, one family per filter.
    void GetAllXmlOnHolding(std::int32_t HoldingID);
    void GetAllXmlOnOrg(std::int32_t HoldingID, std::int32_t OrgID);
    void GetAllXmlOnRoom(std::int32_t HoldingID, std::int32_t OrgID, std::int32_t RoomID);
    void GetAllXmlOnDate(std::int32_t HoldingID, std::int32_t OrgID, std::int32_t RoomID,
                         double DateFrom, double DateTo);
    void GetSendXmlOnHolding(std::int32_t HoldingID);
    void GetSendXmlOnOrg(std::int32_t HoldingID, std::int32_t OrgID);
    void GetSendXmlOnRoom(std::int32_t HoldingID, std::int32_t OrgID, std::int32_t RoomID);
    void GetSendXmlOnDate(std::int32_t HoldingID, std::int32_t OrgID, std::int32_t RoomID,
                          double DateFrom, double DateTo);
    void GetNotSendXmlOnHolding(std::int32_t HoldingID);
    void GetNotSendXmlOnOrg(std::int32_t HoldingID, std::int32_t OrgID);
    void GetNotSendXmlOnRoom(std::int32_t HoldingID, std::int32_t OrgID, std::int32_t RoomID);
    void GetNotSendXmlOnDate(std::int32_t HoldingID, std::int32_t OrgID, std::int32_t RoomID,
                             double DateFrom, double DateTo);

    QTreeView* RecTree() const { return FRecTree; }
    postpad::TRecTreeModel* treeRows() const { return FTreeRows; }
    QTreeView* SeansGrid() const { return FSeansGrid; }
    postpad::TSeansListModel* seansRows() const { return FSeansRows; }
    QTreeView* SendGrid() const { return FSendGrid; }
    postpad::TSendListModel* sendRows() const { return FSendRows; }
    QGroupBox* rgShow() const { return FrgShow; }
    QButtonGroup* rgShowItems() const { return FrgShowItems; }
    zv::TRecordCard* HoldingGrid() const { return FHoldingGrid; }
    zv::TRecordCard* OrgGrid() const { return FOrgGrid; }
    zv::TRecordCard* RoomGrid() const { return FRoomGrid; }
    QProgressBar* XmlMeter() const { return FXmlMeter; }
    QToolBar* AdvToolBar1() const { return FToolBar; }

    // The settings file beside the host's program.
    QString settingsFile() const;
    // The SQL texts of the last list loads (what the database was asked).
    QString lastSeansSQL() const { return FLastSeansSQL; }
    QString lastXmlSQL() const { return FLastXmlSQL; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void FormResize();
    void loadSeans(const postpad::TListScope& scope);
    void loadXml(postpad::TXmlFilter filter, const postpad::TListScope& scope);
    void runLoaders(const postpad::TListScope& scope);
    zv::TDatabase& db() const;
    zv::TTransaction& readTr() const;

    std::unique_ptr<TSendDM> FDM;
    QToolBar* FToolBar = nullptr;
    QTreeView* FRecTree = nullptr;
    postpad::TRecTreeModel* FTreeRows = nullptr;
    zv::TRecordCard* FHoldingGrid = nullptr;
    zv::TRecordCard* FOrgGrid = nullptr;
    zv::TRecordCard* FRoomGrid = nullptr;
    QGroupBox* FSeansBox = nullptr; // AdvGroupBox2
    QWidget* FSeansPanel = nullptr; // AdvPanel3
    QSplitter* FListSplitter = nullptr;
    QTreeView* FSeansGrid = nullptr;
    postpad::TSeansListModel* FSeansRows = nullptr;
    QTreeView* FSendGrid = nullptr;
    postpad::TSendListModel* FSendRows = nullptr;
    QGroupBox* FrgShow = nullptr;
    QButtonGroup* FrgShowItems = nullptr;
    QProgressBar* FXmlMeter = nullptr;
    bool FrgShowWasChecked = false;
    // The item of `rgShow` whose filter was last applied; -1 none.
    int FrgShowApplied = -1;
    QString FLastSeansSQL;
    QString FLastXmlSQL;
};
