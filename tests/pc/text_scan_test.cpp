// Words of the text scanner: their limits, and the Ctrl-Z that ends a file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "pc/text_scan.h"

TEST(text_scanner, word_limits_and_ctrl_z_staying_unread)
{
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    const std::string long_word(scan_keep_limit + 5, 'w');
    std::fputs(("abcdef " + long_word + " " + long_word + " ghi\x1a" + "after").c_str(), f);
    std::rewind(f);
    text_scanner in(f);
    std::string w;
    ASSERT_TRUE(in.word(w, 3));
    EXPECT_EQ(w, "abc");  // the rest of the word is read and dropped
    EXPECT_TRUE(in.too_long);
    ASSERT_TRUE(in.word(w));
    EXPECT_EQ(w.size(), scan_keep_limit);
    EXPECT_TRUE(in.too_long);
    ASSERT_TRUE(in.word(w, scan_no_limit));
    EXPECT_EQ(w, long_word);
    EXPECT_FALSE(in.too_long);
    ASSERT_TRUE(in.word(w));
    EXPECT_EQ(w, "ghi");
    EXPECT_FALSE(in.word(w));
    EXPECT_TRUE(in.at_end);

    // A later scanner of the same file meets the same Ctrl-Z.
    text_scanner again(f);
    EXPECT_FALSE(again.word(w));
    EXPECT_EQ(std::fgetc(f), 0x1a);
    std::fclose(f);
}
