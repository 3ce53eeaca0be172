#pragma once
// A value written once as compact JSON text: from a record, with its keys in declaration order and
// its byte arrays written straight from the bytes, or from a dynamic tree. It goes into larger
// texts as it stands, without passing through a tree again.
#include <ostream>
#include <string>
#include <utility>

#include "json/tree.hpp"

namespace json {

class CompactText {
  public:
    // A dynamic answer (null, a number, a tree made by hand).
    CompactText(const Tree& tree) : text_(dump_compact(tree)) {}

    template <class T>
    static CompactText of(const T& record) {
        return CompactText(to_compact(record));
    }

    const std::string& text() const { return text_; }
    // The same value as a tree, for tests and callers that take it apart.
    Tree tree() const { return Tree::parse(text_); }

    friend bool operator==(const CompactText& a, const CompactText& b) {
        return a.text_ == b.text_;
    }
    friend std::ostream& operator<<(std::ostream& out, const CompactText& value) {
        return out << value.text_;
    }

  private:
    explicit CompactText(std::string text) : text_(std::move(text)) {}

    std::string text_;
};

}  // namespace json
