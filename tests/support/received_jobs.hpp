#pragma once
// What the scheduler of the test printers holds of this process's jobs, asked with ipptool, and
// the documents it received, read with poppler-utils. Every job of the process is sent under one
// user name of its own, so tests running beside it on the same queues never count here.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/png_codec.hpp"
#include "rig/test_printers.hpp"

namespace received {

inline std::string shell(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        throw std::runtime_error("cannot run " + command);
    std::string output;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    pclose(pipe);
    return output;
}

// The user name this process's jobs carry; libcups reads it once, before its first request.
inline const std::string& owner() {
    static const std::string name = [] {
        std::string user = "corvanta-test-" + std::to_string(getpid());
        setenv("CUPS_USER", user.c_str(), 1);
        return user;
    }();
    return name;
}

// Call before the first print-system use of the process.
inline void use_rig() {
    owner();
    test_printers::rig();
}

struct Job {
    int id = 0;
    std::string state;  // "pending", "processing", "completed", "canceled", "aborted", ...
    std::string name;
    int copies = 0;
};

// Kept in the rig's folder, which goes when the rig stops.
inline std::filesystem::path ipp_test(const std::string& name, const std::string& body) {
    const auto path = test_printers::rig().root / (name + "-" + std::to_string(getpid()) + ".test");
    if (!std::filesystem::exists(path)) {
        std::ofstream(path) << "{\nOPERATION " << name << "\nGROUP operation-attributes-tag\n"
                            << "ATTR charset attributes-charset utf-8\n"
                            << "ATTR naturalLanguage attributes-natural-language en\n"
                            << "ATTR uri printer-uri $uri\n"
                            << body << "}\n";
    }
    return path;
}

inline std::string ipptool(const std::string& queue, const std::filesystem::path& test,
                           const std::string& variables) {
    const std::string server = std::getenv("CUPS_SERVER");
    return shell("ipptool -tv " + variables + " ipp://" + server + "/printers/" + queue + " " +
                 test.string() + " 2>&1");
}

// This process's jobs on the queue, in the scheduler's order, finished ones included.
inline std::vector<Job> jobs(const std::string& queue) {
    static const auto test =
        ipp_test("Get-Jobs",
                 "ATTR name requesting-user-name $owner\nATTR keyword which-jobs all\n"
                 "ATTR boolean my-jobs true\n"
                 "ATTR keyword requested-attributes job-id,job-state,job-name,copies\n");
    const std::string text = ipptool(queue, test, "-d owner=" + owner());
    std::vector<Job> found;
    const std::regex line(R"(^\s+(job-id|job-state|job-name|copies) \([^)]*\) = (.*)$)");
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string row = text.substr(start, end - start);
        start = end + 1;
        std::smatch match;
        if (!std::regex_match(row, match, line))
            continue;
        // Each job's attributes come as one group; a new group starts where a key repeats.
        const std::string key = match[1];
        const std::string value = match[2];
        if (found.empty() || (key == "job-id" && found.back().id != 0) ||
            (key == "job-state" && !found.back().state.empty()) ||
            (key == "job-name" && !found.back().name.empty()) ||
            (key == "copies" && found.back().copies != 0)) {
            found.emplace_back();
        }
        Job& job = found.back();
        if (key == "job-id")
            job.id = std::stoi(value);
        else if (key == "job-state")
            job.state = value;
        else if (key == "job-name")
            job.name = value;
        else
            job.copies = std::stoi(value);
    }
    return found;
}

// Every attribute the scheduler keeps of the job, as ipptool prints them.
inline std::string job_attributes(const std::string& queue, int job) {
    static const auto test = ipp_test(
        "Get-Job-Attributes", "ATTR integer job-id $job\nATTR keyword requested-attributes all\n");
    return ipptool(queue, test, "-d job=" + std::to_string(job));
}

// The document bytes as the scheduler received them (the rig keeps job files).
inline std::filesystem::path document(int job) {
    char name[32];
    std::snprintf(name, sizeof name, "d%05d-001", job);
    return test_printers::rig().root / "cupsd" / "spool" / name;
}

struct PageSize {
    double width_pt = 0;
    double height_pt = 0;
};

inline std::vector<PageSize> page_sizes(const std::filesystem::path& pdf) {
    const std::string text = shell("pdfinfo -f 1 -l 100000 '" + pdf.string() + "' 2>&1");
    std::vector<PageSize> sizes;
    const std::regex size(R"(Page\s+\d+ size:\s+([0-9.]+) x ([0-9.]+) pts)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), size);
         it != std::sregex_iterator(); ++it) {
        sizes.push_back({std::stod((*it)[1]), std::stod((*it)[2])});
    }
    return sizes;
}

// One rendered page, 8-bit B, G, R, A.
struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> bgra;

    const std::uint8_t* at(std::uint32_t x, std::uint32_t y) const {
        return bgra.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    }
};

inline Picture read_png(const std::filesystem::path& path) {
    Picture picture;
    const Status decoded = platform::png_decode(
        path,
        [&](std::uint32_t width, std::uint32_t height) -> Status {
            picture.width = width;
            picture.height = height;
            picture.bgra.reserve(std::size_t{width} * height * 4);
            return {};
        },
        [&](const std::uint8_t* row) {
            picture.bgra.insert(picture.bgra.end(), row, row + std::size_t{picture.width} * 4);
        });
    if (!decoded)
        throw std::runtime_error(decoded.error());
    return picture;
}

// Pages first … last (1-based) of a PDF rendered at `dpi` by poppler's cairo renderer, which puts
// a drawn image exactly on the device pixels it covers (pdftoppm's rasteriser may widen it by one).
inline std::vector<Picture> render(const std::filesystem::path& pdf, int dpi, int first, int last,
                                   const std::filesystem::path& folder) {
    const auto prefix = folder / "page";
    shell("pdftocairo -png -r " + std::to_string(dpi) + " -f " + std::to_string(first) + " -l " +
          std::to_string(last) + " '" + pdf.string() + "' '" + prefix.string() + "'");
    std::vector<Picture> pages;
    for (int page = first; page <= last; ++page) {
        std::optional<std::filesystem::path> file;
        const std::regex numbered("page-0*" + std::to_string(page) + R"(\.png)");
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (std::regex_match(entry.path().filename().string(), numbered))
                file = entry.path();
        }
        if (!file)
            throw std::runtime_error("no rendering of page " + std::to_string(page));
        pages.push_back(read_png(*file));
        std::filesystem::remove(*file);
    }
    return pages;
}

// The smallest rectangle holding every pixel near `colour` (each channel within 60).
struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
    bool empty() const { return right <= left || bottom <= top; }
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

inline Box find(const Picture& picture, int r, int g, int b) {
    Box box{static_cast<int>(picture.width), static_cast<int>(picture.height), 0, 0};
    const auto near = [](int a, int b) { return std::abs(a - b) <= 60; };
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            const std::uint8_t* p = picture.at(x, y);
            if (near(p[2], r) && near(p[1], g) && near(p[0], b)) {
                box.left = std::min(box.left, static_cast<int>(x));
                box.top = std::min(box.top, static_cast<int>(y));
                box.right = std::max(box.right, static_cast<int>(x) + 1);
                box.bottom = std::max(box.bottom, static_cast<int>(y) + 1);
            }
        }
    }
    return box;
}

}  // namespace received
