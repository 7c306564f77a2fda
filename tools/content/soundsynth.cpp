// soundsynth: makes a sound of the game from its recipe with sox: effects
// as 16-bit WAV, music and ambience as Ogg Vorbis (through oggenc).
//
//   soundsynth <recipe.snd> <output.wav|output.ogg> <work folder>
//
// A recipe mixes layers. Each layer is a sequence of segments played one
// after the other, each segment one sox effects chain that starts with
// "synth" (sox -n is the input); notes turn into such segments through the
// layer's voice. Recipe lines:
//   rate <hz>, channels <1|2>, tempo <beats per minute>, quality <ogg -1..10>
//   pattern <name> ... end         named notes, played with @name
//   layer [gain=dB] [pan=-1..1] [delay=seconds] [repeat=times] ... end
//     voice <synth type> [args, {f} for the frequency] [| effects of each
//           note] [attack=s] [release=s] [length=fraction of the note]
//           [volume=dB]
//     notes <note>...              c4:8 = C in octave 4, an eighth; f#3:4.
//                                  dotted quarter; bb2:2t half triplet;
//                                  r:4 rest; x:8 strikes the voice at its
//                                  own pitch (drums); a length may be left
//                                  out to keep the last; @name plays a
//                                  pattern
//     chain <sox effects>          one segment as written
//     effects <sox effects>        applied to the whole layer
//   post <sox effects>             applied to the mix
// sox runs in its repeatable mode and oggenc with a serial number made from
// the output's name, so a recipe always gives the same bytes. Exits with 0
// on success, 1 on any failure.

#include "tools/content/RecipeText.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

using namespace content;

