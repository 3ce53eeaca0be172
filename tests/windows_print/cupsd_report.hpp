/*
 * Asks the scheduler for a queue's default media, margins, resolution and colour mode by running
 * ipptool on a request file it writes into the given folder. One run supplies all the fields, and
 * each is then picked out of the printed text with a regular expression. A value that cannot be
 * found raises an exception holding the whole output, error messages included, so a failed query
 * explains itself.
 */
#pragma once
// What the scheduler itself reports of a queue's defaults, asked with ipptool rather than libcups.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <string>

namespace cupsd_report {

struct Defaults {
    std::string media;
    double width_mm = 0, height_mm = 0;
    double left_mm = 0, right_mm = 0, top_mm = 0, bottom_mm = 0;
    int dpi = 0;
    std::string color_mode;
};

inline std::string run(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        throw std::runtime_error("cannot run " + command);
    std::string output;
    char buffer[1024];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        output += buffer;
    pclose(pipe);
    return output;
}

inline std::string match(const std::string& text, const std::string& pattern) {
    std::smatch found;
    if (!std::regex_search(text, found, std::regex(pattern))) {
        throw std::runtime_error("no " + pattern + " in:\n" + text);
    }
    // The answer is the first capture group, so a pattern must put its capturing parentheses
    // around the wanted part.
    return found[1];
}

// IPP states media sizes in hundredths of a millimetre, so x-dimension=15240 becomes 152.4.
inline double hundredths(const std::string& text, const std::string& member) {
    return std::stod(match(text, member + "=([0-9]+)")) / 100.0;
}

inline Defaults defaults(const std::filesystem::path& folder, const std::string& queue) {
    const auto test = folder / "defaults.test";
    std::ofstream(test) << "{\nOPERATION Get-Printer-Attributes\nGROUP operation-attributes-tag\n"
                           "ATTR charset attributes-charset utf-8\n"
                           "ATTR naturalLanguage attributes-natural-language en\n"
                           "ATTR uri printer-uri $uri\n"
                           "ATTR keyword requested-attributes media-col-default,"
                           "printer-resolution-default,print-color-mode-default,media-default\n}\n";
    const std::string server = std::getenv("CUPS_SERVER");
    const auto text =
        run("ipptool -tv ipp://" + server + "/printers/" + queue + " " + test.string() + " 2>&1");
    // The greedy match runs to the last closing brace on the line, which keeps nested collections,
    // such as the one with the dimensions, inside the result.
    const auto media_col = match(text, R"(media-col-default \(collection\) = (\{.*\}))");
    return Defaults{
        .media = match(text, R"(media-default \(keyword\) = (\S+))"),
        .width_mm = hundredths(media_col, "x-dimension"),
        .height_mm = hundredths(media_col, "y-dimension"),
        .left_mm = hundredths(media_col, "media-left-margin"),
        .right_mm = hundredths(media_col, "media-right-margin"),
        .top_mm = hundredths(media_col, "media-top-margin"),
        .bottom_mm = hundredths(media_col, "media-bottom-margin"),
        .dpi = std::stoi(match(text, R"(printer-resolution-default \(resolution\) = ([0-9]+)dpi)")),
        .color_mode = match(text, R"(print-color-mode-default \(keyword\) = (\S+))"),
    };
}

}  // namespace cupsd_report
