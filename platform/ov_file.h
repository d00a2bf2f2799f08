// File and directory services under the virtual roots "fs0:/" to "fs4:/".
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ov_file_s ov_file;
typedef struct ov_fenum_s ov_fenum;

// Open modes.
enum { OV_FREAD = 0, OV_FREADWRITE = 1, OV_FAPPEND = 2, OV_FCREATE = 3 };
// Seek origins (origin comes before offset in ov_fseek).
enum { OV_SEEK_SET = 0, OV_SEEK_END = 1, OV_SEEK_FORWARD = 2, OV_SEEK_BACK = 3 };

ov_file* ov_fopen(const char* path, int mode);
void ov_fclose(ov_file* file);
int32_t ov_fread(ov_file* file, void* buffer, int32_t size);
int32_t ov_fwrite(ov_file* file, const void* data, int32_t size);
int32_t ov_fseek(ov_file* file, int origin, int32_t offset);
int32_t ov_fchsize(ov_file* file, int32_t size);
int ov_fexist(const char* path);
int ov_fremove(const char* path);
int ov_frename(const char* oldPath, const char* newPath);
int ov_fmkdir(const char* path);
int ov_frmdir(const char* path);
int32_t ov_fgetsize(const char* path);
uint32_t ov_fgetspace(const char* path);
uint32_t ov_fgetfreespace(const char* path);
int ov_fdiskexist(const char* path);
ov_fenum* ov_fenumstart(const char* dir, int kind);
const char* ov_fenumnext(ov_fenum* e);
void ov_fenumend(ov_fenum* e);

ov_file* sys_fopen(const char* path, int mode);
void sys_fclose(ov_file* file);
int32_t sys_fread(ov_file* file, void* buffer, int32_t size);
int32_t sys_fwrite(ov_file* file, const void* data, int32_t size);
int32_t sys_fseek(ov_file* file, int origin, int32_t offset);
int32_t sys_fchsize(ov_file* file, int32_t size);
int sys_fexist(const char* path);
int sys_fremove(const char* path);
int sys_frename(const char* oldPath, const char* newPath);
int sys_fmkdir(const char* path);
int sys_frmdir(const char* path);
int32_t sys_fgetsize(const char* path);
uint32_t sys_fgetspace(const char* path);
uint32_t sys_fgetfreespace(const char* path);
int sys_fdiskexist(const char* path);
ov_fenum* sys_fenumstart(const char* dir, int kind);
const char* sys_fenumnext(ov_fenum* e);
void sys_fenumend(ov_fenum* e);

#ifdef __cplusplus
}
#endif
