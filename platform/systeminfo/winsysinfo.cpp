/*
 * Answers tick-count and Windows version checks from the boot clock and the machine facts'
 * "osVersion" object. VerSetConditionMask packs one three-bit comparison per type bit into a
 * 64-bit mask, and conditionOf reads it back. VerifyVersionInfoW validates the mask, compares the
 * asked version parts together as one number, then compares the build and product type separately.
 * IsWindowsVersionOrGreater builds such a request with >= for major, minor and service pack major.
 */
#include "platform/winsysinfo.h"

#include "platform/machinefacts.h"

#include <QJsonObject>

#include <array>
#include <ctime>

namespace {

// Type bit n owns mask bits 3n to 3n+2, so a type bit 1<<2 uses mask bits 6 to 8.
constexpr int BitsPerCondition = 3;

// Finds the lowest set bit of typeBit; callers pass single-bit type values.
BYTE conditionOf(ULONGLONG conditionMask, DWORD typeBit)
{
    int index = 0;
    while (!(typeBit & (DWORD(1) << index)))
        ++index;
    return BYTE((conditionMask >> (index * BitsPerCondition)) & 0x7);
}

// For std::array this is lexicographic, so the first differing part decides, which is how the
// version parts compare as one number; an unknown condition gives false.
template <typename T>
bool compare(const T &system, const T &requested, BYTE condition)
{
    switch (condition) {
    case VER_EQUAL:
        return system == requested;
    case VER_GREATER:
        return system > requested;
    case VER_GREATER_EQUAL:
        return system >= requested;
    case VER_LESS:
        return system < requested;
    case VER_LESS_EQUAL:
        return system <= requested;
    }
    return false;
}

} // namespace

// CLOCK_BOOTTIME counts time since boot, suspended time included. For example, 5 s and 250000000
// ns give 5250 ms.
ULONGLONG GetTickCount64()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return ULONGLONG(now.tv_sec) * 1000 + ULONGLONG(now.tv_nsec) / 1000000;
}

// Only the low 8 type bits have slots. Each bit set in typeMask gets its slot cleared and then
// set, so a later call replaces an earlier condition for that bit.
ULONGLONG VerSetConditionMask(ULONGLONG conditionMask, DWORD typeMask, BYTE condition)
{
    for (int index = 0; index < 8; ++index) {
        if (!(typeMask & (DWORD(1) << index)))
            continue;
        const int shift = index * BitsPerCondition;
        conditionMask &= ~(ULONGLONG(0x7) << shift);
        conditionMask |= ULONGLONG(condition & 0x7) << shift;
    }
    return conditionMask;
}

BOOL VerifyVersionInfoW(OSVERSIONINFOEXW *versionInfo, DWORD typeMask, ULONGLONG conditionMask)
{
    // Any type bit outside this set, including an unlisted one, makes the call fail.
    constexpr DWORD Known = VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR | VER_SERVICEPACKMINOR
        | VER_BUILDNUMBER | VER_PRODUCT_TYPE;
    if (!versionInfo || typeMask == 0 || (typeMask & ~Known)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Every asked bit must carry a nonzero condition. This is also what guarantees that
    // versionCondition below is 0 only when no version part was asked.
    for (DWORD bit = 1; bit <= VER_PRODUCT_TYPE; bit <<= 1) {
        if ((typeMask & bit) && conditionOf(conditionMask, bit) == 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    }

    const QJsonObject os = Platform::MachineFacts::value(QStringLiteral("osVersion")).toObject();
    // A key missing from the facts reads as 0.
    const auto number = [&os](const char *key) { return DWORD(os.value(QLatin1String(key)).toDouble()); };

    // The version parts compare as one number, highest part first; a part that was not
    // asked counts as equal on both sides.
    const std::array<DWORD, 4> parts{VER_MAJORVERSION, VER_MINORVERSION, VER_SERVICEPACKMAJOR, VER_SERVICEPACKMINOR};
    const std::array<DWORD, 4> systemParts{number("major"), number("minor"), number("servicePackMajor"),
                                           number("servicePackMinor")};
    const std::array<DWORD, 4> requestedParts{versionInfo->dwMajorVersion, versionInfo->dwMinorVersion,
                                              versionInfo->wServicePackMajor, versionInfo->wServicePackMinor};
    std::array<DWORD, 4> system{};
    std::array<DWORD, 4> requested{};
    BYTE versionCondition = 0;
    // The condition of the highest asked part governs the whole version comparison; conditions set
    // for lower parts are not read.
    for (size_t i = 0; i < parts.size(); ++i) {
        if (!(typeMask & parts[i]))
            continue;
        if (versionCondition == 0)
            versionCondition = conditionOf(conditionMask, parts[i]);
        system[i] = systemParts[i];
        requested[i] = requestedParts[i];
    }

    // Example: system 10.0 SP0 against requested 6.3 with >= compares {10,0,0,0} with {6,3,0,0}
    // and matches, because 10 > 6 decides before 0 < 3 is looked at.
    bool matches = versionCondition == 0 || compare(system, requested, versionCondition);
    if (matches && (typeMask & VER_BUILDNUMBER))
        matches = compare(number("build"), versionInfo->dwBuildNumber, conditionOf(conditionMask, VER_BUILDNUMBER));
    if (matches && (typeMask & VER_PRODUCT_TYPE))
        matches = compare(number("productType"), DWORD(versionInfo->wProductType),
                          conditionOf(conditionMask, VER_PRODUCT_TYPE));
    // Any failed comparison gives ERROR_OLD_WIN_VERSION, a failed "less" test included.
    if (!matches) {
        SetLastError(ERROR_OLD_WIN_VERSION);
        return FALSE;
    }
    return TRUE;
}

// Because the major part's condition governs, the three parts are compared together with a single
// >=.
bool IsWindowsVersionOrGreater(WORD major, WORD minor, WORD servicePackMajor)
{
    OSVERSIONINFOEXW wanted{};
    wanted.dwOSVersionInfoSize = sizeof(wanted);
    wanted.dwMajorVersion = major;
    wanted.dwMinorVersion = minor;
    wanted.wServicePackMajor = servicePackMajor;
    ULONGLONG conditions = 0;
    conditions = VerSetConditionMask(conditions, VER_MAJORVERSION, VER_GREATER_EQUAL);
    conditions = VerSetConditionMask(conditions, VER_MINORVERSION, VER_GREATER_EQUAL);
    conditions = VerSetConditionMask(conditions, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
    return VerifyVersionInfoW(&wanted, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR, conditions) != FALSE;
}
