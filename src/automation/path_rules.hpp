#pragma once
// How the hot folder compares the paths it stores: by components, exactly and case-sensitively;
// repeated separators and "." components do not count.
#include <string>
#include <string_view>
#include <vector>

namespace automation {

std::vector<std::string_view> path_components(std::string_view path);
bool is_absolute(std::string_view path);
bool same_path(std::string_view a, std::string_view b);
// `inner` equals `outer` or lies below it.
bool path_within(std::string_view inner, std::string_view outer);
// The parent folder's components; false when the path has no parent.
bool parent_is(std::string_view path, std::string_view parent);
// The last component; empty when there is none.
std::string_view last_component(std::string_view path);
// Lower-cased letters A to Z only. Enough for the names the hot folder looks for: no other
// character lower-cases into "pdf", "png" or the marks of unfinished downloads.
std::string ascii_lower(std::string_view text);
// What follows the last "." of a file name, lower-cased; empty for a name without one or a name
// whose only "." leads.
std::string lowered_extension(std::string_view name);

}  // namespace automation
