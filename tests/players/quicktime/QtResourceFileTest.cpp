// The component's resource file as built: read back with a reader of its
// own, every resource and field checked against the expected registration.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QtFormats.h"
#include "QtResources.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

// Reads a big-endian number of one to four bytes. Bytes past the end count as zero, so a short
// buffer gives a wrong number and no bad access: the single byte 0x01 read as two gives 0x0100.
// Callers that need to know whether the bytes exist must check the size themselves.
uint32_t Be(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | (at + size_t(i) < b.size() ? b[at + size_t(i)] : 0);
    return v;
}
uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
    return Be(b, at, 4);
}
uint16_t Be16(const std::vector<uint8_t>& b, size_t at) {
    return uint16_t(Be(b, at, 2));
}

// For codes held as a plain pointer, which must have at least four characters. The casts to
// uint8_t keep a char above 0x7F from spreading its sign over the higher bytes. "STR " gives
// 0x53545220.
OSType Code(const char* s) {
    return OSType(uint8_t(s[0])) << 24 | OSType(uint8_t(s[1])) << 16 | OSType(uint8_t(s[2])) << 8 | uint8_t(s[3]);
}

// The reverse of Code, used for messages and as a key for counting.
std::string FourCC(OSType t) {
    return {char(t >> 24), char(t >> 16), char(t >> 8), char(t)};
}

using Key = std::pair<OSType, int16_t>;

// The resources of a resource file, and what its structure breaks; every
// offset and length is checked against the file before use.
struct ReadBack {
    // Holds copies of the resource bytes, so it does not depend on the file buffer once Read is
    // done.
    std::map<Key, std::vector<uint8_t>> resources;
    // One sentence for each broken rule; an empty list means the structure is as expected.
    std::vector<std::string> problems;
    int references = 0;
};

