// What RefBook shows beyond its C exports: the classes and functions its tests drive directly.
#pragma once

#if defined(REFBOOK_BUILD)
#define REFBOOK_API __attribute__((visibility("default")))
#else
#define REFBOOK_API
#endif
