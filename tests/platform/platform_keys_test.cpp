// The platform layer's key store (platform/posix_keys.cpp,
// platform/win32_keys.cpp), in both trees: the values of a key of this
// process's own, and on Windows what the registry holds of them.
#include <stdio.h>
#include <string.h>

#include <string>

#include "platform.h"
#include "platform_test_support.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using PlatformKeys = PlatformScratch;

// A key of this process's own, so that runs never meet.
std::string test_key()
{
    char key[200];
    snprintf(key, sizeof key, "Software\\QLBKPlatformTest\\Run%d", test_pid());
    return key;
}

TEST_F(PlatformKeys, ValuesRoundTripUntilTheKeyIsDeleted)
{
    const std::string key = test_key();
    PlatformKey k;
    ASSERT_EQ(platform_key_open(key.c_str(), 0, &k), 0) << "not created yet";

    ASSERT_EQ(platform_key_open(key.c_str(), 1, &k), 1);
    EXPECT_EQ(platform_key_set_text(&k, "InstallLocation", "first"), 1);
    EXPECT_EQ(platform_key_set_number(&k, "NoModify", 1), 1);
    EXPECT_EQ(platform_key_set_text(&k, "Publisher", "Personal native recompile"), 1);
    EXPECT_EQ(platform_key_set_text(&k, "Lines", "one\ntwo\\three\r"), 1);
    // Setting a value again replaces it.
    const char* location = "C:\\Games\\Gr\xC3\xBC\xC3\x9F" "e Quillbrook";
    EXPECT_EQ(platform_key_set_text(&k, "InstallLocation", location), 1);
    EXPECT_EQ(platform_key_commit(&k), 1) << "every value was set";
    platform_key_close(&k);
    EXPECT_EQ(k.handle, nullptr);

    struct Read {
        const char* name;
        int size;
        int ok;
        const char* text; // when ok
    };
    const Read reads[] = {
        {"InstallLocation", 1024, 1, location},
        {"Publisher", 1024, 1, "Personal native recompile"},
        {"Lines", 1024, 1, "one\ntwo\\three\r"},
        {"NoModify", 1024, 0, nullptr},   // a number is not a text
        {"Missing", 1024, 0, nullptr},    // no such value
        {"Publisher", 8, 0, nullptr},     // does not fit
        {"Publisher", 26, 1, "Personal native recompile"}, // just fits
    };
    ASSERT_EQ(platform_key_open(key.c_str(), 0, &k), 1);
    for (const Read& r : reads) {
        char out[1024];
        memset(out, 'z', sizeof out);
        EXPECT_EQ(platform_key_get_text(&k, r.name, out, r.size), r.ok) << r.name << " " << r.size;
        EXPECT_STREQ(out, r.ok ? r.text : "") << r.name << " " << r.size;
    }
    EXPECT_EQ(platform_key_set_text(&k, "Publisher", "x"), 0) << "opened for reading";
    EXPECT_EQ(platform_key_commit(&k), 0) << "opened for reading";
    platform_key_close(&k);

    EXPECT_EQ(platform_key_delete(key.c_str()), 1);
    EXPECT_EQ(platform_key_open(key.c_str(), 0, &k), 0) << "deleted";
    EXPECT_EQ(platform_key_delete(key.c_str()), 0) << "already deleted";
    // The parent key made on the way has no values; remove it too.
    platform_key_delete("Software\\QLBKPlatformTest");
}

#ifdef _WIN32
TEST_F(PlatformKeys, RegistryTextIsAPlainStringOfAtMost1023Units)
{
    const std::string key = test_key();
    const std::wstring wkey(key.begin(), key.end()); // ASCII
    PlatformKey k;
    ASSERT_EQ(platform_key_open(key.c_str(), 1, &k), 1);
    EXPECT_EQ(platform_key_set_text(&k, "Longest", std::string(1023, 'b').c_str()), 1);
    EXPECT_EQ(platform_key_set_text(&k, "TooLong", std::string(1024, 'a').c_str()), 1);
    EXPECT_EQ(platform_key_commit(&k), 1);
    platform_key_close(&k);

    HKEY h = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, wkey.c_str(), 0, KEY_READ | KEY_WRITE, &h),
              ERROR_SUCCESS);
    const wchar_t expand[] = L"%TEMP%\\Quillbrook";
    EXPECT_EQ(RegSetValueExW(h, L"Expandable", 0, REG_EXPAND_SZ, (const BYTE*)expand,
                             sizeof expand),
              ERROR_SUCCESS);
    // A text is stored with its terminator.
    DWORD type = 0;
    DWORD bytes = 0;
    EXPECT_EQ(RegQueryValueExW(h, L"Longest", nullptr, &type, nullptr, &bytes), ERROR_SUCCESS);
    EXPECT_EQ(type, (DWORD)REG_SZ);
    EXPECT_EQ(bytes, 2048u);
    RegCloseKey(h);

    struct Read {
        const char* name;
        int ok;
    };
    const Read reads[] = {{"Longest", 1}, {"TooLong", 0}, {"Expandable", 0}};
    ASSERT_EQ(platform_key_open(key.c_str(), 0, &k), 1);
    for (const Read& r : reads) {
        char out[2048];
        EXPECT_EQ(platform_key_get_text(&k, r.name, out, sizeof out), r.ok) << r.name;
        EXPECT_EQ(std::string(out), r.ok ? std::string(1023, 'b') : std::string()) << r.name;
    }
    platform_key_close(&k);
    EXPECT_EQ(platform_key_delete(key.c_str()), 1);
    platform_key_delete("Software\\QLBKPlatformTest");
}
#endif

} // namespace
