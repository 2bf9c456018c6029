// Stand-in business records until the shared ones land in common/.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

struct TOrgRec {
    std::int32_t OrgID = 0;
    QString OGRN;
    QString OrgName;
    QString Mail;
    std::int32_t Cod = 0;
    QString Password;
    QString Address;
    QString OrgType;
    std::int32_t ParentID = -1;
};

struct TRoomRec {
    std::int32_t RoomID = 0;
    QString RoomName;
    std::int32_t LineX = 0;
    std::int32_t LineY = 0;
    std::int32_t Places = 0;
};

struct TDateRec {
    std::int32_t RoomID = 0;
    double SeansDate = 0;
};

struct TNonStopRec {
    std::int32_t ID = 0;
    QString FilmName;
    QString PUNumber;
};

struct TSeansRec {
    std::int64_t SeansID = 0;
    QString FilmName;
    QString PUNumber;
    double SeansDate = 0;
    double SeansTime = 0;
    std::int32_t TotalTickets = 0;
    std::int32_t AnnulTickets = 0;
    long double TotalSum = 0;
    long double TotalDiscount = 0;
    std::int32_t FilmCount = 0;
    std::shared_ptr<std::vector<TNonStopRec>> NonStop;
};
