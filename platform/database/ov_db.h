// The application database: one process-wide connection held by the host,
// driven by SQL text. There is no handle and no sys_ layer.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Makes the host's database object on first use and opens it.
void ov_dbopen(void);
// Runs one statement; a truth value, 0 when the database is not open or sql is null.
int ov_dbexecSQL(const char* sql);
// The host's answer as a heap text the caller frees with ov_free, or null on failure.
char* ov_dbQuery(const char* sql);
void ov_dbclose(void);

#ifdef __cplusplus
}
#endif
