/// @file data_expression.h The expressions of data bindings: addresses
/// ("rows[2].name", "rows.size"), literals, '+', comparisons, '!', '&&',
/// '||' and '?:'; parsed once, evaluated against a model's variables.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "rml/base/variant.h"
#include "rml/data_model.h"

namespace Rml::Data {

struct Expression;

/// One step of an address: a name, or an index given by an expression.
struct AddressPart {
  String name;
  std::shared_ptr<const Expression> index;
};
using Address = std::vector<AddressPart>;

struct Expression {
  enum class Kind : std::uint8_t { Literal, Address, Not, Binary, Conditional };
  enum class Op : std::uint8_t { Add, Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual, And, Or };
  Kind kind = Kind::Literal;
  Op op = Op::Add;
  Variant literal;
  Address address;
  std::vector<Expression> operands;
};

/// Parses a whole text as one expression; the error says what doesn't read.
std::expected<Expression, String> parse_expression(std::string_view text);

/// A run of text and the expressions interpolated into it ("{{ expr }}").
struct TextPart {
  String text;                         ///< the literal text before the expression
  std::optional<Expression> expression;  ///< none after the last text
};
/// Splits an interpolated text; the error names a part that doesn't read.
std::expected<std::vector<TextPart>, String> parse_interpolation(std::string_view text);

/// The variable an address names: the first part is resolved by the caller.
using Resolver = std::function<DataVariable(const Address&)>;
/// The value of an expression; an address that names nothing reads as an
/// empty text.
Variant evaluate(const Expression& expression, const Resolver& resolve);

/// Calls the function with the first name of every address in the
/// expression (those of indices too).
void for_each_root(const Expression& expression, const std::function<void(const String&)>& take);

}  // namespace Rml::Data
