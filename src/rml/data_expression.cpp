/// @file data_expression.cpp Parsing and evaluating binding expressions.
#include "rml/data_expression.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

namespace Rml::Data {

namespace {

// Bounds the parser's recursion, so that deeply nested input gives an error instead of exhausting
// the stack. The outermost expression counts as one level: 63 nested parentheses parse, and 64
// fail with "too deep".
constexpr int kMostDepth = 64;

// The cast matters: the character functions are undefined for negative values, which a plain char
// can hold for bytes above 127.
bool is_name_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_'; }
bool is_name_char(char c) { return is_name_start(c) || std::isdigit(static_cast<unsigned char>(c)) != 0; }

// A recursive descent parser with one method per level of binding, from loosest to tightest:
// conditional, or, and, comparison, sum, unary, primary. Each method reads its operands through
// the next level and leaves at_ just past what it took. The first error is passed straight up and
// ends the parse, so an instance serves for one text.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  std::expected<Expression, String> whole() {
    auto e = conditional();
    if (!e) return e;
    skip();
    // Anything left over is an error, not ignored: "a b" gives "unexpected 'b' at 3".
    if (at_ < text_.size()) return fail("unexpected '{}'", text_[at_]);
    return e;
  }

 private:
  using Result = std::expected<Expression, String>;

