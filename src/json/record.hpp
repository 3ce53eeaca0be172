#pragma once
// Records declare their JSON fields once; readers and writers of text and trees all use that table.
//
//   template <> struct json::Record<Point> {
//       static constexpr std::string_view name = "Point";   // "struct Point" in type failures
//       static auto fields() {
//           return std::tuple{json::required("x", &Point::x), json::defaulted("y", &Point::y, 0.0),
//                             json::optional("label", &Point::label)};
//       }
//   };
//
// Reading: keys in any order, unknown keys skipped, a repeated key refused ("duplicate field `k`"),
// the first missing required key in table order refused ("missing field `k`"), null only for
// optional fields; an array in place of an object gives the fields by position. Writing: keys in
// table order, absent optionals as null unless the field is omitted.
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "json/read_context.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"
#include "platform/result.hpp"

namespace json {

template <class T, class Enable = void>
struct Codec;

template <class T>
struct Record;

template <class E>
struct Enum;  // static constexpr name; static constexpr std::array<std::pair<E, std::string_view>,
              // N> variants

enum class Missing : uint8_t { Refuse, Default };
enum class Omit : uint8_t { Never, WhenFalse, WhenAbsent };

template <class Owner, class Member>
struct Field {
    std::string_view key;
    Member Owner::*member;
    Missing missing = Missing::Refuse;
    Member fallback{};
    Omit omit = Omit::Never;

