#include "DriverHarness.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>

namespace zltest {

const VariantName kVariantNames[18] = {
    {"ZPLN", "Zephlane Gen.", "Zephlane Decoder (Generic)"},
    {"Z8RG", "Zephlane RGB", "Zephlane - RGB"},
    {"Z8RA", "Zephlane RGBA", "Zephlane - RGBA"},
    {"Z8YA", "Zephlane YUVA", "Zephlane - YUVA 4:4:4:4"},
    {"Z8Y4", "Zephlane YUV444", "Zephlane - YUV 4:4:4"},
    {"Z8Y2", "Zephlane YUV422", "Zephlane - YUV 4:2:2"},
    {"Z8Y0", "Zephlane YUV420", "Zephlane - YUV 4:2:0"},
    {"Z8G0", "Zephlane YUV400", "Zephlane - YUV 4:0:0 (Greyscale)"},
    {"Z0RG", "ZPLN 10b RGB", "Zephlane 10-bit RGB"},
    {"Z0RA", "ZPLN 10b RGBA", "Zephlane 10-bit RGBA"},
    {"Z0Y4", "ZPLN 10b YUV444", "Zephlane 10-bit YUV 4:4:4"},
    {"Z0Y2", "ZPLN 10b YUV422", "Zephlane 10-bit YUV 4:2:2"},
    {"Z0Y0", "ZPLN 10b YUV420", "Zephlane 10-bit YUV 4:2:0"},
    {"Z0G0", "ZPLN 10b YUV400", "Zephlane 10-bit YUV 4:0:0 (Greyscale)"},
    {"Z2RG", "ZPLN 12b RGB", "Zephlane 12-bit RGB"},
    {"Z2RA", "ZPLN 12b RGBA", "Zephlane 12-bit RGBA"},
    {"Z4RG", "ZPLN 14b RGB", "Zephlane 14-bit RGB"},
    {"Z4RA", "ZPLN 14b RGBA", "Zephlane 14-bit RGBA"},
};

std::string Narrow(const WCHAR* w) {
    std::string s;
    for (; *w; ++w)
        s += char(*w);
    return s;
}

std::string ProgramFolder() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s = path;
    return s.substr(0, s.find_last_of("\\/") + 1);
}

static bool Register(HKEY key, const std::string& name, const std::string& dll) {
    return RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(dll.c_str()),
                          DWORD(dll.size() + 1)) == ERROR_SUCCESS;
}

bool InstallDriver(const std::string& dllPath) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Drivers32", 0,
                        nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    bool ok = true;
    for (const VariantName& v : kVariantNames) {
        std::string name = "vidc.";
        for (int i = 0; i < 4; ++i)
            name += char(std::tolower(uint8_t(v.fourcc[i])));
        ok = ok && Register(key, name, dllPath);
    }
    // another driver type, so that a wrong type reaches the driver's open
    ok = ok && Register(key, "abcd.z8rg", dllPath);
    RegCloseKey(key);
    return ok;
}

HIC OpenCodec(const char* fourcc, bool lowerCase, UINT mode) {
    char f[4];
    for (int i = 0; i < 4; ++i)
        f[i] = lowerCase ? char(std::tolower(uint8_t(fourcc[i]))) : fourcc[i];
    return ICOpen(ICTYPE_VIDEO, mmioFOURCC(f[0], f[1], f[2], f[3]), mode);
}

} // namespace zltest

// --driver=NAME: the DLL beside the program that the tests install
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    std::string dll;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--driver=", 9) == 0)
            dll = argv[i] + 9;
    if (dll.empty()) {
        std::fputs("usage: driver test --driver=DLL\n", stderr);
        return 2;
    }
    if (dll.find_first_of("\\/") == std::string::npos)
        dll = zltest::ProgramFolder() + dll;
    if (!zltest::InstallDriver(dll)) {
        std::fputs("cannot register the driver\n", stderr);
        return 2;
    }
    return RUN_ALL_TESTS();
}
