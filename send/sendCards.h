// The holding, cinema and room cards of the XML window: each holds at most one record, a
// copy of the tree node's, painted by the card painting SalesPad shares.
#pragma once

#include "send/postpad.h"
#include "send/sendRecordsStopgap.h"

#include <QWidget>
#include <optional>
#include <variant>

class POSTPAD_API TRecordCard : public QWidget {
public:
    // nodeHeight: the height of the card's one node (52 for an organisation, 36 for a room).
    TRecordCard(int nodeHeight, QWidget* parent = nullptr);

    void clear();
    void setOrg(const TOrgRec& rec);
    void setRoom(const TRoomRec& rec);
    bool isEmpty() const { return std::holds_alternative<std::monostate>(FRec); }
    // The record of the card's node, when it holds one of that kind.
    const TOrgRec* org() const { return std::get_if<TOrgRec>(&FRec); }
    const TRoomRec* room() const { return std::get_if<TRoomRec>(&FRec); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int FNodeHeight;
    std::variant<std::monostate, TOrgRec, TRoomRec> FRec;
};
