// What PostPad shows beyond its C exports: the classes and functions its tests drive directly.
#pragma once

#if defined(POSTPAD_BUILD)
#define POSTPAD_API __attribute__((visibility("default")))
#else
#define POSTPAD_API
#endif