namespace {

struct Voice {
    std::vector<std::string> synth; // type and arguments, "{f}" for the frequency
    std::string effects;            // sox effects after each note's synth
    double attack = 0.005, release = 0.05, length = 1.0, volumeDb = 0.0;
    bool set = false;
};

struct Layer {
    std::vector<std::string> segments; // sox effects chains
    std::string effects;
    double gainDb = 0, pan = 0, delay = 0;
    int repeat = 1;
};

struct Recipe {
    int rate = 44100;
    int channels = 1;
    double tempo = 120;
    int quality = 4;
    std::map<std::string, std::vector<std::string>> patterns;
    std::vector<Layer> layers;
    std::string post;
};

std::string afterKeyword(const RecipeLine& line)
{
    const size_t space = line.text.find_first_of(" \t");
    if (space == std::string::npos)
        return std::string();
    const size_t start = line.text.find_first_not_of(" \t", space);
    return start == std::string::npos ? std::string() : line.text.substr(start);
}

std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// The frequency of a note name such as c4, f#3 or bb2 (A4 = 440 Hz).
bool noteFrequency(const std::string& name, double& hz)
{
    static const int semitones[7] = {9, 11, 0, 2, 4, 5, 7}; // a b c d e f g from C
    if (name.size() < 2 || name[0] < 'a' || name[0] > 'g')
        return false;
    int semitone = semitones[name[0] - 'a'];
    size_t i = 1;
    if (name[i] == '#') {
        ++semitone;
        ++i;
    } else if (name[i] == 'b' && i + 1 < name.size()) {
        --semitone;
        ++i;
    }
    int octave = 0;
    if (!parseInt(name.substr(i), octave) || octave < 0 || octave > 9)
        return false;
    const int fromA4 = (octave - 4) * 12 + semitone - 9;
    hz = 440.0 * std::pow(2.0, fromA4 / 12.0);
    return true;
}

// Seconds of a length such as 8, 4., 2t (whole = 4 beats).
bool lengthSeconds(const std::string& text, double tempo, double& seconds)
{
    std::string digits = text;
    double factor = 1.0;
    if (!digits.empty() && digits.back() == '.') {
        factor = 1.5;
        digits.pop_back();
    } else if (!digits.empty() && digits.back() == 't') {
        factor = 2.0 / 3.0;
        digits.pop_back();
    }
    int division = 0;
    if (!parseInt(digits, division) || division <= 0 || division > 64)
        return false;
    seconds = 240.0 / (tempo * division) * factor;
    return true;
}

// Turns note words into segments, expanding patterns (to a limited depth,
// so that a pattern that plays itself fails instead of running for ever).
bool addNotes(const Recipe& recipe, const Voice& voice, const std::vector<std::string>& words, Layer& layer,
              std::string& lastLength, int depth, std::string& error)
{
    if (depth > 8) {
        error = "patterns nest too deep";
        return false;
    }
    for (const std::string& word : words) {
        if (word[0] == '@') {
            const auto found = recipe.patterns.find(word.substr(1));
            if (found == recipe.patterns.end()) {
                error = "no pattern " + word.substr(1);
                return false;
            }
            if (!addNotes(recipe, voice, found->second, layer, lastLength, depth + 1, error))
                return false;
            continue;
        }
        const size_t colon = word.find(':');
        const std::string pitch = word.substr(0, colon);
        if (colon != std::string::npos)
            lastLength = word.substr(colon + 1);
        double seconds = 0;
        if (lastLength.empty() || !lengthSeconds(lastLength, recipe.tempo, seconds)) {
            error = "the note " + word + " has no length";
            return false;
        }
        if (pitch == "r") {
            layer.segments.push_back("synth " + number(seconds) + " sine 0 vol 0");
            continue;
        }
        // "x" strikes the voice as written (drums: the voice names its own
        // frequencies).
        const bool strike = pitch == "x";
        double hz = 0;
        if (!strike && !noteFrequency(pitch, hz)) {
            error = "not a note: " + word;
            return false;
        }
        if (!voice.set) {
            error = "notes before the layer's voice";
            return false;
        }
        const double sounding = seconds * voice.length;
        // The frequency stands where the voice has "{f}", else after the type.
        const bool slot = std::find(voice.synth.begin(), voice.synth.end(), "{f}") != voice.synth.end();
        std::string synth;
        for (size_t i = 0; i < voice.synth.size(); ++i) {
            if (voice.synth[i] == "{f}") {
                if (!strike)
                    synth += " " + number(hz);
                continue;
            }
            synth += " " + voice.synth[i];
            if (i == 0 && !slot && !strike)
                synth += " " + number(hz);
        }
        synth += voice.effects;
        const double attack = std::min(voice.attack, sounding / 2), release = std::min(voice.release, sounding / 2);
        std::string segment = "synth " + number(sounding) + synth + " fade q " + number(attack) + " " +
                              number(sounding) + " " + number(release) + " vol " +
                              number(std::pow(10.0, voice.volumeDb / 20.0));
        if (seconds > sounding + 1e-6)
            segment += " pad 0 " + number(seconds - sounding);
        layer.segments.push_back(segment);
    }
    return true;
}

bool optionNumber(const RecipeLine& line, const char* name, double& value)
{
    const auto found = line.options.find(name);
    return found == line.options.end() || parseDouble(found->second, value);
}

bool readRecipeFile(const std::string& path, Recipe& recipe, std::string& error)
{
    std::vector<RecipeLine> lines;
    if (!readRecipe(path, lines, error))
        return false;
    enum { TOP, PATTERN, LAYER } block = TOP;
    std::string patternName;
    Voice voice;
    std::string lastLength;
    for (const RecipeLine& line : lines) {
        const std::string key = line.words.empty() ? std::string() : line.words[0];
        auto bad = [&](const std::string& why) {
            error = where(path, line, why);
            return false;
        };
        if (block == PATTERN) {
            if (key == "end") {
                block = TOP;
                continue;
            }
            for (const std::string& word : line.words)
                recipe.patterns[patternName].push_back(word);
            continue;
        }
        if (block == LAYER) {
            Layer& layer = recipe.layers.back();
            if (key == "end") {
                block = TOP;
            } else if (key == "voice") {
                voice = Voice();
                bool afterBar = false;
                for (size_t i = 1; i < line.words.size(); ++i) {
                    if (line.words[i] == "|")
                        afterBar = true;
                    else if (afterBar)
                        voice.effects += " " + line.words[i];
                    else
                        voice.synth.push_back(line.words[i]);
                }
                voice.set = !voice.synth.empty();
                if (!voice.set || !optionNumber(line, "attack", voice.attack) || !optionNumber(line, "release", voice.release) ||
                    !optionNumber(line, "length", voice.length) || !optionNumber(line, "volume", voice.volumeDb) ||
                    voice.length <= 0 || voice.length > 1)
                    return bad("cannot read the voice");
            } else if (key == "notes") {
                std::vector<std::string> words(line.words.begin() + 1, line.words.end());
                std::string why;
                if (!addNotes(recipe, voice, words, layer, lastLength, 0, why))
                    return bad(why);
            } else if (key == "chain") {
                const std::string chain = afterKeyword(line);
                if (chain.compare(0, 6, "synth ") != 0)
                    return bad("a chain starts with synth");
                layer.segments.push_back(chain);
            } else if (key == "effects") {
                layer.effects += " " + afterKeyword(line);
            } else {
                return bad("unknown line in a layer: " + line.text);
            }
            continue;
        }
        double value = 0;
        if (key == "rate" && line.words.size() == 2 && parseInt(line.words[1], recipe.rate) && recipe.rate >= 8000) {
        } else if (key == "channels" && line.words.size() == 2 && parseInt(line.words[1], recipe.channels) &&
                   (recipe.channels == 1 || recipe.channels == 2)) {
        } else if (key == "tempo" && line.words.size() == 2 && parseDouble(line.words[1], value) && value > 0) {
            recipe.tempo = value;
        } else if (key == "quality" && line.words.size() == 2 && parseInt(line.words[1], recipe.quality) &&
                   recipe.quality >= -1 && recipe.quality <= 10) {
        } else if (key == "pattern" && line.words.size() == 2) {
            block = PATTERN;
            patternName = line.words[1];
            recipe.patterns[patternName].clear();
        } else if (key == "layer") {
            Layer layer;
            double repeat = 1;
            if (!optionNumber(line, "gain", layer.gainDb) || !optionNumber(line, "pan", layer.pan) ||
                !optionNumber(line, "delay", layer.delay) || !optionNumber(line, "repeat", repeat) || repeat < 1 ||
                repeat > 1000 || layer.pan < -1 || layer.pan > 1 || layer.delay < 0)
                return bad("cannot read the layer's options");
            layer.repeat = static_cast<int>(repeat);
            recipe.layers.push_back(layer);
            block = LAYER;
            voice = Voice();
            lastLength.clear();
        } else if (key == "post") {
            recipe.post += " " + afterKeyword(line);
        } else {
            return bad("cannot read \"" + line.text + "\"");
        }
    }
    if (block != TOP) {
        error = path + ": a pattern or layer has no end";
        return false;
    }
    for (const Layer& layer : recipe.layers) {
        if (layer.segments.empty()) {
            error = path + ": a layer without sound";
            return false;
        }
    }
    if (recipe.layers.empty()) {
        error = path + ": the recipe has no layer";
        return false;
    }
    return true;
}

// Words of a sox effects text, split at blanks.
std::vector<std::string> wordsOf(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

bool run(const std::vector<std::string>& command, std::string& error)
{
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        error = command[0] + " cannot be started";
        return false;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string line;
        for (const std::string& word : command)
            line += (line.empty() ? "" : " ") + word;
        error = "failed: " + line;
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: soundsynth <recipe.snd> <output.wav|output.ogg> <work folder>\n");
        return 1;
    }
    const std::string recipePath = argv[1], output = argv[2], work = argv[3];
    Recipe recipe;
    std::string error;
    const bool ogg = output.size() > 4 && output.compare(output.size() - 4, 4, ".ogg") == 0;
    const bool wav = output.size() > 4 && output.compare(output.size() - 4, 4, ".wav") == 0;
    if (!ogg && !wav)
        error = output + ": the output is a .wav or an .ogg file";
    std::error_code code;
    if (error.empty() && readRecipeFile(recipePath, recipe, error)) {
        std::filesystem::create_directories(std::filesystem::u8path(work), code);
        if (code)
            error = work + ": " + code.message();
    }
    if (error.empty())
        makeFoldersFor(output, error);
    if (!error.empty()) {
        std::fprintf(stderr, "soundsynth: %s\n", error.c_str());
        return 1;
    }

    const std::string rate = std::to_string(recipe.rate);
    std::vector<std::string> mix = {"sox", "-R", "-V1", "-m"};
    for (size_t i = 0; i < recipe.layers.size(); ++i) {
        const Layer& layer = recipe.layers[i];
        const std::string stem = work + "/layer" + std::to_string(i);
        {
            std::ofstream chains(stem + ".chains", std::ios::trunc);
            for (const std::string& segment : layer.segments)
                chains << segment << "\n";
            if (!chains) {
                std::fprintf(stderr, "soundsynth: %s.chains cannot be written\n", stem.c_str());
                return 1;
            }
        }
        std::vector<std::string> render = {"sox", "-R", "-V1", "--effects-file", stem + ".chains", "-n", "-r", rate,
                                           "-c", "1", "-b", "16", "-e", "signed", stem + "-raw.wav"};
        std::vector<std::string> shape = {"sox", "-R", "-V1", stem + "-raw.wav", "-b", "16", stem + ".wav"};
        for (const std::string& word : wordsOf(layer.effects))
            shape.push_back(word);
        if (recipe.channels == 2) {
            const double angle = (layer.pan + 1) * M_PI / 4;
            shape.insert(shape.end(), {"remix", "1v" + number(std::cos(angle)), "1v" + number(std::sin(angle))});
        } else {
            shape.insert(shape.end(), {"remix", "1"});
        }
        if (layer.repeat > 1)
            shape.insert(shape.end(), {"repeat", std::to_string(layer.repeat - 1)});
        if (layer.delay > 0)
            shape.insert(shape.end(), {"pad", number(layer.delay), "0"});
        if (!run(render, error) || !run(shape, error)) {
            std::fprintf(stderr, "soundsynth: %s: %s\n", recipePath.c_str(), error.c_str());
            return 1;
        }
        if (recipe.layers.size() > 1)
            mix.insert(mix.end(), {"-v", number(std::pow(10.0, layer.gainDb / 20.0))});
        mix.push_back(stem + ".wav");
    }
    if (recipe.layers.size() == 1) {
        mix.erase(mix.begin() + 3); // one input: nothing to mix
        mix.insert(mix.begin() + 3, {"-v", number(std::pow(10.0, recipe.layers[0].gainDb / 20.0))});
    }
    const std::string mixed = ogg ? work + "/mix.wav" : output;
    mix.insert(mix.end(), {"-b", "16", mixed});
    for (const std::string& word : wordsOf(recipe.post))
        mix.push_back(word);
    if (!run(mix, error)) {
        std::fprintf(stderr, "soundsynth: %s: %s\n", recipePath.c_str(), error.c_str());
        return 1;
    }
    if (ogg) {
        // A serial number from the name keeps the stream the same each time.
        unsigned serial = 2166136261u;
        const std::string name = std::filesystem::u8path(output).filename().u8string();
        for (unsigned char c : name)
            serial = (serial ^ c) * 16777619u;
        if (!run({"oggenc", "-Q", "-q", std::to_string(recipe.quality), "-s", std::to_string(serial & 0x7FFFFFFF), "-o",
                  output, mixed},
                 error)) {
            std::fprintf(stderr, "soundsynth: %s: %s\n", recipePath.c_str(), error.c_str());
            return 1;
        }
    }
    return 0;
}
