#include "mfc/CTime.h"

#include <chrono>

namespace
{
// 100 ns units between 1601-01-01 and 1970-01-01.
constexpr std::int64_t kFileTimeEpochOffset = 116444736000000000LL;

std::int64_t fromLocal(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST)
{
    struct tm t
    {
    };
    t.tm_year = nYear - 1900;
    t.tm_mon = nMonth - 1;
    t.tm_mday = nDay;
    t.tm_hour = nHour;
    t.tm_min = nMin;
    t.tm_sec = nSec;
    t.tm_isdst = nDST;
    const time_t result = mktime(&t);
    return result == static_cast<time_t>(-1) ? -1 : static_cast<std::int64_t>(result);
}

CString formatTm(const struct tm& t, LPCTSTR pszFormat)
{
    if (!pszFormat)
    {
        return CString();
    }
    const std::string format = CString(pszFormat).ToUtf8();
    if (format.empty())
    {
        return CString();
    }
    // An output that strftime cannot fit in this is not a date.
    std::string out(256 + format.size() * 64, '\0');
    const size_t n = strftime(out.data(), out.size(), format.c_str(), &t);
    out.resize(n);
    return CString::FromUtf8(out);
}
} // namespace

CTime::CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST)
    : m_time(fromLocal(nYear, nMonth, nDay, nHour, nMin, nSec, nDST))
{}

CTime::CTime(const SYSTEMTIME& st, int nDST)
    : m_time(fromLocal(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, nDST))
{}

CTime::CTime(const FILETIME& ft, int)
{
    const std::int64_t ticks =
        static_cast<std::int64_t>((static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
    m_time = (ticks - kFileTimeEpochOffset) / 10000000;
}

CTime CTime::GetCurrentTime()
{
    return CTime(static_cast<std::int64_t>(time(nullptr)));
}

struct tm* CTime::GetLocalTm(struct tm* ptm) const
{
    const time_t t = static_cast<time_t>(m_time);
    return ptm && localtime_r(&t, ptm) ? ptm : nullptr;
}

struct tm* CTime::GetGmtTm(struct tm* ptm) const
{
    const time_t t = static_cast<time_t>(m_time);
    return ptm && gmtime_r(&t, ptm) ? ptm : nullptr;
}

int CTime::GetYear() const
{
    struct tm t
    {
    };
    return GetLocalTm(&t) ? t.tm_year + 1900 : 0;
}

int CTime::GetMonth() const
{
    struct tm t
    {
    };
    return GetLocalTm(&t) ? t.tm_mon + 1 : 0;
}

int CTime::GetDay() const
{
    struct tm t
    {
    };
    return GetLocalTm(&t) ? t.tm_mday : 0;
}

int CTime::GetHour() const
{
    struct tm t
    {
    };
    return GetLocalTm(&t) ? t.tm_hour : 0;
}

int CTime::GetMinute() const
{
    struct tm t
    {
    };
    return GetLocalTm(&t) ? t.tm_min : 0;
}

int CTime::GetSecond() const
{
    struct tm t
    {
    };
    return GetLocalTm(&t) ? t.tm_sec : 0;
}

int CTime::GetDayOfWeek() const
{
    struct tm t
    {
    };
    return GetLocalTm(&t) ? t.tm_wday + 1 : 0;
}

bool CTime::GetAsSystemTime(SYSTEMTIME& st) const
{
    struct tm t
    {
    };
    if (!GetLocalTm(&t) || t.tm_year + 1900 < 1601 || t.tm_year + 1900 > 30827)
    {
        return false;
    }
    st.wYear = static_cast<WORD>(t.tm_year + 1900);
    st.wMonth = static_cast<WORD>(t.tm_mon + 1);
    st.wDayOfWeek = static_cast<WORD>(t.tm_wday);
    st.wDay = static_cast<WORD>(t.tm_mday);
    st.wHour = static_cast<WORD>(t.tm_hour);
    st.wMinute = static_cast<WORD>(t.tm_min);
    st.wSecond = static_cast<WORD>(t.tm_sec);
    st.wMilliseconds = 0;
    return true;
}

bool CTime::GetAsFileTime(FILETIME& ft) const
{
    if (m_time < -kFileTimeEpochOffset / 10000000)
    {
        return false;
    }
    const auto ticks = static_cast<std::uint64_t>(m_time * 10000000 + kFileTimeEpochOffset);
    ft.dwLowDateTime = static_cast<DWORD>(ticks);
    ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return true;
}

CString CTime::Format(LPCTSTR pszFormat) const
{
    struct tm t
    {
    };
    return GetLocalTm(&t) ? formatTm(t, pszFormat) : CString();
}

CString CTime::FormatGmt(LPCTSTR pszFormat) const
{
    struct tm t
    {
    };
    return GetGmtTm(&t) ? formatTm(t, pszFormat) : CString();
}