  // Adds the parser's present position, counted from 1. That is where reading stopped, which can
  // lie after the piece complained about.
  template <typename... Args>
  std::unexpected<String> fail(fmt::format_string<Args...> format, Args&&... args) const {
    return std::unexpected(fmt::format("{} at {}", fmt::format(format, std::forward<Args>(args)...), at_ + 1));
  }
  void skip() {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_])) != 0) ++at_;
  }
  // Skips blanks, then consumes the token only if it stands there whole. On a mismatch just the
  // blanks are gone, so callers can try one token after another.
  bool take(std::string_view token) {
    skip();
    if (text_.substr(at_, token.size()) != token) return false;
    at_ += token.size();
    return true;
  }
  static Expression binary(Expression::Op op, Expression a, Expression b) {
    Expression e;
    e.kind = Expression::Kind::Binary;
    e.op = op;
    e.operands.push_back(std::move(a));
    e.operands.push_back(std::move(b));
    return e;
  }

  // Both branches are read by this same method, so the operator groups to the right: a ? b : c ? d
  // : e means a ? b : (c ? d : e). depth_ isn't lowered on the error paths, as the parse ends
  // there.
  Result conditional() {
    if (++depth_ > kMostDepth) return fail("too deep");
    auto condition = logical_or();
    if (!condition) return condition;
    if (!take("?")) {
      --depth_;
      return condition;
    }
    auto yes = conditional();
    if (!yes) return yes;
    if (!take(":")) return fail("no ':' after '?'");
    auto no = conditional();
    if (!no) return no;
    Expression e;
    e.kind = Expression::Kind::Conditional;
    e.operands = {std::move(*condition), std::move(*yes), std::move(*no)};
    --depth_;
    return e;
  }
  // The loop folds each new operand into the tree so far, which groups to the left: a || b || c
  // becomes (a || b) || c. The levels below do the same.
  Result logical_or() {
    auto a = logical_and();
    while (a && take("||")) {
      auto b = logical_and();
      if (!b) return b;
      a = binary(Expression::Op::Or, std::move(*a), std::move(*b));
    }
    return a;
  }
  Result logical_and() {
    auto a = comparison();
    while (a && take("&&")) {
      auto b = comparison();
      if (!b) return b;
      a = binary(Expression::Op::And, std::move(*a), std::move(*b));
    }
    return a;
  }
  // All six operators bind equally and group to the left, so a == b < c reads as (a == b) < c.
  Result comparison() {
    auto a = sum();
    while (a) {
      Expression::Op op;
      if (take("==")) {
        op = Expression::Op::Equal;
      } else if (take("!=")) {
        op = Expression::Op::NotEqual;
      } else if (take("<=")) {
        op = Expression::Op::LessEqual;
      } else if (take(">=")) {
        op = Expression::Op::GreaterEqual;
      } else if (take("<")) {
        op = Expression::Op::Less;
      } else if (take(">")) {
        op = Expression::Op::Greater;
      } else {
        break;
      }
      auto b = sum();
      if (!b) return b;
      a = binary(op, std::move(*a), std::move(*b));
    }
    return a;
  }
  // Plus is the only arithmetic operator. A minus belongs to a number literal, so "a - 1" ends
  // after a and whole() reports the '-'.
  Result sum() {
    auto a = unary();
    while (a && take("+")) {
      auto b = unary();
      if (!b) return b;
      a = binary(Expression::Op::Add, std::move(*a), std::move(*b));
    }
    return a;
  }
  Result unary() {
    skip();
    // A "!" followed by "=" is left alone, as it is the comparison and not a negation. Negation
    // takes just the next unary, so !a == b means (!a) == b.
    if (at_ + 1 <= text_.size() && text_.substr(at_, 1) == "!" && text_.substr(at_, 2) != "!=") {
      ++at_;
      // Counted here as well, because a run of "!" recurses without passing through conditional().
      if (++depth_ > kMostDepth) return fail("too deep");
      auto operand = unary();
      --depth_;
      if (!operand) return operand;
      Expression e;
      e.kind = Expression::Kind::Not;
      e.operands.push_back(std::move(*operand));
      return e;
    }
    return primary();
  }
  Result primary() {
    skip();
    if (at_ >= text_.size()) return fail("an expression ends early");
    const char c = text_[at_];
    if (c == '(') {
      ++at_;
      auto inner = conditional();
      if (!inner) return inner;
      if (!take(")")) return fail("no ')'");
      return inner;
    }
    if (c == '\'' || c == '"') {
      // The text runs to the next quote of the same kind, with no escapes; the other kind of quote
      // may stand inside, as in "it's".
      const auto end = text_.find(c, at_ + 1);
      if (end == std::string_view::npos) return fail("a text has no end");
      Expression e;
      e.literal = String(text_.substr(at_ + 1, end - at_ - 1));
      at_ = end + 1;
      return e;
    }
    if (std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.') return number();
    if (is_name_start(c)) return address();
    return fail("unexpected '{}'", c);
  }
  // Digits without a point become an int. If they don't fit one, the double below takes over:
  // 3000000000 is kept as a double.
  Result number() {
    const std::size_t start = at_;
    if (text_[at_] == '-') ++at_;
    while (at_ < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[at_])) != 0 || text_[at_] == '.')) ++at_;
    const std::string_view digits = text_.substr(start, at_ - start);
    Expression e;
    if (digits.find('.') == std::string_view::npos) {
      int value = 0;
      const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
      if (error == std::errc() && end == digits.data() + digits.size()) {
        e.literal = value;
        return e;
      }
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole run has to be used: "1.2.3" is collected as one piece, conversion stops after
    // "1.2", and the literal is refused. A lone "-" fails here too.
    if (error != std::errc() || end != digits.data() + digits.size()) return fail("'{}' is no number", digits);
    e.literal = value;
    return e;
  }
  String name() {
    const std::size_t start = at_;
    while (at_ < text_.size() && is_name_char(text_[at_])) ++at_;
    return String(text_.substr(start, at_ - start));
  }
  // Builds the path part by part: items[i + 1].name gives the name items, an index expression and
  // the name name. A '.' or '[' must follow directly, since blanks aren't skipped before them.
  Result address() {
    String first = name();
    Expression e;
    // Only a first name is tested, so after a '.' the words true and false are ordinary names.
    if (first == "true" || first == "false") {
      e.literal = first == "true";
      return e;
    }
    e.kind = Expression::Kind::Address;
    e.address.push_back({std::move(first), nullptr});
    while (true) {
      if (at_ < text_.size() && text_[at_] == '.') {
        ++at_;
        if (at_ >= text_.size() || !is_name_start(text_[at_])) return fail("no name after '.'");
        e.address.push_back({name(), nullptr});
      } else if (at_ < text_.size() && text_[at_] == '[') {
        ++at_;
        auto index = conditional();
        if (!index) return index;
        if (!take("]")) return fail("no ']'");
        // An index part has an empty name and a set pointer, which is how readers tell it from a
        // named part.
        e.address.push_back({String(), std::make_shared<const Expression>(std::move(*index))});
      } else {
        return e;
      }
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
  int depth_ = 0;
};

// Booleans and texts aren't numbers here, so evaluate compares and adds them as text.
bool is_number(const Variant& v) {
  const auto t = v.GetType();
  return t == Variant::INT || t == Variant::INT64 || t == Variant::FLOAT || t == Variant::DOUBLE;
}

// Whole results return to int: 1.5 + 1.5 gives the int 3, while 1.5 + 1 stays a double. The bound
// keeps the cast within the range of int; 2147483647 itself and anything larger stay doubles.
Variant number_result(double value) {
  if (std::nearbyint(value) == value && std::abs(value) < 2147483647.0) return static_cast<int>(value);
  return value;
}

}  // namespace