    Field omitted_when_false() const {
        static_assert(std::is_same_v<Member, bool>);
        Field copy = *this;
        copy.omit = Omit::WhenFalse;
        return copy;
    }
    Field omitted_when_absent() const {
        Field copy = *this;
        copy.omit = Omit::WhenAbsent;
        return copy;
    }
};

template <class Owner, class Member>
Field<Owner, Member> required(std::string_view key, Member Owner::*member) {
    return {key, member};
}

template <class Owner, class Member>
Field<Owner, Member> defaulted(std::string_view key, Member Owner::*member,
                               std::type_identity_t<Member> fallback = Member{}) {
    return {key, member, Missing::Default, std::move(fallback)};
}

template <class Owner, class Member>
Field<Owner, std::optional<Member>> optional(std::string_view key,
                                             std::optional<Member> Owner::*member) {
    return {key, member, Missing::Default, std::nullopt};
}

template <class T>
concept IsRecord = requires {
    Record<T>::name;
    Record<T>::fields();
};

template <class T>
concept IsEnum = requires {
    Enum<T>::variants;
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// ---- public entry points ----

template <class T>
Result<T> from_value(const Value& value, std::string_view text = {}) {
    return Codec<T>::read(value, ReadContext{text});
}

template <class T>
Result<T> from_text(std::string_view text) {
    Value value = TRY(parse(text));
    return Codec<T>::read(value, ReadContext{text});
}

template <class T>
void write(Writer& writer, const T& value) {
    Codec<T>::write(writer, value);
}

template <class T>
void append_compact(std::string& out, const T& value) {
    Writer writer(out);
    Codec<T>::write(writer, value);
}

template <class T>
std::string to_compact(const T& value) {
    std::string out;
    out.reserve(128);
    append_compact(out, value);
    return out;
}

template <class T>
std::string to_pretty(const T& value) {
    std::string out;
    Writer writer(out, true);
    Codec<T>::write(writer, value);
    return out;
}

// ---- primitives ----

template <>
struct Codec<bool> {
    static std::string expected() { return "a boolean"; }
    static Result<bool> read(const Value& v, const ReadContext& c) {
        if (v.kind != Kind::Bool)
            return invalid_type(c, v, expected());
        return v.boolean;
    }
    static void write(Writer& w, bool v) { w.boolean(v); }
};

template <>
struct Codec<double> {
    static std::string expected() { return "f64"; }
    static Result<double> read(const Value& v, const ReadContext& c) {
        if (!v.is_number())
            return invalid_type(c, v, expected());
        return v.as_double();
    }
    static void write(Writer& w, double v) { w.number(v); }
};

template <>
struct Codec<std::string> {
    static std::string expected() { return "a string"; }
    static Result<std::string> read(const Value& v, const ReadContext& c) {
        if (v.kind != Kind::String)
            return invalid_type(c, v, expected());
        return v.text;
    }
    static void write(Writer& w, const std::string& v) { w.string(v); }
};

template <class T>
constexpr std::string_view integer_name() {
    if constexpr (std::is_same_v<T, uint8_t>)
        return "u8";
    if constexpr (std::is_same_v<T, uint16_t>)
        return "u16";
    if constexpr (std::is_same_v<T, uint32_t>)
        return "u32";
    if constexpr (std::is_same_v<T, uint64_t>)
        return "u64";
    if constexpr (std::is_same_v<T, int32_t>)
        return "i32";
    if constexpr (std::is_same_v<T, int64_t>)
        return "i64";
}

// Integers accept only JSON integers within range: 1.0 is a floating point, not a count.
template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static std::string expected() { return std::string(integer_name<T>()); }
    static Result<T> read(const Value& v, const ReadContext& c) {
        if (v.kind == Kind::Unsigned) {
            if (v.unsigned_value <= static_cast<uint64_t>(std::numeric_limits<T>::max())) {
                return static_cast<T>(v.unsigned_value);
            }
            return invalid_value(v, c);
        }
        if (v.kind == Kind::Negative) {
            if constexpr (std::is_signed_v<T>) {
                if (v.negative_value >= static_cast<int64_t>(std::numeric_limits<T>::min())) {
                    return static_cast<T>(v.negative_value);
                }
            }
            return invalid_value(v, c);
        }
        return invalid_type(c, v, expected());
    }
    static void write(Writer& w, T v) {
        if constexpr (std::is_signed_v<T>) {
            w.signed_integer(v);
        } else {
            w.unsigned_integer(v);
        }
    }

  private:
    static Error invalid_value(const Value& v, const ReadContext& c) {
        return c.at(v, "invalid value: " + describe(v) + ", expected " + expected());
    }
};

template <class T>
struct Codec<std::optional<T>> {
    static std::string expected() { return Codec<T>::expected(); }
    static Result<std::optional<T>> read(const Value& v, const ReadContext& c) {
        if (v.kind == Kind::Null)
            return std::optional<T>();
        T inner = TRY(Codec<T>::read(v, c));
        return std::optional<T>(std::move(inner));
    }
    static void write(Writer& w, const std::optional<T>& v) {
        if (v) {
            Codec<T>::write(w, *v);
        } else {
            w.null();
        }
    }
};

template <class T>
struct Codec<std::vector<T>> {
    static std::string expected() { return "a sequence"; }
    static Result<std::vector<T>> read(const Value& v, const ReadContext& c) {
        if (v.kind != Kind::Array)
            return invalid_type(c, v, expected());
        std::vector<T> out;
        out.reserve(v.items.size());
        for (const Value& item : v.items)
            out.push_back(TRY(Codec<T>::read(item, c)));
        return out;
    }
    static void write(Writer& w, const std::vector<T>& v) {
        w.begin_array();
        for (const T& item : v)
            Codec<T>::write(w, item);
        w.end_array();
    }
};

std::string expected_variants(const std::string_view* names, size_t count);

template <IsEnum E>
struct Codec<E> {
    static std::string expected() { return "enum " + std::string(Enum<E>::name); }
    static Result<E> read(const Value& v, const ReadContext& c) {
        if (v.kind != Kind::String)
            return invalid_type(c, v, expected());
        for (const auto& [value, name] : Enum<E>::variants) {
            if (name == v.text)
                return value;
        }
        std::array<std::string_view, Enum<E>::variants.size()> names;
        for (size_t i = 0; i < names.size(); ++i)
            names[i] = Enum<E>::variants[i].second;
        return c.at(v, "unknown variant `" + v.text + "`, " +
                           expected_variants(names.data(), names.size()));
    }
    static void write(Writer& w, E v) { w.string(name_of(v)); }
    static std::string_view name_of(E v) {
        for (const auto& [value, name] : Enum<E>::variants) {
            if (value == v)
                return name;
        }
        return {};
    }
};

// ---- records ----

template <class Fields, class F>
bool for_each_field(const Fields& fields, F&& visit) {
    return std::apply(
        [&](const auto&... field) {
            size_t index = 0;
            return (visit(field, index++) && ...);
        },
        fields);
}

template <IsRecord T>
struct Codec<T> {
    static const auto& fields() {
        static const auto table = Record<T>::fields();
        return table;
    }
    static constexpr size_t field_count =
        std::tuple_size_v<std::decay_t<decltype(Record<T>::fields())>>;

