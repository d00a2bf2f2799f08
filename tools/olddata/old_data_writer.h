// Writes the data folders of the app's previous version from a small JSON
// description, for tests and the demo:
//   {"userdb": {"layout": 1 | 2, "version": 100, "count": n,
//               "records": [{"uid": "...", "password": "...", "extra": "..."}], "cut": n},
//    "shared": {"version": 100 | 101, "records": [{"poigid": 7, "cityid": 1, "lon": -1, "lat": 2,
//               "name": "...", "address": "...", "phone": "...", "remark": "...", "type": 3}], "cut": n},
//    "users": [{"uid": "1001", "first": "d", "count": n, "records": [{...JSON object...} | "raw text"],
//               "cut": n}]}
// "user.db", "record.txt" and "quilmar/<uid>/Recordpoi/1001.db" are written
// below the folder; "count" overrides the record count, "cut" drops that many
// bytes from the end of the file (a damaged last record). Texts of "user.db"
// and "record.txt" are written as UTF-16.
#pragma once
#include <string>

namespace olddata {

// Little-endian UTF-16 units of a UTF-8 text.
std::string utf16(const std::string& utf8);

// The file contents from the description's parts (JSON texts of those objects).
bool userDb(const std::string& json, std::string* out, std::string* error);
bool sharedRecords(const std::string& json, std::string* out, std::string* error);
bool userRecords(const std::string& json, std::string* out, std::string* error);

// Writes every file the description names below folder.
bool writeFolder(const std::string& description, const std::string& folder, std::string* error);

}  // namespace olddata
