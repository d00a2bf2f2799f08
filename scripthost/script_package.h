// Unpacking of the application's script and web-resource packages. An
// archive is unpacked only when every stored path is safe (no "..", no root
// of its own, no leading separator) and, with a prefix, lies below that
// prefix; a QuickLZ archive must also be whole (every record and block intact).
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// 1 when the package was checked and every entry unpacked; 0 otherwise.
int ScriptPackageUnzip(const char* zipPath, const char* destination, const char* prefix);
int ScriptPackageUnlz(const char* lzPath, const char* destination, const char* prefix);

#ifdef __cplusplus
}
#endif
