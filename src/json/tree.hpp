#pragma once
// Dynamic JSON trees (nlohmann::json, objects keyed in byte order) and the bridge to records.
#include <nlohmann/json.hpp>
#include <string>

#include "json/record.hpp"

namespace json {

using Tree = nlohmann::json;

// A tree as a Value for the record readers; failures then name no position.
Value value_of(const Tree& tree);

// Refuses repeated keys, which a tree cannot hold.
Result<Tree> tree_of(const Value& value, const ReadContext& context = {});

Result<Tree> parse_tree(std::string_view text);

void write_tree(Writer& writer, const Tree& tree);
std::string dump_compact(const Tree& tree);
std::string dump_pretty(const Tree& tree);

template <class T>
Result<T> from_tree(const Tree& tree) {
    return Codec<T>::read(value_of(tree), ReadContext{});
}

template <class T>
Tree to_tree(const T& value) {
    return Tree::parse(to_compact(value));
}

template <>
struct Codec<Tree> {
    static std::string expected() { return "any valid JSON value"; }
    static Result<Tree> read(const Value& v, const ReadContext& c) { return tree_of(v, c); }
    static void write(Writer& w, const Tree& v) { write_tree(w, v); }
};

}  // namespace json
