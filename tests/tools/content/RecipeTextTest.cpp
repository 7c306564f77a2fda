/*
 * Checks the recipe reader on a temporary file that mixes a byte order mark, comments, a blank
 * line, sharp notes and options, then on the same path once deleted, and checks that integer
 * parsing rejects trailing letters.
 */
#include "tools/content/RecipeText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

using namespace content;

TEST(RecipeText, SplitsWordsOptionsAndCommentsButKeepsSharpNotes)
{
    const std::string path = testing::TempDir() + "recipe.txt";
    {
        std::ofstream out(path, std::ios::binary);
        out << "\xEF\xBB\xBF# a comment line\n"
               "\n"
               "notes c#4:8 f#3   # a comment after a blank\n"
               "layer gain=-6 pan=0.5\n";
    }
    std::vector<RecipeLine> lines;
    std::string error;
    ASSERT_TRUE(readRecipe(path, lines, error)) << error;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].number, 3);
    EXPECT_EQ(lines[0].words, (std::vector<std::string>{"notes", "c#4:8", "f#3"}));
    EXPECT_EQ(lines[1].options.at("gain"), "-6");
    EXPECT_EQ(lines[1].options.at("pan"), "0.5");
    std::remove(path.c_str());

    EXPECT_FALSE(readRecipe(path, lines, error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos);
    int n = 0;
    EXPECT_FALSE(parseInt("12x", n));
    EXPECT_TRUE(parseInt("-12", n));
    EXPECT_EQ(n, -12);
}
