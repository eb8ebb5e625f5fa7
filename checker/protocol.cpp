/*
 * Turns the protocol's requests and lines into text and reads them back. Reading splits the text
 * at its blanks with field_reader, chooses a reader by the first word and lets it take the
 * remaining fields in order; whatever does not fit comes back as a reading with an error and no
 * value. Child lines are written through line_writer, which keeps its bytes inside itself, while a
 * request is built in an ordinary string. Both directions use the same word constants and the same
 * order of fields, so a change to one side needs the matching change on the other.
 */
#include "protocol.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <utility>

namespace {

constexpr std::string_view check_word = "check";
constexpr std::string_view fenced_word = "fenced";
constexpr std::string_view readable_word = "readable";
// Cannot be mistaken for a number, since number_in refuses it; an absent call or address therefore
// stays distinct from 0.
constexpr std::string_view none_field = "-";

// The first word of each kind of line.
constexpr std::string_view calling_word = "calling";
// Begins with calling_word, which does no harm because fields are compared whole, not by prefix.
constexpr std::string_view calling_earlier_word = "calling-earlier";
constexpr std::string_view finding_area_word = "finding-area";
constexpr std::string_view ok_word = "ok";
constexpr std::string_view fault_word = "fault";
constexpr std::string_view crash_word = "crash";
constexpr std::string_view cannot_word = "cannot";

// Reads a line's fields in turn.
class field_reader {
  public:
    explicit field_reader(std::string_view text) : rest_(text) {}

    // A blank at the end still counts as one more, empty field: after its first field "ok" is at
    // its end, but "ok " is not.
    bool at_end() const {
        return !rest_;
    }

    // The next field; none at the end of the line.
    std::optional<std::string_view> next() {
        if (!rest_) {
            return std::nullopt;
        }
        // Each blank parts two fields, so two in a row give an empty field between them, which
        // number_in then refuses.
        const auto blank = rest_->find(' ');
        const std::string_view field = rest_->substr(0, blank);
        // None, rather than an empty view, marks the end; an empty view means that an empty field
        // is still to come.
        rest_ = blank == std::string_view::npos ? std::nullopt
                                                : std::optional(rest_->substr(blank + 1));
        return field;
    }

    // What is left of the line, as free words; none at its end.
    std::optional<std::string_view> rest() {
        // Leaves the reader at its end, so a later next() gives none.
        return std::exchange(rest_, std::nullopt);
    }