std::expected<Expression, String> parse_expression(std::string_view text) { return Parser(text).whole(); }

// Each part is the plain text before an expression, then the expression. The last part has text
// alone, possibly empty: "Hi {{name}}!" gives "Hi " with name, then "!" with nothing. Text without
// braces gives a single part.
std::expected<std::vector<TextPart>, String> parse_interpolation(std::string_view text) {
  std::vector<TextPart> parts;
  std::size_t at = 0;
  while (true) {
    const auto open = text.find("{{", at);
    if (open == std::string_view::npos) {
      parts.push_back({String(text.substr(at)), std::nullopt});
      return parts;
    }
    const auto close = text.find("}}", open + 2);
    // Doubled braces are fmt's escape, so the message shows '}}' and '{{'.
    if (close == std::string_view::npos) return std::unexpected(fmt::format("no '}}}}' after '{{{{' at {}", open + 1));
    auto expression = parse_expression(text.substr(open + 2, close - open - 2));
    if (!expression) return std::unexpected(expression.error());
    parts.push_back({String(text.substr(at, open - at)), std::move(*expression)});
    at = close + 2;
  }
}

Variant evaluate(const Expression& e, const Resolver& resolve) {
  switch (e.kind) {
    case Expression::Kind::Literal: return e.literal;
    case Expression::Kind::Address: {
      Variant value;
      // An address that yields no value counts as empty text instead of failing the whole
      // expression.
      if (!resolve(e.address).Get(value)) return String();
      return value;
    }
    case Expression::Kind::Not: return !evaluate(e.operands[0], resolve).Get<bool>(false);
    case Expression::Kind::Conditional:
      // Only the chosen branch is evaluated; the variables of the other aren't read.
      return evaluate(e.operands[evaluate(e.operands[0], resolve).Get<bool>(false) ? 1 : 2], resolve);
    case Expression::Kind::Binary: break;
  }
  // Handled before both operands are evaluated below, so the right side is skipped once the left
  // decides. The result is a boolean, not one of the operands.
  if (e.op == Expression::Op::And) {
    return evaluate(e.operands[0], resolve).Get<bool>(false) && evaluate(e.operands[1], resolve).Get<bool>(false);
  }
  if (e.op == Expression::Op::Or) {
    return evaluate(e.operands[0], resolve).Get<bool>(false) || evaluate(e.operands[1], resolve).Get<bool>(false);
  }
  const Variant a = evaluate(e.operands[0], resolve);
  const Variant b = evaluate(e.operands[1], resolve);
  // Numeric rules need two numbers; otherwise both sides are taken as text. So 10 < 9 is false,
  // but '10' < '9' is true, as text compares character by character.
  const bool numbers = is_number(a) && is_number(b);
  const double x = a.Get<double>(0.0);
  const double y = b.Get<double>(0.0);
  const auto text_of = [](const Variant& v) { return v.Get<String>(String()); };
  switch (e.op) {
    case Expression::Op::Add: return numbers ? number_result(x + y) : Variant(text_of(a) + text_of(b));
    case Expression::Op::Equal: return numbers ? x == y : text_of(a) == text_of(b);
    case Expression::Op::NotEqual: return numbers ? x != y : text_of(a) != text_of(b);
    case Expression::Op::Less: return numbers ? x < y : text_of(a) < text_of(b);
    case Expression::Op::LessEqual: return numbers ? x <= y : text_of(a) <= text_of(b);
    case Expression::Op::Greater: return numbers ? x > y : text_of(a) > text_of(b);
    case Expression::Op::GreaterEqual: return numbers ? x >= y : text_of(a) >= text_of(b);
    default: return Variant();
  }
}

// Passes on the first name of each address, including those inside indexes: items[i].name gives
// items and i. It covers both branches of a conditional, whichever would be chosen, and a name
// used twice is passed twice. The address must not be empty, which the parser ensures by putting a
// name first.
void for_each_root(const Expression& e, const std::function<void(const String&)>& take) {
  if (e.kind == Expression::Kind::Address) {
    take(e.address.front().name);
    for (const auto& part : e.address) {
      if (part.index) for_each_root(*part.index, take);
    }
  }
  for (const auto& operand : e.operands) for_each_root(operand, take);
}

}  // namespace Rml::Data