// Notes a problem and reads on where it can, and returns early when an offset can't be followed,
// so one bad field doesn't hide the others. Beyond bounds, it insists on one exact layout: header,
// data, map, with no gaps and no names.
ReadBack Read(const std::vector<uint8_t>& f) {
    ReadBack out;
    auto problem = [&](const std::string& s) { out.problems.push_back(s); };
    if (f.size() < 256 + 28) {
        problem("shorter than the header and a map");
        return out;
    }
    const uint32_t dataAt = Be32(f, 0), mapAt = Be32(f, 4), dataLen = Be32(f, 8), mapLen = Be32(f, 12);
    if (dataAt != 256)
        problem("data not at 256");
    if (mapAt != dataAt + dataLen)
        problem("map not right after the data");
    // Added in 64 bits, since two large 32-bit values from a damaged header could wrap round to
    // the right size.
    if (uint64_t(mapAt) + mapLen != f.size())
        problem("map does not run to the end of the file");
    // From here on the 28 bytes of the map header and the whole data area are known to lie in the
    // file; the header comparison and the block reads below rely on it.
    if (uint64_t(mapAt) + 28 > f.size() || uint64_t(dataAt) + dataLen > mapAt) {
        problem("header offsets out of the file");
        return out;
    }
    for (size_t i = 16; i < 256; ++i)
        if (f[i] != 0) {
            problem("reserved areas not zero");
            break;
        }
    if (!std::equal(f.begin(), f.begin() + 16, f.begin() + mapAt))
        problem("map does not start with a copy of the header");
    if (Be32(f, mapAt + 16) != 0 || Be16(f, mapAt + 20) != 0 || Be16(f, mapAt + 22) != 0)
        problem("memory-only map fields or attributes not zero");
    // Both offsets count from the start of the map, not of the file.
    const uint32_t typeList = mapAt + Be16(f, mapAt + 24), nameList = mapAt + Be16(f, mapAt + 26);
    if (Be16(f, mapAt + 24) != 28)
        problem("type list not right after the map header");
    if (nameList != f.size())
        problem("name list not empty at the end");
    // The file stores the number of types less one: 0 means one type, and 0xFFFF wraps to none
    // through the mask.
    const uint32_t types = uint32_t(Be16(f, typeList) + 1) & 0xFFFF;
    if (uint64_t(typeList) + 2 + uint64_t(types) * 8 > f.size()) {
        problem("type list out of the file");
        return out;
    }
    uint32_t expectedRefs = 2 + types * 8; // reference lists follow in type order
    uint32_t expectedBlock = 0;            // blocks back to back
    for (uint32_t t = 0; t < types; ++t) {
        const size_t e = typeList + 2 + size_t(t) * 8;
        const OSType type = Be32(f, e);
        // Also stored less one, but not masked, as a type that is listed has at least one
        // resource. The offset of its reference list counts from the type list.
        const uint32_t count = uint32_t(Be16(f, e + 4)) + 1, refs = Be16(f, e + 6);
        if (refs != expectedRefs)
            problem(FourCC(type) + ": reference list not where the previous one ends");
        // Goes on from where this list really is, so one misplaced list is reported once and not
        // again for each list after it.
        expectedRefs = refs + count * 12;
        if (uint64_t(typeList) + refs + uint64_t(count) * 12 > f.size()) {
            problem(FourCC(type) + ": reference list out of the file");
            continue;
        }
        for (uint32_t r = 0; r < count; ++r) {
            // A reference takes 12 bytes: id in 2, name offset in 2, attributes in 1, block offset
            // in 3 and handle in 4.
            const size_t ref = typeList + refs + size_t(r) * 12;
            const int16_t id = int16_t(Be16(f, ref));
            const std::string name = FourCC(type) + " " + std::to_string(id);
            // 0xFFFF in place of a name offset marks a resource without a name.
            if (Be16(f, ref + 2) != 0xFFFF)
                problem(name + ": named");
            if (f[ref + 4] != 0)
                problem(name + ": attributes set");
            if (Be32(f, ref + 8) != 0)
                problem(name + ": handle set");
            const uint32_t block = Be(f, ref + 5, 3);
            if (block != expectedBlock)
                problem(name + ": block not after the previous one");
            // The first half makes sure that the 4-byte length lies in the data area before the
            // second half reads it. With 7 bytes of data, a block at 0 of length 3 just fits.
            if (uint64_t(block) + 4 > dataLen || uint64_t(block) + 4 + Be32(f, dataAt + block) > dataLen) {
                problem(name + ": block out of the data area");
                continue;
            }
            const uint32_t len = Be32(f, dataAt + block);
            // The length word and the bytes, with no padding between blocks: a block at 0 of
            // length 3 puts the next one at 7.
            expectedBlock = block + 4 + len;
            const auto first = f.begin() + dataAt + block + 4;
            // emplace keeps the first resource when type and id repeat, and its false result is
            // what reveals the second.
            if (!out.resources.emplace(Key{type, id}, std::vector<uint8_t>(first, first + len)).second)
                problem(name + ": twice");
            ++out.references;
        }
    }
    // One type with one resource ends at 2 + 8 + 12 = 22 from the type list, which is 50 - 28 in
    // the hand-worked file below.
    if (expectedRefs != nameList - typeList)
        problem("reference lists do not end at the name list");
    if (expectedBlock != dataLen)
        problem("blocks do not fill the data area");
    return out;
}

// Gives the whole file, or an empty vector when it can't be found or opened; SetUp turns the empty
// case into a failure.
std::vector<uint8_t> BuiltFile() {
#if defined(_WIN32)
    // beside the DLL, under its name with .qtr
    wchar_t path[MAX_PATH] = {};
    // Finds the DLL only if it is already loaded in this process; it does not load it.
    HMODULE dll = GetModuleHandleW(L"zephlane_qt.dll");
    if (!dll || !GetModuleFileNameW(dll, path, MAX_PATH))
        return {};
    std::wstring p(path);
    // Swaps the last three characters, dll, for qtr and leaves the folder as it is.
    p.replace(p.size() - 3, 3, L"qtr");
    std::FILE* f = _wfopen(p.c_str(), L"rb");
#else
    std::FILE* f = std::fopen(ZL_QT_RESOURCE_FILE, "rb");
#endif
    std::vector<uint8_t> bytes;
    if (!f)
        return bytes;
    uint8_t buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
        bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    return bytes;
}

class QtBuiltResources : public ::testing::Test {
protected:
    // Runs before each test of the fixture. A missing file is fatal, so the test body is not run;
    // structural problems are failures too, but let the body go on to compare the contents.
    void SetUp() override {
        file = BuiltFile();
        ASSERT_FALSE(file.empty()) << "the built resource file is missing";
        rb = Read(file);
        for (const std::string& p : rb.problems)
            ADD_FAILURE() << p;
    }
    // Null when there is no such resource, so callers assert before they use it. The pointer leads
    // into rb and lasts as long as the fixture.
    const std::vector<uint8_t>* Find(const char* type, int id) const {
        auto it = rb.resources.find({Code(type), int16_t(id)});
        return it == rb.resources.end() ? nullptr : &it->second;
    }
    std::vector<uint8_t> file;
    ReadBack rb;
};