  private:
    std::optional<std::string_view> rest_; // none after the last field
};

// Takes the whole field or nothing: "31" and "0x1f" both give 31, while "", "0x", "-1", "12a" and
// a value beyond 64 bits give none.
std::optional<std::uint64_t> number_in(std::string_view field) {
    int base = 10;
    if (field.starts_with("0x")) {
        field.remove_prefix(2);
        base = 16;
    }
    std::uint64_t value = 0;
    const auto [end, error] =
        std::from_chars(field.data(), field.data() + field.size(), value, base);
    // from_chars succeeds on "12a" by stopping at the "a", so the end it reached has to be checked
    // as well as its error.
    if (field.empty() || error != std::errc() || end != field.data() + field.size()) {
        return std::nullopt;
    }
    return value;
}

template <typename read_type> reading<read_type> failed(std::string error) {
    return {std::nullopt, std::move(error)};
}

// Reads `count` numbers into `numbers`; the error, empty when all were read.
template <std::size_t count>
std::string read_numbers(field_reader& fields, std::string_view kind,
                         std::array<std::uint64_t, count>& numbers) {
    // The index doubles as the count read so far: "calling 3 0x10" fails with "calling: 2 of 4
    // numbers". Numbers stored before a failure stay in the array, and the callers drop them.
    for (std::size_t index = 0; index < count; ++index) {
        const auto field = fields.next();
        if (!field) {
            return std::string(kind) + ": " + std::to_string(index) + " of " +
                   std::to_string(count) + " numbers";
        }
        const auto number = number_in(*field);
        if (!number) {
            return std::string(kind) + ": \"" + std::string(*field) + "\" is not a number";
        }
        numbers[index] = *number;
    }
    return {};
}

std::string trailing_fields(std::string_view kind) {
    return std::string(kind) + ": more fields than it takes";
}

reading<child_line> read_calling(field_reader& fields, bool earlier) {
    const std::string_view kind = earlier ? calling_earlier_word : calling_word;
    // In the order line_text writes them: the call, then the addresses of the routine, the text
    // and the destination.
    std::array<std::uint64_t, 4> numbers{};
    if (std::string error = read_numbers(fields, kind, numbers); !error.empty()) {
        return failed<child_line>(error);
    }
    if (!fields.at_end()) {
        return failed<child_line>(trailing_fields(kind));
    }
    return {calling_line{earlier,
                         static_cast<std::size_t>(numbers[0]),
                         {static_cast<std::uintptr_t>(numbers[1]),
                          static_cast<std::uintptr_t>(numbers[2]),
                          static_cast<std::uintptr_t>(numbers[3])}},
            {}};
}

reading<child_line> read_finding_area(field_reader& fields) {
    std::array<std::uint64_t, 1> owner{};
    if (std::string error = read_numbers(fields, finding_area_word, owner); !error.empty()) {
        return failed<child_line>(error);
    }
    if (!fields.at_end()) {
        return failed<child_line>(trailing_fields(finding_area_word));
    }
    return {finding_area_line{static_cast<std::size_t>(owner[0])}, {}};
}

reading<child_line> read_ok(const field_reader& fields) {
    if (!fields.at_end()) {
        return failed<child_line>(trailing_fields(ok_word));
    }
    return {ok_line{}, {}};
}

reading<child_line> read_fault(field_reader& fields) {
    std::array<std::uint64_t, 1> call{};
    if (std::string error = read_numbers(fields, fault_word, call); !error.empty()) {
        return failed<child_line>(error);
    }
    // The words are taken with their blanks, so they need no quoting. "fault 3" leaves none and
    // "fault 3 " leaves them empty; both are refused.
    const auto words = fields.rest();
    if (!words || words->empty()) {
        return failed<child_line>("fault: no words");
    }
    return {fault_line{static_cast<std::size_t>(call[0]), std::string(*words)}, {}};
}

reading<child_line> read_cannot(field_reader& fields) {
    const auto words = fields.rest();
    if (!words || words->empty()) {
        return failed<child_line>("cannot: no words");
    }
    return {cannot_line{std::string(*words)}, {}};
}

reading<child_line> read_crash(field_reader& fields) {
    const std::string_view kind = crash_word;
    std::array<std::uint64_t, 2> numbers{};
    if (std::string error = read_numbers(fields, kind, numbers); !error.empty()) {
        return failed<child_line>(error);
    }
    crash_line crash;
    crash.code = static_cast<std::uintptr_t>(numbers[0]);
    crash.instruction = static_cast<std::uintptr_t>(numbers[1]);
    // Both are taken before either is checked: once the line has ended next() keeps giving none,
    // so one test covers a line short of one or both.
    const auto address = fields.next();
    const auto access = fields.next();
    if (!address || !access) {
        return failed<child_line>("crash: no address or no access");
    }
    // "-" leaves the address unset, which differs from "0x0", a fault that touched address 0.
    if (*address != none_field) {
        const auto number = number_in(*address);
        if (!number) {
            return failed<child_line>("crash: \"" + std::string(*address) + "\" is not a number");
        }
        crash.address = static_cast<std::uintptr_t>(*number);
    }
    // Comparing the whole field also ensures that it has exactly one character, so front() below
    // loses nothing.
    if (*access != "r" && *access != "w" && *access != "?") {
        return failed<child_line>("crash: access \"" + std::string(*access) +
                                  "\" is not r, w or ?");
    }
    crash.access = access->front();
    if (!fields.at_end()) {
        return failed<child_line>(trailing_fields(kind));
    }
    return {crash, {}};
}

} // namespace

// The line feed goes in before any byte, so that line() is already complete when `kind` is empty.
line_writer::line_writer(std::string_view kind) {
    bytes_[0] = '\n';
    for (const char byte : kind) {
        put(byte);
    }
}

// Drops the byte once the line is full: size_ stops at 4095, with the line feed in the last of the
// 4096 places.
void line_writer::put(char byte) {
    // Room for the line feed is always kept, and the line feed always follows.
    if (size_ + 1 < bytes_.size()) {
        bytes_[size_++] = byte;
        bytes_[size_] = '\n';
    }
}

line_writer& line_writer::number(std::uint64_t value) {
    put(' ');
    // The largest 64-bit value, 18446744073709551615, has 20 digits, so to_chars cannot run out of
    // room and its error need not be looked at.
    char digits[20];
    auto* const end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    std::for_each(std::begin(digits), end, [&](char digit) { put(digit); });
    return *this;
}

// Writes the "0x" by which number_in tells the base, then the digits without padding: 255 becomes
// " 0xff".
line_writer& line_writer::hex_number(std::uint64_t value) {
    put(' ');
    put('0');
    put('x');
    char digits[16];
    auto* const end = std::to_chars(std::begin(digits), std::end(digits), value, 16).ptr;
    std::for_each(std::begin(digits), end, [&](char digit) { put(digit); });
    return *this;
}

// Puts the bytes as they are, so `word` must hold no blank or line feed, either of which would
// change how the line is split.
line_writer& line_writer::field(std::string_view word) {
    put(' ');
    for (const char byte : word) {
        put(byte);
    }
    return *this;
}

line_writer& line_writer::words(std::string_view text) {
    put(' ');
    for (const char byte : text) {
        put(byte == '\n' ? ' ' : byte);
    }
    return *this;
}

// The view points into this writer's own storage: use or copy it before the writer goes away or
// takes more bytes.
std::string_view line_writer::line() const {
    return {bytes_.data(), size_ + 1};
}

std::string_view line_writer::without_line_feed() const {
    return {bytes_.data(), size_};
}

