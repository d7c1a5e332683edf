// Windows Installer database stand-in: real .msi, .msp and .mst files read and written
// through libmsi, behind the database, view and record calls of the Windows Installer.
//
// The calls keep the Windows contracts: MSIHANDLE values are this process's own 32-bit
// handles (0 is none), results are Windows Installer error codes, and text results follow
// the buffer rules (a null buffer asks for the size; a buffer that is too small gives
// ERROR_MORE_DATA; the count returned never includes the terminating NUL). A failing
// database or view call leaves a per-thread error record for MsiGetLastErrorRecord.
#pragma once

#include "platform/windefs.h"

using MSIHANDLE = DWORD;

// Result codes of the database calls.
constexpr LONG ERROR_OPEN_FAILED = 110;
constexpr LONG ERROR_CALL_NOT_IMPLEMENTED = 120;
constexpr LONG ERROR_NOT_FOUND = 1168;
constexpr LONG ERROR_CONTINUE = 1246;
constexpr LONG ERROR_UNKNOWN_PROPERTY = 1608;
constexpr LONG ERROR_BAD_QUERY_SYNTAX = 1615;
constexpr LONG ERROR_INVALID_FIELD = 1616;
constexpr LONG ERROR_FUNCTION_FAILED = 1627;
constexpr LONG ERROR_INVALID_TABLE = 1628;
constexpr LONG ERROR_DATATYPE_MISMATCH = 1629;
constexpr LONG ERROR_INVALID_DATATYPE = 1804;

// The integer that stands for a null field.
constexpr int MSI_NULL_INTEGER = static_cast<int>(0x80000000u);

// Persistence modes of MsiOpenDatabaseW. Windows passes them in the place of an output
// path; the stand-in has no output-path form, so they are plain numbers here.
// MSIDBOPEN_PATCHFILE is added to a mode to open a patch (.msp) file.
constexpr UINT MSIDBOPEN_READONLY = 0;
constexpr UINT MSIDBOPEN_TRANSACT = 1;
constexpr UINT MSIDBOPEN_DIRECT = 2;
constexpr UINT MSIDBOPEN_PATCHFILE = 32 / sizeof(WCHAR);

enum MSICOLINFO {
    MSICOLINFO_NAMES = 0, // a record of the column names
    MSICOLINFO_TYPES = 1, // a record of the column types ("s72", "L255", "i2", "V0", ...)
};

// Opens a database file, given as a Windows path ("C:\...", mapped to the machine's drive)
// or as a local path. Writable modes reach the file only through MsiDatabaseCommit: a
// database closed without a commit leaves its file as it was. A file that is missing or
// not a database (or, with MSIDBOPEN_PATCHFILE, not a patch) gives ERROR_OPEN_FAILED.
UINT MsiOpenDatabaseW(LPCWSTR databasePath, UINT persistMode, MSIHANDLE *database);
UINT MsiDatabaseCommit(MSIHANDLE database);

// Prepares a statement. Syntax errors and unknown tables give ERROR_BAD_QUERY_SYNTAX.
UINT MsiDatabaseOpenViewW(MSIHANDLE database, LPCWSTR query, MSIHANDLE *view);
// Runs the view; parameters (0 for none) fill the "?" markers in order.
UINT MsiViewExecute(MSIHANDLE view, MSIHANDLE parameters);
// The next row of an executed SELECT; ERROR_NO_MORE_ITEMS after the last one and for
// statements that return no rows. A view that has not run gives ERROR_FUNCTION_FAILED.
UINT MsiViewFetch(MSIHANDLE view, MSIHANDLE *record);
// Ends the run of a view so that it can run again.
UINT MsiViewClose(MSIHANDLE view);
// The column names or types of a SELECT; a statement without result columns gives a
// record of no fields.
UINT MsiViewGetColumnInfo(MSIHANDLE view, MSICOLINFO info, MSIHANDLE *record);

// A record of fieldCount fields (1..fieldCount, plus field 0, the format template), all
// null. 0 for more than 65535 fields.
MSIHANDLE MsiCreateRecord(UINT fieldCount);
// (UINT)-1 for a handle that is not a record.
UINT MsiRecordGetFieldCount(MSIHANDLE record);
// True for a null field and for a field beyond the count.
BOOL MsiRecordIsNull(MSIHANDLE record, UINT field);
// Integer fields read as decimal text, null fields as empty text.
UINT MsiRecordGetStringW(MSIHANDLE record, UINT field, LPWSTR buffer, DWORD *bufferChars);
// An empty or null text makes the field null.
UINT MsiRecordSetStringW(MSIHANDLE record, UINT field, LPCWSTR value);
// MSI_NULL_INTEGER for null fields, texts that are not integers and bad handles.
int MsiRecordGetInteger(MSIHANDLE record, UINT field);
// MSI_NULL_INTEGER makes the field null.
UINT MsiRecordSetInteger(MSIHANDLE record, UINT field, int value);
// Reads a stream field in pieces: a null buffer asks for the stream's size; otherwise up
// to *bufferBytes bytes are read from where the last read ended, and *bufferBytes is set
// to the count read (0 at the end).
UINT MsiRecordReadStream(MSIHANDLE record, UINT field, char *buffer, DWORD *bufferBytes);

// Formats a record by its field 0 template: "[n]" is field n, "[\x]" the character x,
// "[~]" a NUL. Without a template the fields are listed as "1: value 2: value ...".
// No installer session exists at this layer, so install must be 0 and other bracketed
// names stay as they are.
UINT MsiFormatRecordW(MSIHANDLE install, MSIHANDLE record, LPWSTR buffer, DWORD *bufferChars);

// The record of the calling thread's last failing database or view call (field 1 the
// error code, field 2 the statement or file, field 3 the reason when one is known), or
// 0. Taking it clears it.
MSIHANDLE MsiGetLastErrorRecord();

// Closes any handle of these calls; 0 is accepted and does nothing. A view keeps its
// database open until it is closed too.
UINT MsiCloseHandle(MSIHANDLE handle);
