/*
 * Packs the variadic arguments into a va_list for liblog, the single call behind the logging
 * macros.
 */
#include "diagnostics/PrintLog.h"

#include <cstdarg>

namespace lunavel {

int printLog(int priority, const char* tag, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = __android_log_vprint(priority, tag, format, args);
    va_end(args);
    return result;
}

}  // namespace lunavel
