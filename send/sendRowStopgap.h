// Stand-in document row until the shared one lands.
#pragma once

#include <QString>
#include <cstdint>

struct TSendRec {
    std::int32_t SendID = 0;
    QString XmlName;
    double XmlDate = 0;
    QString ZipName;
    double ZipDate = 0;
    double SendDate = 0;
    double XmlResultDate = 0;
    std::int32_t ErrCount = 0;
    std::int64_t SeansID = 0;
};