// The writer on a one-resource file whose numbers are worked out by hand.
TEST(QtResourceWriter, OneStringResource) {
    // Three bytes of content with their 4-byte length make 7 bytes of data, so the map starts at
    // 256 + 7 = 263. The map has 28 bytes of header, 2 of type count, 8 for the type and 12 for
    // the reference, 50 in all, and the file ends at 313.
    const std::vector<uint8_t> f = QtResourceFile({{QtFourCC("STR "), 128, {2, 'H', 'i'}}});
    ASSERT_EQ(f.size(), 313u);
    EXPECT_EQ(Be32(f, 0), 256u);
    EXPECT_EQ(Be32(f, 4), 263u);
    EXPECT_EQ(Be32(f, 8), 7u);
    EXPECT_EQ(Be32(f, 12), 50u);
    EXPECT_EQ(Be16(f, 263 + 24), 28u); // type list
    EXPECT_EQ(Be16(f, 263 + 26), 50u); // name list
    EXPECT_EQ(Be16(f, 263 + 28), 0u);  // one type
    EXPECT_EQ(Be32(f, 263 + 30), QtFourCC("STR "));
    EXPECT_EQ(Be16(f, 263 + 34), 0u);  // one resource
    EXPECT_EQ(Be16(f, 263 + 36), 10u); // its list, from the type list
    // The reference starts 28 + 10 = 38 into the map, and its block offset 5 bytes further on, at
    // 43.
    EXPECT_EQ(Be16(f, 263 + 38), 128u);
    EXPECT_EQ(Be(f, 263 + 43, 3), 0u); // its block
    const ReadBack rb = Read(f);
    EXPECT_TRUE(rb.problems.empty());
    EXPECT_EQ(rb.resources.at({QtFourCC("STR "), 128}), (std::vector<uint8_t>{2, 'H', 'i'}));
}

