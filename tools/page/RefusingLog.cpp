// The log of the engine in the page: every line refused, as a device's liblog refuses a priority it does not
// log, so that the engine runs exactly as it does there and no line is formatted.
#include <android/log.h>

#include <cerrno>
#include <cstdarg>

extern "C" int __android_log_vprint(int, const char*, const char*, va_list) { return -EPERM; }
