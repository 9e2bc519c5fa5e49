/*
 * Tests writing and reading of nested RIFF chunks in memory files. The writer keeps a stack of
 * open chunks and, on closing one, corrects its size and pads it to an even length; its output is
 * checked with the separate walker from RiffWalk.h. The reader, RiffTree, gets hand-built bytes,
 * both sound and damaged, and must keep what it read before the damage. Offsets in the
 * expectations are those of chunk headers, and sizes leave out the 8 header bytes and the chunk's
 * own pad.
 */
#include <gtest/gtest.h>

#include "Riff.h"
#include "RiffWalk.h"

namespace {

using fileio::MemoryFile;

// Lowest byte first, as RIFF stores its numbers.
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

// Appends a chunk header (and the list type for lists).
void Header(std::vector<uint8_t>& b, const char (&id)[5], uint32_t size, const char* type = nullptr) {
    // The size is written as given and not checked, which lets tests build damaged files. A list's
    // type counts as the first 4 bytes of its data, so callers include it in the size.
    Put32(b, FourCC(id));
    Put32(b, size);
    if (type)
        Put32(b, uint32_t(uint8_t(type[0])) | uint32_t(uint8_t(type[1])) << 8 | uint32_t(uint8_t(type[2])) << 16 |
                     uint32_t(uint8_t(type[3])) << 24);
}

// Bytes outside the printable range appear as their decimal value in brackets. 0xFF807E20 in
// memory order starts with 0x20 and 0x7E, the two ends of that range, and goes on with 128 and
// 255. The order decides which end of the value is printed first, as the two cases of the value 1
// show.
TEST(FourCCText, Forms) {
    struct Case {
        uint32_t value;
        FourCCOrder order;
        const char* text;
    } cases[] = {
        {FourCC("idx1"), FourCCOrder::Memory, "idx1"},
        {1, FourCCOrder::Memory, "[1][0][0][0]"},
        {1, FourCCOrder::MostSignificant, "[0][0][0][1]"},
        {uint32_t('A') << 24 | uint32_t('V') << 16 | uint32_t('I') << 8 | 'V', FourCCOrder::MostSignificant, "AVIV"},
        {0xFF807E20, FourCCOrder::Memory, " ~[128][255]"},
        {0x1F, FourCCOrder::Memory, "[31][0][0][0]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FourCCText(c.value, c.order), c.text);
}

TEST(RiffChunkWriter, PatchesSizesAndPadsNestedLists) {
    MemoryFile f;
    ASSERT_TRUE(f.open("", fileio::kOpenWrite));
    RiffChunkWriter w(f);
    EXPECT_EQ(w.close().id, 0u);  // nothing open
    // The size given is a forecast, here 4 for the list type alone; close corrects it when more
    // was written.
    w.open(FourCC("RIFF"), 4, true, FourCC("TEST"));
    w.open(FourCC("LIST"), 4, true, FourCC("odd "));
    w.open(FourCC("aaaa"), 3);
    w.writeAll("xyz", 3);
    RiffChunk leaf = w.close();
    EXPECT_EQ(leaf.size, 3u);
    RiffChunk odd = w.close();  // 4 + 8 + 3 + pad
    EXPECT_EQ(odd.size, 16u);
    w.open(FourCC("LIST"), 4, true, FourCC("big "));
    // With its 8-byte header this chunk takes 100 bytes, so the list around it comes to 4 + 100 =
    // 104.
    std::vector<uint8_t> hundred(92, 7);
    w.open(FourCC("bbbb"), 92);
    w.writeAll(hundred.data(), 92);
    w.close();
    EXPECT_EQ(w.close().size, 104u);
    w.open(FourCC("cccc"), 0);  // wrong size, patched
    w.writeAll("12345", 5);
    uint64_t before = f.tell();
    // The size stays 5 although the pad moves the file position on by one.
    EXPECT_EQ(w.close().size, 5u);
    EXPECT_EQ(f.tell(), before + 1);  // the pad
    RiffChunk riff = w.close();
    EXPECT_TRUE(w.empty());

    std::string error;
    auto walked = zltest::WalkAll(f.data(), &error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(walked.size(), 6u);
    EXPECT_EQ(riff.size, f.data().size() - 8);
    // Each offset follows from the one before: 12 is the RIFF header with its type, 24 adds the
    // first list's header, 36 adds 8 + 3 and a pad, and 148 is 48 + 8 + 92. The loop compares the
    // first six rows.
    struct Expect {
        int depth;
        const char* id;
        uint64_t offset;
        uint32_t size;
    } expect[] = {{0, "RIFF", 0, uint32_t(f.data().size() - 8)},
                  {1, "LIST", 12, 16},
                  {2, "aaaa", 24, 3},
                  {1, "LIST", 36, 104},
                  {2, "bbbb", 48, 92},
                  {1, "cccc", 148, 5},
                  {0, "", 0, 0}};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(walked[i].depth, expect[i].depth) << i;
        EXPECT_EQ(walked[i].id, expect[i].id) << i;
        EXPECT_EQ(walked[i].offset, expect[i].offset) << i;
        EXPECT_EQ(walked[i].size, expect[i].size) << i;
    }
}

// A chunk leaves the stack even when closing it fails, and a failed open adds none. Otherwise a
// later close would work on the wrong chunk.
TEST(RiffChunkWriter, FailuresLeaveTheStackUsable) {
    MemoryFile f;
    ASSERT_TRUE(f.open("", fileio::kOpenWrite));
    RiffChunkWriter w(f);
    w.open(FourCC("LIST"), 4, true, FourCC("movi"));
    w.open(FourCC("dddd"), 1);
    w.writeAll("a", 1);
    // One data byte was written, so closing needs a pad.
    f.setWriteBudget(0);  // the pad cannot be written
    try {
        w.close();
        FAIL();
    } catch (const fileio::Error& e) {
        EXPECT_STREQ(e.what(), "Failed to close riff chunk: dddd");
    }
    EXPECT_EQ(w.depth(), 1u);
    EXPECT_THROW(w.open(FourCC("eeee"), 0), fileio::WriteError);
    EXPECT_EQ(w.depth(), 1u);
    try {
        w.close();  // list size needs patching, writeAt fails
        FAIL();
    } catch (const fileio::Error& e) {
        // A list is named by its type, not by LIST.
        EXPECT_STREQ(e.what(), "Failed to close riff chunk: movi");
    }
    EXPECT_TRUE(w.empty());
}

TEST(RiffChunkScope, ClosesOnException) {
    MemoryFile f;
    ASSERT_TRUE(f.open("", fileio::kOpenWrite));
    RiffChunkWriter w(f);
    w.open(FourCC("RIFF"), 4, true, FourCC("TEST"));
    try {
        // The scopes end in reverse order when the exception passes, so the leaf is closed before
        // the list that holds it.
        RiffChunkScope list(w, FourCC("LIST"), 4, true, FourCC("abcd"));
        RiffChunkScope leaf(w, FourCC("ffff"), 0);
        w.writeAll("abc", 3);
        throw std::runtime_error("x");
    } catch (const std::runtime_error&) {
    }
    {
        RiffChunkScope kept(w, FourCC("gggg"), 0);
        // After release the scope's end leaves the chunk open, so RIFF and gggg remain on the
        // stack until closeAll.
        kept.release();
    }
    EXPECT_EQ(w.depth(), 2u);
    w.closeAll();
    std::string error;
    auto walked = zltest::WalkAll(f.data(), &error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(walked.size(), 4u);
    // List type, leaf header, then 3 data bytes with their pad.
    EXPECT_EQ(walked[1].size, 4u + 8 + 4);
    EXPECT_EQ(walked[2].size, 3u);
    EXPECT_EQ(walked[3].id, "gggg");
}

std::vector<uint8_t> SampleTree() {
    std::vector<uint8_t> b;
    // The size is 38, so this RIFF ends at 46, where the AVIX one starts. Inside it, hdrl runs
    // from 12 to 34 and odd1 follows at 34. junk stands at 58 and the data ends at 66.
    Header(b, "RIFF", 4 + 12 + 10 + 8 + 3 + 1, "AVI ");
    Header(b, "LIST", 4 + 10 + 0, "hdrl");  // 12 bytes; holds one chunk of 2 data bytes
    Header(b, "strh", 2);
    b.push_back(1);
    b.push_back(2);
    Header(b, "odd1", 3);
    b.insert(b.end(), {9, 9, 9, 0});
    Header(b, "RIFF", 4, "AVIX");
    Header(b, "junk", 0);
    return b;
}

// An empty descend set enters every list; otherwise just the named types are entered. With hdrl
// alone the outer list is passed over, so the hdrl inside it isn't reached. A stop type ends the
// reading after that chunk, whose children are still read.
TEST(RiffTree, ReadsStopsAndDescendsByType) {
    std::vector<uint8_t> b = SampleTree();
    struct Case {
        std::set<uint32_t> descend, stop;
        size_t top;          // top-level chunks
        size_t riffChildren; // children of the first RIFF
        size_t hdrlChildren;
    } cases[] = {
        {{}, {}, 3, 2, 1},
        {{}, {FourCC("AVI ")}, 1, 2, 1},
        {{FourCC("AVI ")}, {}, 3, 2, 0},
        {{FourCC("hdrl")}, {}, 3, 0, 0},
    };
    for (const Case& c : cases) {
        MemoryFile f(b);
        std::vector<RiffChunk> tree;
        EXPECT_TRUE(RiffTree(tree, f, b.size(), c.descend, c.stop));
        ASSERT_EQ(tree.size(), c.top);
        EXPECT_EQ(tree[0].children.size(), c.riffChildren);
        if (c.riffChildren) {
            EXPECT_EQ(tree[0].children[0].typeOrId(), FourCC("hdrl"));
            EXPECT_EQ(tree[0].children[0].children.size(), c.hdrlChildren);
            // 12 for the list's position, 8 for its header and 14 for its data.
            EXPECT_EQ(tree[0].children[1].position, 34u);
            EXPECT_EQ(tree[0].children[1].size, 3u);
        }
        if (c.top == 3) {
            EXPECT_EQ(tree[1].position, 46u);
            EXPECT_EQ(tree[1].listType, FourCC("AVIX"));
            EXPECT_EQ(tree[2].id, FourCC("junk"));
        }
    }
}

TEST(RiffTree, DamageKeepsWhatWasRead) {
    std::vector<uint8_t> good = SampleTree();
    // The tree belongs to the caller, so the chunks read before a failure can be looked at
    // afterwards.
    auto Parse = [](std::vector<uint8_t> b, std::vector<RiffChunk>& tree) {
        MemoryFile f(std::move(b));
        return RiffTree(tree, f, f.size(), {}, {});
    };
    {
        // a chunk whose size runs past the end
        std::vector<uint8_t> b = good;
        // At the top level a size past the end is accepted and the chunk is kept as the last one,
        // whether none or one of its data bytes is there.
        Header(b, "huge", 0x7FFFFFF0);
        std::vector<RiffChunk> tree;
        EXPECT_TRUE(Parse(b, tree));  // the region ends with it
        EXPECT_EQ(tree.size(), 4u);
        b.push_back(0);
        tree.clear();
        EXPECT_TRUE(Parse(b, tree));
    }
    {
        std::vector<uint8_t> b = good;
        b.resize(b.size() - 3);  // "junk" header cut short
        std::vector<RiffChunk> tree;
        EXPECT_FALSE(Parse(b, tree));
        // Both RIFF chunks before the cut are kept.
        EXPECT_EQ(tree.size(), 2u);
    }
    // A list shorter than 4 bytes has no room for its type. The list itself is kept, but the chunk
    // after it isn't read, as its start can't be relied on.
    for (uint32_t size = 0; size < 4; ++size) {
        std::vector<uint8_t> b;
        Header(b, "LIST", size, "abcd");
        Header(b, "next", 0);
        std::vector<RiffChunk> tree;
        EXPECT_FALSE(Parse(b, tree)) << size;
        EXPECT_EQ(tree.size(), 1u);
    }
    {
        // a child list that claims more than its parent holds
        std::vector<uint8_t> b;
        // The size of 24 ends the RIFF at 32, right after avih. The inner list claims 4096 bytes,
        // which would take in the chunk next as well; its reading must stop at the parent's end,
        // leaving avih as its one child.
        Header(b, "RIFF", 4 + 12 + 8, "AVI ");
        Header(b, "LIST", 0x1000, "hdrl");
        Header(b, "avih", 0);
        Header(b, "next", 0);
        std::vector<RiffChunk> tree;
        EXPECT_FALSE(Parse(b, tree));
        // Leaves open whether reading goes on with the chunk behind the damaged RIFF.
        ASSERT_GE(tree.size(), 1u);
        ASSERT_EQ(tree[0].children.size(), 1u);
        EXPECT_EQ(tree[0].children[0].children.size(), 1u);
    }
}

TEST(RiffTree, DeepNestingIsCapped) {
    const int depth = 10000;
    std::vector<uint8_t> b;
    // Each list holds its type and all the lists within it: the innermost has size 4, the
    // outermost 4 + 12 x 9999 = 119992.
    for (int i = 0; i < depth; ++i)
        Header(b, "LIST", uint32_t(4 + 12 * (depth - 1 - i)), "deep");
    MemoryFile f(b);
    std::vector<RiffChunk> tree;
    EXPECT_FALSE(RiffTree(tree, f, b.size(), {}, {}));
    int levels = 0;
    // Follows the first child down and counts the levels. Reading reports failure at the cap, yet
    // the levels above it stay in the tree.
    for (const std::vector<RiffChunk>* level = &tree; !level->empty(); level = &level->front().children)
        ++levels;
    EXPECT_EQ(levels, kRiffMaxDepth);
}

} // namespace