TEST_F(QtBuiltResources, RegistersBothComponentsOfEverySubtype) {
    struct Row {
        const char* subtype;
        const char* name;
    } rows[] = {
        {"ZPLN", "Zephlane"},      {"Z8RG", "Zephlane Z8RG"}, {"Z8RA", "Zephlane Z8RA"}, {"Z8Y4", "Zephlane Z8Y4"},
        {"Z8Y2", "Zephlane Z8Y2"}, {"Z8Y0", "Zephlane Z8Y0"}, {"Z8YA", "Zephlane Z8YA"}, {"Z8G0", "Zephlane Z8G0"},
        {"Z0Y2", "Zephlane Z0Y2"}, {"Z0RG", "Zephlane Z0RG"}, {"Z0RA", "Zephlane Z0RA"}, {"Z2RG", "Zephlane Z2RG"},
        {"Z2RA", "Zephlane Z2RA"}, {"Z4RG", "Zephlane Z4RG"}, {"Z4RA", "Zephlane Z4RA"}, {"Z0G0", "Zephlane Z0G0"},
        {"Z0Y4", "Zephlane Z0Y4"},
    };
    struct Kind {
        const char* type;
        const char* entry;
        const char* info;
        // Ids run on in the order of the rows, so the 17 decoders take 128 to 144 and the encoders
        // 192 to 208. A new subtype in the middle would move the ids of those after it.
        int firstId, infoId, entryId; // of the 'thng' of the first subtype, its 'STR ' info and 'dlle'
    } kinds[] = {{"imdc", "QtZephlaneDecoderComponentDispatch", "Zephlane lossless video decoder", 128, 300, 128},
                 {"imco", "QtZephlaneEncoderComponentDispatch", "Zephlane lossless video encoder", 192, 301, 129}};
    int things = 0;
    for (const auto& [key, data] : rb.resources)
        things += key.first == QtFourCC("thng");
    // 17 subtypes times two kinds, 34. The loop below looks just for the expected pairs, so this
    // count is what catches an extra registration.
    EXPECT_EQ(things, int(std::size(rows) * std::size(kinds)));

    // Unpacks a string whose first byte is its length, which must match the size exactly. A
    // missing or malformed one yields a text that equals no expected name, so the comparison fails
    // and shows the reason.
    auto pstring = [&](OSType type, int16_t id) -> std::string {
        auto it = rb.resources.find({type, id});
        if (it == rb.resources.end() || it->second.empty() || it->second[0] + 1u != it->second.size())
            return std::string("(no string ").append(FourCC(type)).append(" ").append(std::to_string(id)).append(")");
        return std::string(it->second.begin() + 1, it->second.end());
    };
    for (size_t i = 0; i < std::size(rows); ++i)
        for (const Kind& k : kinds) {
            const Row& r = rows[i];
            SCOPED_TRACE(testing::Message() << k.type << " " << r.subtype);
            const std::vector<uint8_t>* thing = nullptr;
            // Searched by the type and subtype inside the data, not by id, so a resource stored
            // under a wrong id is found and reported as such.
            for (const auto& [key, data] : rb.resources)
                if (key.first == QtFourCC("thng") && Be32(data, 0) == Code(k.type) &&
                    Be32(data, 4) == Code(r.subtype)) {
                    EXPECT_EQ(thing, nullptr) << "registered twice";
                    // Z8Y0 is at index 5, so its decoder must be 133 and its encoder 197.
                    EXPECT_EQ(key.second, k.firstId + int(i));
                    thing = &data;
                }
            ASSERT_NE(thing, nullptr);
            const std::vector<uint8_t>& t = *thing;
            // The fixed part up to the platform count takes 58 bytes, the platform entry 12, and
            // the type and id of the map 6. Fatal, because the offsets below count on it.
            ASSERT_EQ(t.size(), 76u); // one platform entry and the public-resource map
            EXPECT_EQ(Be32(t, 8), QtFourCC("Zpln"));                  // manufacturer
            EXPECT_EQ(Be32(t, 12), 0u);                              // flags
            EXPECT_EQ(Be32(t, 16), 0u);                              // flags mask
            EXPECT_EQ(Be32(t, 20), 0u);                              // no code resource
            EXPECT_EQ(Be16(t, 24), 0u);
            EXPECT_EQ(Be32(t, 26), QtFourCC("STR "));                // name
            // Decoder and encoder of a subtype share one name string, 128 to 144, while the info
            // string differs by kind.
            EXPECT_EQ(size_t(Be16(t, 30)), 128 + i);
            EXPECT_EQ(pstring(Be32(t, 26), int16_t(Be16(t, 30))), r.name);
            EXPECT_EQ(Be32(t, 32), QtFourCC("STR "));                // info
            EXPECT_EQ(Be16(t, 36), k.infoId);
            EXPECT_EQ(pstring(Be32(t, 32), int16_t(Be16(t, 36))), k.info);
            EXPECT_EQ(Be32(t, 38), 0u);                              // no icon
            EXPECT_EQ(Be16(t, 42), 0u);
            EXPECT_EQ(Be32(t, 44), 0x00020401u);                     // version, as the Version call answers
            EXPECT_EQ(Be32(t, 48), 0x08u);                           // has multiple platforms
            EXPECT_EQ(Be16(t, 52), 0u);                              // icon family
            EXPECT_EQ(Be32(t, 54), 1u);                              // platform entries
            EXPECT_EQ(Be32(t, 58), 0u);                              // flags on the platform
            EXPECT_EQ(Be32(t, 62), QtFourCC("dlle"));
            EXPECT_EQ(Be16(t, 66), k.entryId);
            EXPECT_EQ(Be16(t, 68), 4u);                              // Win32
            const std::vector<uint8_t>* entry = Find("dlle", Be16(t, 66));
            ASSERT_NE(entry, nullptr);
            // The resource must hold the function name and one terminating zero; comparing as
            // std::string keeps that zero in the comparison.
            EXPECT_EQ(std::string(entry->begin(), entry->end()), std::string(k.entry) + '\0');
#if defined(_WIN32)
            // The name in the resource is of use only if the DLL exports it undecorated, so the
            // lookup is done with the same text.
            EXPECT_NE(GetProcAddress(GetModuleHandleW(L"zephlane_qt.dll"), k.entry), nullptr) << "not exported";
#endif
            EXPECT_EQ(Be32(t, 70), QtFourCC("thnr"));
            EXPECT_EQ(Be16(t, 74), 128);
        }
}

