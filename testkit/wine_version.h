// Wine's Windows version for one program (its AppDefaults), set for the life of the object.
#pragma once
#include <windows.h>

#include <cstring>
#include <string>

namespace testkit {

// Sets the Version value under the HKCU AppDefaults key of program and puts back what was there
// when the object ends.
class WineVersion {
public:
    WineVersion(const char* program, const char* version) : key_(std::string(kAppDefaults) + program)
    {
        HKEY k;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &k,
                            nullptr) != ERROR_SUCCESS)
            return;
        char saved[32] = {};
        // One byte less than the buffer, so the zeroed last byte always ends the read text.
        DWORD size = sizeof saved - 1;
        // had_ tells the destructor whether to write the old value back or delete the one this
        // object set.
        had_ = RegQueryValueExA(k, "Version", nullptr, nullptr, reinterpret_cast<BYTE*>(saved), &size) == ERROR_SUCCESS;
        saved_ = saved;
        // The size counts the terminating null, as REG_SZ data carries it.
        set_ = RegSetValueExA(k, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version),
                              DWORD(std::strlen(version) + 1)) == ERROR_SUCCESS;
        RegCloseKey(k);
    }
    ~WineVersion()
    {
        HKEY k;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, key_.c_str(), 0, KEY_WRITE, &k) != ERROR_SUCCESS)
            return;
        // With no earlier value, deleting leaves the key as it was before.
        if (had_)
            RegSetValueExA(k, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(saved_.c_str()),
                           DWORD(saved_.size() + 1));
        else
            RegDeleteValueA(k, "Version");
        RegCloseKey(k);
    }
    // False when the key could not be created or the value not written.
    bool Set() const { return set_; }

private:
    static constexpr const char* kAppDefaults = "Software\\Wine\\AppDefaults\\";
    std::string key_, saved_;
    bool had_ = false, set_ = false;
};

}  // namespace testkit