line_writer crash_line_writer(const crash_line& crash) {
    line_writer writer(crash_word);
    writer.hex_number(crash.code).hex_number(crash.instruction);
    if (crash.address) {
        writer.hex_number(*crash.address);
    } else {
        writer.field(none_field);
    }
    // A single character with no terminating zero, hence the explicit length in the view made of
    // it.
    const char access[] = {crash.access};
    writer.field({access, 1});
    return writer;
}

// `why` must not be empty, as read_cannot refuses a line without words.
line_writer cannot_line_writer(std::string_view why) {
    line_writer writer(cannot_word);
    writer.words(why);
    return writer;
}

// Row 5, call 2, fenced guards and owners 7 and 9 give "check 5 2 fenced 7 9"; with no single call
// chosen the 2 becomes "-". read_request takes the fields in this same order.
std::string request_text(const check_request& request) {
    std::string text(check_word);
    text += ' ' + std::to_string(request.row);
    text +=
        ' ' + (request.only_call ? std::to_string(*request.only_call) : std::string(none_field));
    text += ' ';
    text += request.readable_guards ? readable_word : fenced_word;
    for (const std::size_t owner : request.watched_owners) {
        text += ' ' + std::to_string(owner);
    }
    return text;
}

reading<check_request> read_request(std::string_view text) {
    field_reader fields(text);
    if (fields.next() != check_word) {
        return failed<check_request>("not a check request");
    }
    check_request request;
    const auto row = fields.next();
    const auto call = fields.next();
    const auto guards = fields.next();
    if (!row || !call || !guards) {
        return failed<check_request>("check: no row, call or guards");
    }
    const auto row_number = number_in(*row);
    if (!row_number) {
        return failed<check_request>("check: row \"" + std::string(*row) + "\" is not a number");
    }
    request.row = static_cast<std::size_t>(*row_number);
    if (*call != none_field) {
        const auto call_number = number_in(*call);
        if (!call_number) {
            return failed<check_request>("check: call \"" + std::string(*call) +
                                         "\" is not a number");
        }
        request.only_call = static_cast<std::size_t>(*call_number);
    }
    if (*guards != fenced_word && *guards != readable_word) {
        return failed<check_request>("check: guards \"" + std::string(*guards) +
                                     "\" are neither fenced nor readable");
    }
    request.readable_guards = *guards == readable_word;
    // Ends only when no field is left. An empty field, as after a trailing blank, still enters the
    // loop and is refused as not a number.
    while (const auto owner = fields.next()) {
        const auto owner_number = number_in(*owner);
        if (!owner_number) {
            return failed<check_request>("check: owner \"" + std::string(*owner) +
                                         "\" is not a number");
        }
        request.watched_owners.push_back(static_cast<std::size_t>(*owner_number));
    }
    return {request, {}};
}

// The inverse of read_line, except that line feeds in free words come back as blanks and words too
// long for line_writer come back cut. The text is copied out of each writer, which does not
// outlive its branch.
std::string line_text(const child_line& line) {
    if (const auto* calling = std::get_if<calling_line>(&line)) {
        line_writer writer(calling->earlier ? calling_earlier_word : calling_word);
        writer.number(calling->call)
            .hex_number(calling->at.routine)
            .hex_number(calling->at.text)
            .hex_number(calling->at.destination);
        return std::string(writer.without_line_feed());
    }
    if (const auto* finding = std::get_if<finding_area_line>(&line)) {
        return std::string(
            line_writer(finding_area_word).number(finding->owner).without_line_feed());
    }
    if (std::holds_alternative<ok_line>(line)) {
        return std::string(ok_word);
    }
    if (const auto* fault = std::get_if<fault_line>(&line)) {
        line_writer writer(fault_word);
        writer.number(fault->call).words(fault->words);
        return std::string(writer.without_line_feed());
    }
    if (const auto* crash = std::get_if<crash_line>(&line)) {
        return std::string(crash_line_writer(*crash).without_line_feed());
    }
    // Only cannot_line is left here. A kind added to child_line needs its own branch above, or
    // std::get throws for it.
    return std::string(cannot_line_writer(std::get<cannot_line>(line).why).without_line_feed());
}

reading<child_line> read_line(std::string_view text) {
    field_reader fields(text);
    // The first next() gives a field even for an empty text, so an empty line ends in the error at
    // the bottom with "" as its word.
    const std::string_view kind = fields.next().value_or("");
    if (kind == calling_word || kind == calling_earlier_word) {
        return read_calling(fields, kind == calling_earlier_word);
    }
    if (kind == finding_area_word) {
        return read_finding_area(fields);
    }
    if (kind == ok_word) {
        return read_ok(fields);
    }
    if (kind == fault_word) {
        return read_fault(fields);
    }
    if (kind == crash_word) {
        return read_crash(fields);
    }
    if (kind == cannot_word) {
        return read_cannot(fields);
    }
    return failed<child_line>("no line starts with \"" + std::string(kind) + "\"");
}
