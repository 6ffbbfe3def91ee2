// The library's one log channel: every line goes to the Android log.
#ifndef LUNAVEL_PRINT_LOG_H
#define LUNAVEL_PRINT_LOG_H

#include <android/log.h>

namespace lunavel {

inline constexpr const char* kLogTag = "Smooth_ALGO";

// Hands priority, tag, format and arguments to __android_log_vprint unchanged and
// returns what it returns. Adds, removes and checks nothing.
int printLog(int priority, const char* tag, const char* format, ...) __attribute__((format(printf, 3, 4)));

}  // namespace lunavel

// Every line names the function that writes it and the source line it is written from.
// LUNAVEL_LOGI_TEXT is for messages without values of their own.
#define LUNAVEL_LOGI(fmt, ...)                                                                            \
    ::lunavel::printLog(ANDROID_LOG_INFO, ::lunavel::kLogTag, "[%s.%-4d] Lunavel LOG: " fmt, __func__, \
                        __LINE__, __VA_ARGS__)

#define LUNAVEL_LOGI_TEXT(text) \
    ::lunavel::printLog(ANDROID_LOG_INFO, ::lunavel::kLogTag, "[%s.%-4d] Lunavel LOG: " text, __func__, __LINE__)

#define LUNAVEL_LOGE(fmt, ...) \
    ::lunavel::printLog(ANDROID_LOG_ERROR, ::lunavel::kLogTag, "[%s.%-4d] " fmt, __func__, __LINE__, __VA_ARGS__)

#endif  // LUNAVEL_PRINT_LOG_H
