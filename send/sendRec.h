// The document row record: one stored XML document as the document list shows it.
#pragma once

#include "common/database.h"

#include <QString>
#include <cstdint>

namespace postpad {

// 1 January 1899 00:00: a date not set (a document not yet packed, sent or answered).
inline zv::TDateTime EmptyDate()
{
    return zv::EncodeDateTime(1899, 1, 1);
}

struct TSendRec {
    std::int32_t SendID = 0;           // SEND_ID
    QString XmlName;                   // XMLNAME
    zv::TDateTime XmlDate = 0;         // XML_DATE
    QString ZipName;                   // ZIPNAME, empty when none
    zv::TDateTime ZipDate = EmptyDate();
    zv::TDateTime SendDate = EmptyDate();      // exactly the empty date when never sent
    zv::TDateTime XmlResultDate = EmptyDate(); // RESULT_DATE
    std::int32_t ErrCount = 0;         // ERR_COUNT
    std::int64_t SeansID = 0;          // SEANS_ID
};

} // namespace postpad