    static std::string expected() { return "struct " + std::string(Record<T>::name); }

    static Result<T> read(const Value& v, const ReadContext& c) {
        if (v.kind == Kind::Object)
            return read_object(v, c);
        if (v.kind == Kind::Array)
            return read_positional(v, c);
        return invalid_type(c, v, expected());
    }

    static void write(Writer& w, const T& v) {
        w.begin_object();
        for_each_field(fields(), [&](const auto& field, size_t) {
            const auto& member = v.*field.member;
            if (omitted(field, member))
                return true;
            w.key(field.key);
            Codec<std::decay_t<decltype(member)>>::write(w, member);
            return true;
        });
        w.end_object();
    }

  private:
    template <class F, class M>
    static bool omitted(const F& field, const M& member) {
        if constexpr (std::is_same_v<M, bool>) {
            if (field.omit == Omit::WhenFalse)
                return !member;
        }
        if constexpr (IsOptional<M>::value) {
            if (field.omit == Omit::WhenAbsent)
                return !member.has_value();
        }
        return false;
    }

    template <class F>
    static Status read_field(const F& field, T& out, const Value& value, const ReadContext& c) {
        using M = std::decay_t<decltype(out.*field.member)>;
        out.*field.member = TRY(Codec<M>::read(value, c));
        return {};
    }

    static Result<T> read_object(const Value& v, const ReadContext& c) {
        T out{};
        std::array<bool, field_count> seen{};
        std::unordered_set<std::string_view> unknown;
        for (const auto& entry : v.members) {
            const std::string& key = entry.first;
            const Value& member = entry.second;
            Status status;
            bool known = false;
            for_each_field(fields(), [&](const auto& field, size_t index) {
                if (field.key != key)
                    return true;
                known = true;
                if (seen[index]) {
                    status = c.at(member, "duplicate field `" + key + "`");
                } else {
                    seen[index] = true;
                    status = read_field(field, out, member, c);
                }
                return false;
            });
            if (!status)
                return Error{std::move(status).error()};
            if (!known && !unknown.insert(key).second) {
                return c.at(member, "duplicate field `" + key + "`");
            }
        }
        Status status;
        for_each_field(fields(), [&](const auto& field, size_t index) {
            if (seen[index])
                return true;
            if (field.missing == Missing::Refuse) {
                status = c.at(v, "missing field `" + std::string(field.key) + "`");
                return false;
            }
            out.*field.member = field.fallback;
            return true;
        });
        if (!status)
            return Error{std::move(status).error()};
        return out;
    }

    static Error invalid_length(const Value& v, const ReadContext& c, size_t length) {
        return c.at(v, "invalid length " + std::to_string(length) + ", expected " + expected() +
                           " with " + std::to_string(field_count) + " elements");
    }

    static Result<T> read_positional(const Value& v, const ReadContext& c) {
        if (v.items.size() > field_count)
            return invalid_length(v, c, v.items.size());
        T out{};
        Status status;
        for_each_field(fields(), [&](const auto& field, size_t index) {
            if (index < v.items.size()) {
                status = read_field(field, out, v.items[index], c);
                return status.ok();
            }
            if (field.missing == Missing::Refuse) {
                status = invalid_length(v, c, v.items.size());
                return false;
            }
            out.*field.member = field.fallback;
            return true;
        });
        if (!status)
            return Error{std::move(status).error()};
        return out;
    }
};

}  // namespace json
