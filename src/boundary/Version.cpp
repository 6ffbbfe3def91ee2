// The release a shared object belongs to, readable with `strings` on a device's copy. The build passes the
// numbers (CMake's project version; Android.bp is checked against it).
#if !defined(LUNAVEL_VERSION_MAJOR) || !defined(LUNAVEL_VERSION_MINOR) || !defined(LUNAVEL_VERSION_PATCH)
#error "the build must define LUNAVEL_VERSION_MAJOR, LUNAVEL_VERSION_MINOR and LUNAVEL_VERSION_PATCH"
#endif

#define LUNAVEL_TEXT_OF_(x) #x
#define LUNAVEL_TEXT_OF(x) LUNAVEL_TEXT_OF_(x)

namespace {

// Kept although nothing refers to it; not a symbol, so the export list stays the three functions.
[[gnu::used]] constexpr char kVersion[] = "libcamera_Lunavel version " LUNAVEL_TEXT_OF(
    LUNAVEL_VERSION_MAJOR) "." LUNAVEL_TEXT_OF(LUNAVEL_VERSION_MINOR) "." LUNAVEL_TEXT_OF(LUNAVEL_VERSION_PATCH);

}  // namespace
