// What SalesPad shows beyond its C exports: the classes and functions its tests drive directly.
#pragma once

#if defined(SALESPAD_BUILD)
#define SALESPAD_API __attribute__((visibility("default")))
#else
#define SALESPAD_API
#endif
