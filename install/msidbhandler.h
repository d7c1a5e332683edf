// Opens a package or patch file and reads, writes and deletes rows of its Property table,
// and runs any statement on it. Exported from the program file: the installer's own code
// calls it directly.
//
// Property names go into the statements between single quotes, so a name holding a quote
// is refused with ERROR_BAD_QUERY_SYNTAX before any statement is built. Writes reach the
// file only when the database is committed (MsiDatabaseCommit on the handle it was opened
// with, for an object built on an open database).
#pragma once

#include "install/msihandler.h"
#include "install/msiview.h"

#include <string>

class CMSIDBHandler : public CMSIHandler
{
public:
    // Statements run on handle (0 for none); the object opens no database of its own.
    explicit CMSIDBHandler(MSIHANDLE handle = 0);
    ~CMSIDBHandler() override;

    // Closes the database this object opened, and forgets the statement handle.
    void close();
    // Opens path (a patch when its name ends with ".msp", in any case) for reading, or for
    // reading and writing. Returns the Windows Installer result; on failure no handle is
    // kept.
    unsigned int open(const std::wstring &path, bool readOnly);

    void setHandle(MSIHANDLE handle) override;

    // The property's row into record, which the caller closes.
    unsigned getProperty(const std::wstring &name, MSIHANDLE &record);
    unsigned getPropertyString(const std::wstring &name, std::wstring &value) override;
    // The value converted as _wtoi does: 0 when it is not a number.
    unsigned getPropertyInt(const std::wstring &name, int &value) override;
    // Replaces the property's row with the value in field 1 of record.
    unsigned setProperty(const std::wstring &name, MSIHANDLE record);
    unsigned setPropertyInt(const std::wstring &name, int value) override;
    // An empty value deletes the property instead.
    unsigned setPropertyString(const std::wstring &name, const std::wstring &value) override;
    unsigned deleteProperty(const std::wstring &name) override;
    // Runs any statement; one that returns rows fills view. The end of the rows is not an
    // error: the result is 0 with the rows read.
    unsigned runSQL(const std::wstring &sql, MSIView &view);

private:
    unsigned runStatement(const std::wstring &sql, MSIHANDLE parameters);
    void traceBegin(const wchar_t *operation);
    unsigned traceEnd(const wchar_t *operation, unsigned result);

    MSIHANDLE m_database = 0;
};
