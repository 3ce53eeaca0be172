/*
 * Compares and splits paths purely as text, without asking the file system. The comparisons build
 * on path_components, so repeated slashes, "." and a trailing slash make no difference, while ".."
 * stays an ordinary component and links are not resolved.
 */
#include "automation/path_rules.hpp"

#include <algorithm>

namespace automation {

// "/in//./a.pdf" gives "in" and "a.pdf". The views point into the given text, which must outlive
// them.
std::vector<std::string_view> path_components(std::string_view path) {
    std::vector<std::string_view> components;
    std::size_t at = 0;
    while (at < path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view component = path.substr(at, end - at);
        if (!component.empty() && component != ".")
            components.push_back(component);
        at = end + 1;
    }
    return components;
}

bool is_absolute(std::string_view path) {
    return !path.empty() && path.front() == '/';
}

bool same_path(std::string_view a, std::string_view b) {
    return is_absolute(a) == is_absolute(b) && path_components(a) == path_components(b);
}

bool path_within(std::string_view inner, std::string_view outer) {
    if (is_absolute(inner) != is_absolute(outer))
        return false;
    const auto inside = path_components(inner);
    const auto around = path_components(outer);
    // The size test must come first, as std::equal reads as many components from inside as around
    // has. /in contains /in/a and itself, but not /inbox.
    return around.size() <= inside.size() &&
           std::equal(around.begin(), around.end(), inside.begin());
}

bool parent_is(std::string_view path, std::string_view parent) {
    auto components = path_components(path);
    // "/" has no components and so no parent.
    if (components.empty())
        return false;
    components.pop_back();
    return is_absolute(path) == is_absolute(parent) && components == path_components(parent);
}

std::string_view last_component(std::string_view path) {
    const auto components = path_components(path);
    return components.empty() ? std::string_view{} : components.back();
}

std::string ascii_lower(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

std::string lowered_extension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    // A leading dot marks a hidden name, so ".pdf" has no extension, while "a.b.PDF" gives "pdf".
    if (dot == std::string_view::npos || dot == 0)
        return {};
    return ascii_lower(name.substr(dot + 1));
}

}  // namespace automation
