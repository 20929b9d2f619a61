#include "journal/ChunkedText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr std::size_t kChunk = journal::ChunkedText::kChunkSize;

struct Case {
    const char* what;
    std::vector<std::size_t> pieces; // lengths of the texts added in turn
};

// Whatever is added, the chunks together are the text in its order; none is larger than a
// chunk unless it is a single text that long, and none is empty.
TEST(ChunkedText, HandsTheTextOnInOrderInBoundedChunks)
{
    const std::vector<Case> cases{
        {"nothing", {}},
        {"a few small texts", {1, 5, 0, 17}},
        {"many small texts past several chunks", std::vector<std::size_t>(50'000, 7)},
        {"one text of exactly a chunk", {kChunk}},
        {"a long text between small ones", {3, 3 * kChunk + 11, 5}},
        {"texts that just overflow a chunk", {kChunk - 1, 2, kChunk - 1, 2}},
    };
    for (const Case& c : cases) {
        std::string expected, got;
        std::vector<std::size_t> chunks;
        journal::ChunkedText text([&](std::string_view chunk) {
            chunks.push_back(chunk.size());
            got += chunk;
        });
        std::size_t single = 0;
        for (std::size_t i = 0; i < c.pieces.size(); ++i) {
            const std::string piece(c.pieces[i], static_cast<char>('a' + i % 26));
            expected += piece;
            single = std::max(single, piece.size());
            text += piece;
        }
        text += '!';
        expected += '!';
        text.finish();
        text.finish(); // nothing more
        EXPECT_EQ(got, expected) << c.what;
        for (const std::size_t size : chunks) {
            EXPECT_GT(size, 0u) << c.what;
            EXPECT_TRUE(size <= kChunk || size == single) << c.what << ": a chunk of " << size;
        }
    }
}

} // namespace
