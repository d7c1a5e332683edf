// The usage reporter: reads the machine's stored usage-statistics consent, loads the usage
// harvester library that the payload carries, describes the installation session to it in
// one text (sent from a thread of its own) and forwards the harvester calls of the
// installation page. Without the library every call does nothing.
//
// The library is loaded only when it matches its ".md5sum.txt" companion (when it has one):
// a library that fails its sum, or whose sum cannot be read, is not loaded.
#pragma once

#include "platform/libraryguard.h"

#include <QString>
#include <QThread>

#include <map>
#include <string>

class CustomerExperience : public QThread
{
public:
    CustomerExperience();
    // Waits for a session call that still runs, then unloads the library.
    ~CustomerExperience() override;

    // libraryPath is a local or Windows path. False when the library is missing, fails its
    // sum or cannot be loaded.
    bool loadHarvester(const QString &libraryPath);
    void runHarvester();
    void enableShutdownUsageTracking();
    void disableShutdownUsageTracking();
    // Forgets the entry points and unloads the library; waits for the session thread first.
    void unloadHarvester();
    bool isHarvesterLoaded() const { return bool(m_harvester); }

    // 1 to participate, 0 for any other stored choice, -1 when nothing is stored.
    int getConsent() const { return m_consent; }
    void setMode(int mode) { m_mode = mode; }
    int getMode() const { return m_mode; }
    void setProduct(const std::wstring &product) { m_product = product; }
    void setClean(bool clean) { m_clean = clean; }
    bool isClean() const { return m_clean; }
    void setType(const std::wstring &type) { m_type = type; }
    std::wstring getType() const { return m_type; }
    // Extra name=value items of the session text, sent in ascending name order.
    void setExtraEntry(const std::wstring &key, const std::wstring &value) { m_extraEntries[key] = value; }
    void setSendFlag(bool send) { m_send = send; }

    // The session text as the thread sends it (under the update tool or not, as now).
    std::wstring sessionText() const;

    // The dotted product version reported with every session ("1.0.0.0" until set).
    static void setCepProductVersion(const std::wstring &version);
    static std::wstring cepProductVersion();

protected:
    // Sends the session text.
    void run() override;

private:
    static int readConsent();

    Platform::LibraryGuard m_harvester;
    int m_mode = 0;
    std::wstring m_product;
    bool m_clean = false;
    std::wstring m_type;
    std::map<std::wstring, std::wstring> m_extraEntries;
    int m_consent;
    bool m_send = true;
};
