// The XML window's data module: its actions, popup menus and images. Every routine works
// on the host's window in front, taken as an XML window at the moment it runs.
#pragma once

#include "send/postpad.h"
#include "send/sendData.h"

#include <QIcon>
#include <QList>

class QAction;
class QMenu;
class TChildWindow;
class TSendRecive;

class POSTPAD_API TSendDM {
public:
    explicit TSendDM(TChildWindow* owner);
    TSendDM(const TSendDM&) = delete;
    TSendDM& operator=(const TSendDM&) = delete;

    QList<QIcon> ActionSend; // action images
    QList<QIcon> TreeImage;  // the tree's images

    // `actlSend`, in its order.
    QAction* actnDocForge;
    QAction* actnSendXML;
    QAction* actnDelXML;
    QAction* actnCheckAll;
    QAction* actnUnCheckAll;
    QAction* actnInvertCheck;
    QAction* actnCheckAllXML;
    QAction* actnUnCheckAllXML;
    QAction* actnInvertCheckXML;
    QAction* actnAllXML;
    QAction* actnOnlySendXML;
    QAction* actnOnlyNotSendXML;
    QAction* actnTestSend;
    QAction* actnUnloadToFile;

    QMenu* ppSeans;
    QMenu* ppSendGrid;
    QMenu* ppSendButton;

    void actnDocForgeExecute();
    void actnSendXMLExecute();
    void actnTestSendExecute();
    void actnDelXMLExecute();
    void actnUnloadToFileExecute();
    void actnCheckAllExecute();
    void actnUnCheckAllExecute();
    void actnInvertCheckExecute();
    void actnCheckAllXMLExecute();
    void actnUnCheckAllXMLExecute();
    void actnInvertCheckXMLExecute();
    void actnAllXMLExecute();
    void actnOnlySendXMLExecute();
    void actnOnlyNotSendXMLExecute();

    // Appends a new document's row to the document list, with a box, and focuses it.
    void AddXMLToGrid(std::int32_t SendID, const QString& XmlName, double XmlDate, std::int64_t SeansID);

    // The document filter the checked filter action stands for: all, else sent, else not sent.
    postpad::TXmlFilter filter() const;

private:
    // The host's window in front, when it is an XML window.
    TSendRecive* active() const;
    QAction* filterAction(postpad::TXmlFilter filter) const;
    // Applies a filter. `wasChecked`: what its item showed before the operator chose it;
    // it shows that again when the keys cannot be written (the error is raised).
    void runFilter(postpad::TXmlFilter filter, bool wasChecked);
    // Both send actions: test 0 real, 1 test.
    void sendTicked(int test);

    TChildWindow* FOwner;
};
