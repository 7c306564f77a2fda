#pragma once
// The text form shared by the content recipes (atlas lists, font and sound
// recipes): UTF-8 lines, "#" starts a comment that runs to the end of the
// line (at the start of a line or after a blank), words are separated by blanks or tabs, and a word of the form
// name=value is an option. Errors name the file and the line.

#include <map>
#include <string>
#include <vector>

namespace content {

struct RecipeLine {
    int number = 0;                           // 1-based line number in the file
    std::vector<std::string> words;           // the words that are not options, in order
    std::map<std::string, std::string> options; // name=value words
    std::string text;                         // the line without its comment, trimmed
};

// The non-empty lines of a recipe file; false with a reason when the file
// cannot be read.
bool readRecipe(const std::string& path, std::vector<RecipeLine>& lines, std::string& error);

// "path:line: message", for error reports.
std::string where(const std::string& path, const RecipeLine& line, const std::string& message);

// Numbers of an option or a word; false when the text is not a whole number
// (or a number) from start to end.
bool parseInt(const std::string& text, int& value);
bool parseDouble(const std::string& text, double& value);

// The folder part of a path (up to the last "/"), "" when there is none.
std::string folderOf(const std::string& path);
// Creates every missing folder of a file's path; false when that fails.
bool makeFoldersFor(const std::string& filePath, std::string& error);

} // namespace content
