/*
 * Turns recipe text into numbered lines of words and options, and holds the number and path
 * helpers used with them. readRecipe cuts comments and blanks and skips lines left empty, but
 * counts them, so that the number where prints matches the file. The parsers accept a string only
 * as a whole and leave the output value alone when they fail.
 */
#include "tools/content/RecipeText.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace content {

namespace {

std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

} // namespace

bool readRecipe(const std::string& path, std::vector<RecipeLine>& lines, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    lines.clear();
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        // A UTF-8 byte-order mark would otherwise become part of the first word.
        if (number == 1 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0)
            raw.erase(0, 3);
        // A "#" opens a comment at the start of a line or after a blank, so
        // that a sharp note such as c#4 stays a word.
        size_t hash = std::string::npos;
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '#' && (i == 0 || raw[i - 1] == ' ' || raw[i - 1] == '\t')) {
                hash = i;
                break;
            }
        }
        // The file is read in binary, so trimming also removes the carriage return of CR LF lines.
        const std::string text = trimmed(hash == std::string::npos ? raw : raw.substr(0, hash));
        if (text.empty())
            continue;
        RecipeLine line;
        line.number = number;
        line.text = text;
        std::istringstream words(text);
        std::string word;
        while (words >> word) {
            const size_t equals = word.find('=');
            // The first "=" splits the word: a=b=c gives option a the value b=c, while =x stays a
            // plain word. A repeated name keeps its last value.
            if (equals != std::string::npos && equals > 0)
                line.options[word.substr(0, equals)] = word.substr(equals + 1);
            else
                line.words.push_back(word);
        }
        lines.push_back(std::move(line));
    }
    return true;
}

std::string where(const std::string& path, const RecipeLine& line, const std::string& message)
{
    return path + ":" + std::to_string(line.number) + ": " + message;
}

bool parseInt(const std::string& text, int& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    // With 12px the parse stops at p, so the text is refused. The explicit bounds matter where
    // long is wider than int; they also refuse -2147483648.
    if (errno != 0 || *end != 0 || parsed < -2147483647L || parsed > 2147483647L)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

bool parseDouble(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(text.c_str(), &end);
    // A range error reported through errno is refused like trailing text.
    if (errno != 0 || *end != 0)
        return false;
    value = parsed;
    return true;
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool makeFoldersFor(const std::string& filePath, std::string& error)
{
    const std::string folder = folderOf(filePath);
    if (folder.empty())
        return true;
    std::error_code code;
    std::filesystem::create_directories(std::filesystem::u8path(folder), code);
    // The return value is also false for a folder that already exists, so only the error code
    // tells a failure.
    if (code) {
        error = folder + ": " + code.message();
        return false;
    }
    return true;
}

} // namespace content
