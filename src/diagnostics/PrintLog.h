// The library's one log channel: every line goes to the Android log.
#ifndef LUNAVEL_PRINT_LOG_H
#define LUNAVEL_PRINT_LOG_H

#include <android/log.h>

#include "diagnostics/LogFormats.h"

namespace lunavel {

// Hands priority, tag, format and arguments to __android_log_vprint unchanged and
// returns what it returns. Adds, removes and checks nothing.
int printLog(int priority, const char* tag, const char* format, ...) __attribute__((format(printf, 3, 4)));

}  // namespace lunavel

// Every line names the function that writes it and the source line it is written from. Each macro takes one
// of the formats of LogFormats.h; LUNAVEL_LOGI_TEXT is for messages without values of their own.
//
// The macros are object-like so that __LINE__ is read where the macro's name stands: a call written over
// several lines then reports its first line with every compiler (inside a function-like macro, clang
// reports the line of the closing parenthesis and gcc that of the name). Use them as statements.
#define LUNAVEL_LOGI LUNAVEL_LOG_AT_THIS_LINE_ LUNAVEL_LOGI_AT_LINE_
#define LUNAVEL_LOGI_TEXT LUNAVEL_LOG_AT_THIS_LINE_ LUNAVEL_LOGI_TEXT_AT_LINE_
#define LUNAVEL_LOGE LUNAVEL_LOG_AT_THIS_LINE_ LUNAVEL_LOGE_AT_LINE_

// A one-case switch keeps the line in a variable for the statement that follows, and stays one statement, so
// that a braceless if/else around a log call means what it says.
#define LUNAVEL_LOG_AT_THIS_LINE_                    \
    switch (const int lunavelLogLine_ = __LINE__; 0) \
    default:

#define LUNAVEL_LOGI_AT_LINE_(format, ...) \
    ::lunavel::printLog(ANDROID_LOG_INFO, ::lunavel::kLogTag, format, __func__, lunavelLogLine_, __VA_ARGS__)

#define LUNAVEL_LOGI_TEXT_AT_LINE_(format) \
    ::lunavel::printLog(ANDROID_LOG_INFO, ::lunavel::kLogTag, format, __func__, lunavelLogLine_)

#define LUNAVEL_LOGE_AT_LINE_(format, ...) \
    ::lunavel::printLog(ANDROID_LOG_ERROR, ::lunavel::kLogTag, format, __func__, lunavelLogLine_, __VA_ARGS__)

#endif  // LUNAVEL_PRINT_LOG_H
