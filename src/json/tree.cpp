/*
 * Converts between three forms of a JSON document: text, the parser's Value and the nlohmann Tree.
 * Reading goes from text through parse to a Value and then through tree_of to a Tree; value_of
 * makes the opposite step, so that record readers can consume a Tree. Writing skips Value:
 * write_tree walks the Tree and drives a Writer, and both dump functions wrap that walk. The
 * conversions recurse once per nesting level, and a repeated key is refused in tree_of because a
 * Tree holds one value per key.
 */
#include "json/tree.hpp"

namespace json {

Value value_of(const Tree& tree) {
    Value out;
    switch (tree.type()) {
        // Binary and discarded nodes have no JSON counterpart, so they collapse to Null here and
        // in write_tree.
        case Tree::value_t::null:
        case Tree::value_t::binary:
        case Tree::value_t::discarded:
            out.kind = Kind::Null;
            break;
        case Tree::value_t::boolean:
            out.kind = Kind::Bool;
            out.boolean = tree.get<bool>();
            break;
        case Tree::value_t::number_unsigned:
            out.kind = Kind::Unsigned;
            out.unsigned_value = tree.get<uint64_t>();
            break;
        // A tree built in code from a signed int keeps this type even for a non-negative number.
        // Sorting by sign makes 5 Unsigned and -5 Negative, so a reader finds non-negative
        // integers under one kind.
        case Tree::value_t::number_integer: {
            int64_t v = tree.get<int64_t>();
            if (v >= 0) {
                out.kind = Kind::Unsigned;
                out.unsigned_value = static_cast<uint64_t>(v);
            } else {
                out.kind = Kind::Negative;
                out.negative_value = v;
            }
            break;
        }
        case Tree::value_t::number_float:
            out.kind = Kind::Float;
            out.float_value = tree.get<double>();
            break;
        case Tree::value_t::string:
            out.kind = Kind::String;
            out.text = tree.get_ref<const std::string&>();
            break;
        case Tree::value_t::array:
            out.kind = Kind::Array;
            out.items.reserve(tree.size());
            for (const Tree& item : tree)
                out.items.push_back(value_of(item));
            break;
        case Tree::value_t::object:
            out.kind = Kind::Object;
            out.members.reserve(tree.size());
            // The tree iterates its keys in sorted order, so members come out in that order and
            // not in the order of any source text.
            for (const auto& [key, item] : tree.items())
                out.members.emplace_back(key, value_of(item));
            break;
    }
    // The end field is never set here and stays kNoOffset.
    return out;
}

Result<Tree> tree_of(const Value& value, const ReadContext& context) {
    switch (value.kind) {
        case Kind::Null:
            return Tree(nullptr);
        case Kind::Bool:
            return Tree(value.boolean);
        case Kind::Unsigned:
            return Tree(value.unsigned_value);
        case Kind::Negative:
            return Tree(value.negative_value);
        case Kind::Float:
            return Tree(value.float_value);
        case Kind::String:
            return Tree(value.text);
        case Kind::Array: {
            Tree out = Tree::array();
            for (const Value& item : value.items)
                out.push_back(TRY(tree_of(item, context)));
            return out;
        }
        case Kind::Object: {
            Tree out = Tree::object();
            for (const auto& [key, item] : value.members) {
                // This must run before the assignment, since operator[] would quietly replace the
                // earlier value. With {"a":1,"a":2} the second member fails, and the error is tied
                // to that second item.
                if (out.contains(key))
                    return context.at(item, "duplicate field `" + key + "`");
                out[key] = TRY(tree_of(item, context));
            }
            return out;
        }
    }
    // Reached only if kind holds a value outside the enumerators.
    return Tree(nullptr);
}

Result<Tree> parse_tree(std::string_view text) {
    Value value = TRY(parse(text));
    // The context needs the same text that was parsed, because the end offsets in the Value index
    // into it.
    return tree_of(value, ReadContext{text});
}

void write_tree(Writer& writer, const Tree& tree) {
    switch (tree.type()) {
        case Tree::value_t::null:
        case Tree::value_t::binary:
        case Tree::value_t::discarded:
            writer.null();
            return;
        case Tree::value_t::boolean:
            writer.boolean(tree.get<bool>());
            return;
        case Tree::value_t::number_unsigned:
            writer.unsigned_integer(tree.get<uint64_t>());
            return;
        case Tree::value_t::number_integer:
            writer.signed_integer(tree.get<int64_t>());
            return;
        case Tree::value_t::number_float:
            writer.number(tree.get<double>());
            return;
        case Tree::value_t::string:
            writer.string(tree.get_ref<const std::string&>());
            return;
        case Tree::value_t::array:
            writer.begin_array();
            for (const Tree& item : tree)
                write_tree(writer, item);
            writer.end_array();
            return;
        case Tree::value_t::object:
            writer.begin_object();
            for (const auto& [key, item] : tree.items()) {
                // The key has to precede its value, which may itself be a whole nested container.
                writer.key(key);
                write_tree(writer, item);
            }
            writer.end_object();
            return;
    }
}

std::string dump_compact(const Tree& tree) {
    std::string out;
    // Starting with room for 128 bytes spares small documents repeated reallocation.
    out.reserve(128);
    Writer writer(out);
    write_tree(writer, tree);
    return out;
}

std::string dump_pretty(const Tree& tree) {
    std::string out;
    // Same walk as the compact form; just the Writer's flag differs.
    Writer writer(out, true);
    write_tree(writer, tree);
    return out;
}

}  // namespace json
