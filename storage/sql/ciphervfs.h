#pragma once
// The page cipher as an SQLite VFS over the default one. A database file
// opened through it is read and written through the transform under the key
// that sqlite3_key gave its connection; its journals and temporary files are
// enciphered by byte position (a journal under the database's key, so a hot
// journal can be rolled back by the next opener; a nameless temporary file
// under a random key of its own). The layer has no shared-memory or mmap
// methods, so WAL cannot be switched on.
#include <sqlite3.h>

namespace zvn::sql {

// Registers the VFS (not as the default) once; returns its name.
const char* cipherVfsName();

// The key functions of the codec, on a connection opened with the VFS above.
// Index 0 is the main database, 1 "temp", 2 and up the attached ones.
int sqlite3_key(sqlite3* db, const void* key, int length);
int sqlite3CodecAttach(sqlite3* db, int index, const void* key, int length);
void sqlite3CodecGetKey(sqlite3* db, int index, void** key, int* length);
void sqlite3_activate_see(const char* text);

// Re-enciphers the main database under key, or deciphers it when key is null
// or length is 0. Takes the exclusive lock, copies the file's pages to
// "<db>-zvnrekey", rewrites them in place and removes the copy; a copy left
// by a crash is put back by the next open through the VFS, so an interrupted
// re-key leaves the old file. Returns an SQLite result code.
int sqlite3_rekey(sqlite3* db, const void* key, int length);

// Enciphers the plain database at path under key in one pass: its pages,
// enciphered, go to "<path>-zvnnew", which is renamed over it. Until the new
// file has been synced the plain one stays as "<path>-zvnplain" and an opener
// that finds it puts it back, so a crash at any point leaves either file,
// whole. With settleLater the call returns before that sync:
// settleEncipherment() does it, and so does the first write to the
// database. Returns an SQLite result code.
int encipherPlainDatabase(const char* path, const void* key, int length, bool settleLater);
// Syncs the enciphered file of an encipherment whose sync was left for later
// and drops the kept plain file; SQLITE_OK when there was none.
int settleEncipherment(const char* path);

// Puts back the file that an interrupted re-key or encipherment left, as the
// first open through the VFS would. Call it before judging a file by its
// first bytes. True when no re-key copy remains.
bool recoverInterruptedRekey(const char* path);

// Whether the main database of db is read through a key.
bool hasKey(sqlite3* db);

} // namespace zvn::sql