TEST_F(QtBuiltResources, PublicResources) {
    // every resource the file holds, by type
    std::map<std::string, int> counts;
    for (const auto& [key, data] : rb.resources)
        ++counts[FourCC(key.first)];
    // The 19 strings are 17 names and two infos. Comparing whole maps also fails on a type that
    // isn't expected.
    EXPECT_EQ(counts, (std::map<std::string, int>{
                          {"thng", 34}, {"STR ", 19}, {"dlle", 2}, {"thnr", 1}, {"cdci", 1}, {"cpix", 1}}));

    // the map: public 'cdci' 1 and 'cpix' 1, each to a stored resource
    const std::vector<uint8_t>* map = Find("thnr", 128);
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->size(), 32u);
    const char* types[] = {"cdci", "cpix"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(types[i]);
        // Each entry has 16 bytes: the public type and id first, then from byte 8 the type and id
        // under which the resource is stored.
        const size_t e = size_t(i) * 16;
        const OSType t = Code(types[i]);
        EXPECT_EQ(Be32(*map, e), t);
        EXPECT_EQ(Be16(*map, e + 4), 1u);
        EXPECT_EQ(Be16(*map, e + 6), 0u);
        EXPECT_EQ(Be32(*map, e + 8), t);
        EXPECT_NE(Find(types[i], int16_t(Be16(*map, e + 12))), nullptr);
        EXPECT_EQ(Be16(*map, e + 14), 0u);
    }

    EXPECT_EQ(Be16(*map, 12), 128);
    EXPECT_EQ(Be16(*map, 16 + 12), 128);
    const std::vector<uint8_t>* cdci = Find("cdci", Be16(*map, 12));
    ASSERT_NE(cdci, nullptr);
    const std::vector<uint8_t>& c = *cdci;
    ASSERT_EQ(c.size(), 72u);
    EXPECT_EQ(std::string(c.begin() + 1, c.begin() + 1 + c[0]), "Zephlane");
    // The name field has 32 bytes with its length in front; after the 8 letters the remaining 23
    // must be zero.
    EXPECT_EQ(std::vector<uint8_t>(c.begin() + 1 + c[0], c.begin() + 32), std::vector<uint8_t>(31 - c[0], 0));
    EXPECT_EQ(Be16(c, 32), 1u);   // version
    EXPECT_EQ(Be16(c, 34), 1u);   // revision level
    EXPECT_EQ(Be32(c, 36), QtFourCC("Zpln"));
    EXPECT_EQ(Be32(c, 40), 0u);   // decompress flags
    EXPECT_EQ(Be32(c, 44), 0u);   // compress flags
    EXPECT_EQ(Be32(c, 48), 0u);   // format flags
    EXPECT_EQ(c[52], 128);        // compression accuracy
    EXPECT_EQ(c[53], 128);        // decompression accuracy
    EXPECT_EQ(c[58], 128);        // compression level
    EXPECT_EQ(Be16(c, 60), 4u);   // minimum height
    EXPECT_EQ(Be16(c, 62), 4u);   // minimum width
    EXPECT_EQ(Be32(c, 68), 0u);   // private data

    // every pixel format the compressor takes, in the component's table order
    const std::vector<uint8_t>* cpix = Find("cpix", Be16(*map, 16 + 12));
    ASSERT_NE(cpix, nullptr);
    // An incomplete last entry would otherwise be read with zeros for its missing bytes.
    ASSERT_EQ(cpix->size() % 4, 0u);
    std::vector<OSType> listed;
    for (size_t i = 0; i < cpix->size(); i += 4)
        listed.push_back(Be32(*cpix, i));
    const std::vector<OSType> expected = {
        24, 32, QtFourCC("BGRA"), QtFourCC("RGBA"), QtFourCC("ABGR"), QtFourCC("24BG"),
        QtFourCC("2vuy"), QtFourCC("UYVY"), QtFourCC("yuvs"), QtFourCC("v210"), QtFourCC("r210"),
        QtFourCC("R10k"), QtFourCC("b64a"), QtFourCC("b48r"), QtFourCC("v308"), QtFourCC("v408"),
        QtFourCC("v410")};
    // Compares order as well as content.
    EXPECT_EQ(listed, expected);
    for (OSType t : listed) {
        int32_t f = 0;
        // Each listed format has to be accepted at both depths; which core format it yields is
        // checked in the tests of the mapping itself.
        EXPECT_TRUE(QtToZephlaneFormat(t, 24, &f) && QtToZephlaneFormat(t, 32, &f)) << FourCC(t);
    }
}

} // namespace
