// The inferior of inferior.h under qemu-user, driven through the gdb server qemu starts with -g.
// qemu is trusted, the program it runs is not: every reply is read with a time limit and checked
// before use, and anything out of the ordinary ends the connection as kind::lost.

#include "gdb_remote.h"

#include "inferior.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <poll.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using steady = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::size_t packet_limit = 1 << 20;
constexpr std::size_t description_limit = 1 << 20;
constexpr std::size_t first_line_limit = 4096;
// How long one reply, one acknowledgement or the server's socket is waited for; a request may use
// it more than once while acknowledgements are on.
constexpr auto reply_time = 10s;
// The CPU time the program may take to reach its first stop, through the C library's start.
constexpr auto start_cpu = 20000ms;
// A process asleep or blocked uses no CPU time; past this much wall time beyond its CPU budget
// it is stopped all the same, so that nothing waits forever.
constexpr auto wall_margin = 60s;

// Gives -1 for a character that is no hex digit. Two digits combined with shift and or stay
// negative if either is bad, which stop_of relies on.
int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string hex_of(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0xF];
    }
    return text;
}

// No prefix and no leading zeros, as the protocol writes addresses, lengths and register numbers:
// 4096 becomes 1000. A 64-bit value takes 16 digits at most, so the buffer suffices.
std::string hex_number(std::uint64_t value) {
    std::array<char, 20> text{};
    auto* end = std::to_chars(text.data(), text.data() + text.size(), value, 16).ptr;
    return {text.data(), end};
}

// Also tells data from an error reply: E01 has an odd number of characters and fails. On failure
// bytes may hold the part decoded so far. An empty text succeeds with no bytes, so callers check
// the size they got.
bool bytes_of_hex(std::string_view text, std::vector<std::uint8_t>& bytes) {
    if (text.size() % 2 != 0) {
        return false;
    }
    bytes.clear();
    for (std::size_t at = 0; at < text.size(); at += 2) {
        int high = hex_value(text[at]);
        int low = hex_value(text[at + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return true;
}

// GDB numbers signals its own way; the stop says them as Linux does.
int linux_signal(int gdb) {
    static constexpr std::array<std::pair<int, int>, 30> numbers{{
        {1, SIGHUP},     {2, SIGINT},   {3, SIGQUIT},   {4, SIGILL},   {5, SIGTRAP},  {6, SIGABRT},
        {8, SIGFPE},     {9, SIGKILL},  {10, SIGBUS},   {11, SIGSEGV}, {12, SIGSYS},  {13, SIGPIPE},
        {14, SIGALRM},   {15, SIGTERM}, {16, SIGURG},   {17, SIGSTOP}, {18, SIGTSTP}, {19, SIGCONT},
        {20, SIGCHLD},   {21, SIGTTIN}, {22, SIGTTOU},  {23, SIGIO},   {24, SIGXCPU}, {25, SIGXFSZ},
        {26, SIGVTALRM}, {27, SIGPROF}, {28, SIGWINCH}, {30, SIGUSR1}, {31, SIGUSR2}, {32, SIGPWR},
    }};
    // A number outside the table is passed on unchanged. GDB's 10 becomes SIGBUS, which is 7 on
    // x86 Linux.
    const auto* found = std::ranges::find(numbers, gdb, &std::pair<int, int>::first);
    return found == numbers.end() ? gdb : found->second;
}

// The value of attribute `name` in one XML element's text, quoted either way.
std::optional<std::string_view> attribute(std::string_view element, std::string_view name) {
    for (std::size_t at = element.find(name); at != std::string_view::npos;
         at = element.find(name, at + 1)) {
        // The name must follow white space and be followed directly by =, so a search for name
        // passes over the tail of a longer word such as regname.
        bool starts_word = at > 0 && (element[at - 1] == ' ' || element[at - 1] == '\t' ||
                                      element[at - 1] == '\n' || element[at - 1] == '\r');
        std::size_t equals = at + name.size();
        if (!starts_word || equals + 1 >= element.size() || element[equals] != '=') {
            continue;
        }
        char quote = element[equals + 1];
        if (quote != '"' && quote != '\'') {
            continue;
        }
        std::size_t end = element.find(quote, equals + 2);
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        return element.substr(equals + 2, end - equals - 2);
    }
    return std::nullopt;
}

// The whole text must be a decimal number that fits: 32 passes, while an empty text, 32x, -1 and
// 0x20 give none.
std::optional<unsigned> number_of(std::string_view text) {
    unsigned value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// User and system time of the process in clock ticks, or 0 if its stat file cannot be read.
// wait_for_stop then sees no time used, or a negative amount, and is left with its wall limit.
std::uint64_t cpu_ticks_now(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(file, line);
    // The name stands in parentheses and may itself hold spaces and parentheses, so the fields are
    // counted from the last closing one.
    std::size_t name_end = line.rfind(')');
    if (name_end == std::string::npos) {
        return 0;
    }
    std::istringstream fields(line.substr(name_end + 1));
    std::string field;
    std::uint64_t user = 0;
    std::uint64_t system = 0;
    // After the name: the state, then ten fields before utime and stime.
    for (int index = 0; index < 13 && fields >> field; ++index) {
        if (index == 11) {
            user = std::strtoull(field.c_str(), nullptr, 10);
        } else if (index == 12) {
            system = std::strtoull(field.c_str(), nullptr, 10);
        }
    }
    return user + system;
}

// Moves in steps of one tick: at 100 ticks a second, 250 ticks are 2500 ms, and less than 10 ms
// goes unseen.
std::chrono::milliseconds cpu_time_of(pid_t pid) {
    static const long ticks_per_second = sysconf(_SC_CLK_TCK);
    return std::chrono::milliseconds(cpu_ticks_now(pid) * 1000 / ticks_per_second);
}

// The sum of the bytes modulo 256: the request c sums to 0x63 and goes out as $c#63. It covers the
// raw body, so receive checks it before decoding.
std::uint8_t checksum_of(std::string_view body) {
    return std::accumulate(body.begin(), body.end(), std::uint8_t{0}, [](std::uint8_t sum, char c) {
        return static_cast<std::uint8_t>(sum + static_cast<unsigned char>(c));
    });
}

// The connection to the gdb server: packets out and in, acknowledged until no-ack mode is on.
class remote_link {
  public:
    explicit remote_link(int socket) : socket_(socket) {}
    remote_link(const remote_link&) = delete;
    remote_link& operator=(const remote_link&) = delete;
    ~remote_link() {
        close(socket_);
    }

    // After nothing_yet the bytes so far stay in the buffer, and the next receive goes on where
    // this one stopped.
    enum class received { packet, nothing_yet, failed };

    // Frames the body and, while acknowledgements are on, sends it again on a -, three times in
    // all. The body goes out as it is, so it must not hold $, # or }.
    bool send_packet(std::string_view body) {
        std::string packet = "$";
        packet += body;
        packet += '#';
        packet += hex_of(std::array{checksum_of(body)});
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!write_all(packet)) {
                return false;
            }
            if (!acks_) {
                return true;
            }
            auto ack = next_ack(steady::now() + reply_time);
            if (!ack) {
                return false;
            }
            if (*ack == '+') {
                return true;
            }
        }
        return false;
    }

    // The next packet, decoded, into `body`, waiting until `deadline` at most.
    received receive(std::string& body, steady::time_point deadline) {
        // Only packets that arrive whole but damaged count towards the three tries; passes that
        // just wait for more bytes do not.
        for (int bad = 0; bad < 3;) {
            // Whatever comes before the $ is dropped, such as a stray acknowledgement.
            std::size_t start = buffer_.find('$');
            if (start == std::string::npos) {
                buffer_.clear();
            } else {
                buffer_.erase(0, start);
            }
            std::size_t end = buffer_.find('#');
            // A packet is whole only once both checksum digits are there: in $OK#9a the # is at 3,
            // so all six characters are needed.
            if (end == std::string::npos || end + 2 >= buffer_.size()) {
                if (buffer_.size() > packet_limit) {
                    return received::failed;
                }
                auto filled = fill(deadline);
                if (filled != read_result::more) {
                    return filled == read_result::nothing_yet ? received::nothing_yet
                                                              : received::failed;
                }
                continue;
            }
            std::string_view raw = std::string_view(buffer_).substr(1, end - 1);
            int high = hex_value(buffer_[end + 1]);
            int low = hex_value(buffer_[end + 2]);
            bool sound = high >= 0 && low >= 0 && checksum_of(raw) == (high << 4 | low);
            auto decoded = sound ? decode_remote_body(raw) : std::nullopt;
            // Done before the verdict is acted on, so that a damaged packet is not read again and
            // the start of the next one is kept. raw is a view into the buffer and must not be
            // used after this.
            buffer_.erase(0, end + 3);
            if (decoded) {
                if (acks_ && !write_all("+")) {
                    return received::failed;
                }
                body = std::move(*decoded);
                return received::packet;
            }
            // Without acknowledgements there is no way to ask for the packet again, so damage ends
            // the connection.
            if (!acks_ || !write_all("-")) {
                return received::failed;
            }
            ++bad;
        }
        return received::failed;
    }

    // A request and its reply; none where the connection failed.
    std::optional<std::string> ask(std::string_view body) {
        if (!send_packet(body)) {
            return std::nullopt;
        }
        std::string reply;
        // Silence counts as failure: a late reply would otherwise be taken for the answer to the
        // next request.
        if (receive(reply, steady::now() + reply_time) != received::packet) {
            return std::nullopt;
        }
        return reply;
    }

    // To be called only after the reply to QStartNoAckMode has been received, since that reply is
    // itself still acknowledged.
    void stop_acks() {
        acks_ = false;
    }

  private:
    bool write_all(const std::string& bytes) const {
        for (std::size_t done = 0; done < bytes.size();) {
            // MSG_NOSIGNAL makes a closed connection an error here instead of a SIGPIPE that could
            // end this process. send may take fewer bytes than it was given, hence the loop.
            ssize_t written =
                ::send(socket_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                return false;
            }
            done += static_cast<std::size_t>(written);
        }
        return true;
    }

    enum class read_result { more, nothing_yet, failed };

    // What came before `deadline`, added to the buffer.
    read_result fill(steady::time_point deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady::now());
        pollfd waiting{socket_, POLLIN, 0};
        // A deadline already past becomes a wait of zero, which still picks up bytes that are
        // there; a negative timeout would make poll wait without limit.
        int ready = poll(&waiting, 1, static_cast<int>(std::max<long>(left.count(), 0)));
        if (ready == 0 || (ready < 0 && errno == EINTR)) {
            return read_result::nothing_yet;
        }
        if (ready < 0) {
            return read_result::failed;
        }
        std::array<char, 4096> bytes{};
        ssize_t count = read(socket_, bytes.data(), bytes.size());
        // No bytes from a socket that poll called ready means that the server closed it.
        if (count <= 0) {
            return read_result::failed;
        }
        buffer_.append(bytes.data(), static_cast<std::size_t>(count));
        return read_result::more;
    }

    // The acknowledgement has to be the very next byte; anything else in the buffer fails the
    // request.
    std::optional<char> next_ack(steady::time_point deadline) {
        while (true) {
            if (!buffer_.empty() && (buffer_[0] == '+' || buffer_[0] == '-')) {
                char ack = buffer_[0];
                buffer_.erase(0, 1);
                return ack;
            }
            if (!buffer_.empty() || fill(deadline) != read_result::more) {
                return std::nullopt;
            }
        }
    }

    int socket_;
    bool acks_ = true;
    // Bytes received and not yet used, shared by next_ack and receive, so that a packet arriving
    // right behind an acknowledgement is not lost.
    std::string buffer_;
};

// Turns the inferior's calls into requests on the link. It owns the emulator's process, the link
// and the read end of the program's output pipe. Once ended_ is set, by the program's end or a
// failed exchange, ask, resume and step send nothing more.
class emulated_inferior final : public inferior {
  public:
    emulated_inferior(pid_t pid, int socket, int output, bool big_endian)
        : pid_(pid), link_(socket), output_(output), big_endian_(big_endian) {}
    emulated_inferior(const emulated_inferior&) = delete;
    emulated_inferior& operator=(const emulated_inferior&) = delete;

    ~emulated_inferior() override {
        // The processes a forking program made under qemu went with it into its group.
        kill(-pid_, SIGKILL);
        // Aimed at the process itself too, in case it did not get its group. It is reaped only by
        // the wait below, so its number cannot have passed to another process.
        kill(pid_, SIGKILL);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        close(output_);
    }

    remote_link& link() {
        return link_;
    }
    std::vector<remote_register>& registers() {
        return registers_;
    }
    const std::string& output() const {
        return first_output_;
    }
    void set_packet_size(std::size_t bytes) {
        packet_bytes_ = std::clamp<std::size_t>(bytes, 64, packet_limit);
    }

    bool read_memory(std::uint64_t address, std::span<std::uint8_t> bytes) override {
        // Each byte takes two hex digits in the reply, with 16 characters left over for the frame:
        // at the default of 1024, 504 bytes are asked for at a time.
        std::size_t chunk = (packet_bytes_ - 16) / 2;
        for (std::size_t done = 0; done < bytes.size(); done += chunk) {
            std::size_t count = std::min(chunk, bytes.size() - done);
            auto reply = ask("m" + hex_number(address + done) + "," + hex_number(count));
            std::vector<std::uint8_t> got;
            // A reply with fewer bytes than asked for is a failure too, though the pieces before
            // it are already in bytes.
            if (!reply || !bytes_of_hex(*reply, got) || got.size() != count) {
                return false;
            }
            std::ranges::copy(got, bytes.begin() + static_cast<std::ptrdiff_t>(done));
        }
        return true;
    }

    bool write_memory(std::uint64_t address, std::span<const std::uint8_t> bytes) override {
        std::size_t chunk = (packet_bytes_ - 64) / 2;
        for (std::size_t done = 0; done < bytes.size(); done += chunk) {
            std::size_t count = std::min(chunk, bytes.size() - done);
            auto reply = ask("M" + hex_number(address + done) + "," + hex_number(count) + ":" +
                             hex_of(bytes.subspan(done, count)));
            // An absent reply compares unequal to OK, so a lost connection and an error reply fail
            // alike. Pieces before the failed one stay written.
            if (reply != "OK") {
                return false;
            }
        }
        return true;
    }

    bool read_register(std::string_view name, std::uint64_t& value) override {
        const remote_register* found = integer_register(name);
        if (found == nullptr) {
            return false;
        }
        std::vector<std::uint8_t> bytes;
        // The single request comes first; if it gives no usable value, the register is cut out of
        // the full set, unless the connection was lost on the way.
        if (!one_by_one_ || !read_one(*found, bytes)) {
            if (ended_ || !register_from_all(*found, bytes)) {
                return false;
            }
        }
        value = 0;
        for (std::size_t at = 0; at < bytes.size(); ++at) {
            // The place is the byte's weight, counted from the least significant: the bytes 12 34
            // are 0x1234 on a big-endian target and 0x3412 on a little-endian one.
            std::size_t place = big_endian_ ? bytes.size() - 1 - at : at;
            value |= std::uint64_t{bytes[at]} << (8 * place);
        }
        return true;
    }

    bool write_register(std::string_view name, std::uint64_t value) override {
        const remote_register* found = integer_register(name);
        if (found == nullptr) {
            return false;
        }
        std::vector<std::uint8_t> bytes(found->bytes);
        for (std::size_t at = 0; at < bytes.size(); ++at) {
            std::size_t place = big_endian_ ? bytes.size() - 1 - at : at;
            // A value wider than the register loses its upper bytes without an error.
            bytes[at] = static_cast<std::uint8_t>(value >> (8 * place));
        }
        if (one_by_one_) {
            auto reply = ask("P" + hex_number(found->number) + "=" + hex_of(bytes));
            if (reply == "OK") {
                return true;
            }
            // An empty reply says that P is not served, so later reads and writes go straight to
            // the full set. An error reply keeps single requests on, but this write is still tried
            // through the full set.
            one_by_one_ = reply && !reply->empty();
        }
        return !ended_ && register_into_all(*found, bytes);
    }

    stop resume(std::chrono::milliseconds cpu) override {
        // The next packet after c is the stop itself, so the request does not go through ask,
        // whose fixed reply time would cut a long run short.
        if (ended_ || !link_.send_packet("c")) {
            return lose();
        }
        return wait_for_stop(cpu);
    }

    stop step() override {
        if (ended_ || !link_.send_packet("s")) {
            return lose();
        }
        // A step takes no budget from its caller and gets that of the program's start.
        return wait_for_stop(start_cpu);
    }

    // The stop the program starts in, before any of its own code has run.
    stop first_stop() {
        if (!link_.send_packet("?")) {
            return lose();
        }
        return wait_for_stop(start_cpu);
    }

  private:
    std::optional<std::string> ask(std::string_view body) {
        if (ended_) {
            return std::nullopt;
        }
        auto reply = link_.ask(body);
        if (!reply) {
            // After a failed exchange, requests and replies could no longer be matched, so the
            // connection is given up.
            lose();
        }
        return reply;
    }

    // This is for good: nothing clears ended_ again.
    stop lose() {
        ended_ = true;
        return stop{};
    }

    const remote_register* integer_register(std::string_view name) const {
        auto found = std::ranges::find(registers_, name, &remote_register::name);
        // A register over eight bytes does not fit the 64-bit value. It stays in the list all the
        // same, because offset_in_all needs its size.
        if (found == registers_.end() || found->bytes == 0 || found->bytes > 8) {
            return nullptr;
        }
        return &*found;
    }

    // One register by p; an empty reply says p and P are not served, which is not asked again.
    bool read_one(const remote_register& wanted, std::vector<std::uint8_t>& bytes) {
        auto reply = ask("p" + hex_number(wanted.number));
        one_by_one_ = reply && !reply->empty();
        return reply && bytes_of_hex(*reply, bytes) && bytes.size() == wanted.bytes;
    }

    // Where the register's bytes begin in the g packet's reply, which holds every register from
    // number 0 on in turn; none where the numbers before it are not all described.
    std::optional<std::size_t> offset_in_all(const remote_register& wanted) const {
        // With four-byte registers numbered from 0, register 37 begins at byte 148.
        std::size_t offset = 0;
        for (unsigned number = 0; number < wanted.number; ++number) {
            auto found = std::ranges::find(registers_, number, &remote_register::number);
            if (found == registers_.end()) {
                return std::nullopt;
            }
            offset += found->bytes;
        }
        return offset;
    }

    bool register_from_all(const remote_register& wanted, std::vector<std::uint8_t>& bytes) {
        auto offset = offset_in_all(wanted);
        auto reply = offset ? ask("g") : std::nullopt;
        std::vector<std::uint8_t> all;
        // The set that came may be shorter than the description promised, so the register's end is
        // checked against it.
        if (!reply || !bytes_of_hex(*reply, all) || *offset + wanted.bytes > all.size()) {
            return false;
        }
        auto from = all.begin() + static_cast<std::ptrdiff_t>(*offset);
        bytes.assign(from, from + wanted.bytes);
        return true;
    }

    bool register_into_all(const remote_register& wanted, std::span<const std::uint8_t> bytes) {
        auto offset = offset_in_all(wanted);
        // G sets all the registers at once, so their present values are read first and only the
        // wanted bytes are changed among them.
        auto reply = offset ? ask("g") : std::nullopt;
        std::vector<std::uint8_t> all;
        if (!reply || !bytes_of_hex(*reply, all) || *offset + wanted.bytes > all.size()) {
            return false;
        }
        std::ranges::copy(bytes, all.begin() + static_cast<std::ptrdiff_t>(*offset));
        return ask("G" + hex_of(all)) == "OK";
    }

    // What the program wrote: the start kept for its first line, the rest let through to nowhere
    // so that a program writing much is never blocked on a full pipe; a pipe's worth at a time,
    // so that one writing without end cannot keep the wait here.
    void drain_output() {
        std::array<char, 4096> bytes{};
        ssize_t count = 0;
        // The pipe's read end does not block, so a read with nothing waiting returns -1 and ends
        // the loop. Sixteen reads of 4096 bytes make 65536, what a Linux pipe holds by default.
        for (int turn = 0; turn < 16 && (count = read(output_, bytes.data(), bytes.size())) > 0;
             ++turn) {
            // Once 4096 bytes are kept, room is 0 and the rest is read only to be dropped.
            std::size_t room = first_line_limit - first_output_.size();
            first_output_.append(bytes.data(), std::min(room, static_cast<std::size_t>(count)));
        }
    }

    stop wait_for_stop(std::chrono::milliseconds cpu) {
        // The time used is counted from here, so each resume has its whole budget, whatever
        // earlier ones took.
        auto cpu_before = cpu_time_of(pid_);
        auto wall_limit = steady::now() + cpu + wall_margin;
        while (true) {
            std::string reply;
            // The short wait lets the loop empty the output pipe and look at both limits about
            // every 20 ms while the program runs.
            auto got = link_.receive(reply, steady::now() + 20ms);
            // After receive, not before it: what the program wrote before it stopped is then in
            // the pipe already, and start_emulated takes the first line from what is kept here.
            drain_output();
            if (got == remote_link::received::failed) {
                return lose();
            }
            // Output sent through the debugger comes before the stop itself, and is let by.
            const bool program_output = reply.starts_with('O') && reply != "OK";
            if (got == remote_link::received::packet && !program_output) {
                return stop_of(reply);
            }
            // Reached after a packet of program output as well, so a program that writes without
            // end still runs into its limits.
            if (cpu_time_of(pid_) - cpu_before > cpu || steady::now() > wall_limit) {
                return interrupt();
            }
        }
    }

    // Stopped where it is by a SIGINT, which qemu passes to the debugger before the program. The
    // interrupt byte is not sent: qemu-user reads it only once the program has stopped, and then
    // answers it with a second stop reply that would be taken for the next request's. The stop is
    // kept as it is if the program happened to stop on its own.
    stop interrupt() {
        if (kill(pid_, SIGINT) != 0) {
            return lose();
        }
        std::string reply;
        if (link_.receive(reply, steady::now() + reply_time) != remote_link::received::packet) {
            return lose();
        }
        stop stopped = stop_of(reply);
        // A SIGINT stop at this point is reported as the time limit and not as a signal of the
        // program's own. Its pc is kept and tells where the program was.
        if (stopped.kind == stop::kind::signal && stopped.signal == SIGINT) {
            stopped.kind = stop::kind::ran_too_long;
            stopped.signal = 0;
        }
        return stopped;
    }

    stop stop_of(std::string_view reply) {
        stop stopped;
        // Two hex digits follow the letter: T05 gives 5 whatever comes behind it, and W00 gives 0.
        // A reply under three characters or with a bad digit gives a negative number.
        int number = reply.size() >= 3 ? hex_value(reply[1]) << 4 | hex_value(reply[2]) : -1;
        if (number < 0) {
            return lose();
        }
        switch (reply[0]) {
        case 'T':
        case 'S': {
            stopped.kind = stop::kind::signal;
            stopped.signal = linux_signal(number);
            std::uint64_t pc = 0;
            // Each emulated target's description names its program counter so.
            if (!read_register("pc", pc)) {
                return lose();
            }
            stopped.pc = pc;
            return stopped;
        }
        case 'W':
            stopped.kind = stop::kind::exited;
            stopped.status = number;
            // No later request could be answered. The emulator's process is still reaped by the
            // destructor.
            ended_ = true;
            return stopped;
        case 'X':
            stopped.kind = stop::kind::exited;
            stopped.status = linux_signal(number);
            ended_ = true;
            return stopped;
        default:
            return lose();
        }
    }

    pid_t pid_;
    remote_link link_;
    int output_;
    bool big_endian_;
    bool ended_ = false;
    // Whether p and P are still tried; after an empty reply to either, g and G serve instead.
    bool one_by_one_ = true;
    std::size_t packet_bytes_ = 1024;
    // Filled by start_emulated before the first stop is asked for, since stop_of looks up pc here.
    std::vector<remote_register> registers_;
    std::string first_output_;
};

// What the program's ELF header says of it: its word size, byte order and machine.
struct elf_kind {
    unsigned word_bytes = 0;
    bool big_endian = false;
    unsigned machine = 0;
};

std::optional<elf_kind> elf_kind_of(const std::string& program) {
    std::ifstream file(program, std::ios::binary);
    std::array<unsigned char, 20> head{};
    // Twenty bytes reach to the end of the machine field, at 18 and 19 for both word sizes. The
    // magic is split into two literals because the E would otherwise be read as one more digit of
    // the hex escape.
    if (!file.read(reinterpret_cast<char*>(head.data()), head.size()) ||
        std::memcmp(head.data(),
                    "\x7f"
                    "ELF",
                    4) != 0 ||
        (head[4] != 1 && head[4] != 2) || (head[5] != 1 && head[5] != 2)) {
        return std::nullopt;
    }
    elf_kind kind{head[4] == 1 ? 4u : 8u, head[5] == 2, 0};
    // The bytes 00 08 in a big-endian file and 08 00 in a little-endian one both give 8, which is
    // elf_mips.
    kind.machine =
        kind.big_endian ? unsigned(head[18] << 8 | head[19]) : unsigned(head[19] << 8 | head[18]);
    return kind;
}

constexpr unsigned elf_mips = 8;

// qemu gives no target description for MIPS: the registers in the order GDB's MIPS port numbers
// them, by their o32 names.
std::vector<remote_register> mips_registers(unsigned word_bytes) {
    // A name's position is its register number, so the order must stay: pc is 37.
    static constexpr std::array<std::string_view, 38> names{
        "zero", "at", "v0", "v1", "a0", "a1", "a2", "a3", "t0", "t1",  "t2",    "t3", "t4",
        "t5",   "t6", "t7", "s0", "s1", "s2", "s3", "s4", "s5", "s6",  "s7",    "t8", "t9",
        "k0",   "k1", "gp", "sp", "fp", "ra", "sr", "lo", "hi", "bad", "cause", "pc"};
    std::vector<remote_register> registers;
    for (unsigned number = 0; number < names.size(); ++number) {
        registers.push_back({std::string(names[number]), number, word_bytes});
    }
    return registers;
}

// The whole target description, target.xml and the files it includes, read in pieces.
std::optional<std::string> read_description(remote_link& link, std::string_view annex) {
    std::string text;
    while (text.size() < description_limit) {
        // The offset is the length of the text so far, counted after decoding; 800 is hex for the
        // 2048 bytes asked for.
        auto reply = link.ask("qXfer:features:read:" + std::string(annex) + ":" +
                              hex_number(text.size()) + ",800");
        if (!reply || reply->empty() || (reply->front() != 'm' && reply->front() != 'l')) {
            return std::nullopt;
        }
        // The first character only says whether more follows, m, or this was the last piece, l.
        text.append(*reply, 1);
        if (reply->front() == 'l') {
            return text;
        }
        // An m without data would have the same offset asked for again without end.
        if (reply->size() == 1) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Reads target.xml and the files it leads to into one list. next runs on from file to file,
// because a register without a number of its own takes the one after the register before it.
bool read_registers(remote_link& link, std::vector<remote_register>& registers) {
    std::vector<std::string> pending{"target.xml"};
    unsigned next = 0;
    for (std::size_t files = 0; !pending.empty(); ++files) {
        // Files that include each other would never run out; the limit of 64 ends that as a
        // failure.
        auto text = files < 64 ? read_description(link, pending.front()) : std::nullopt;
        if (!text) {
            return false;
        }
        pending.erase(pending.begin());
        std::vector<std::string> includes;
        read_feature(*text, next, registers, includes);
        // Put in front of the files still waiting, so that what a file includes is numbered before
        // the files that were to come after it.
        pending.insert(pending.begin(), includes.begin(), includes.end());
    }
    return !registers.empty();
}

// Splits at white space only: quotes have no meaning, so no argument can hold a space.
std::vector<std::string> words_of(const std::string& command) {
    std::vector<std::string> words;
    std::istringstream stream(command);
    for (std::string word; stream >> word;) {
        words.push_back(word);
    }
    return words;
}

// A private folder for the server's socket, which only this user can reach.
struct socket_folder {
    std::string path;
    socket_folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "judge-gdb-XXXXXX");
        // mkdtemp fills in the X's in place and gives access to the owner alone. On failure path
        // stays empty and errno tells why, which start_emulated reports.
        if (mkdtemp(pattern.data()) != nullptr) {
            path = pattern;
        }
    }
    socket_folder(const socket_folder&) = delete;
    socket_folder& operator=(const socket_folder&) = delete;
    // Removes the socket's name as well; a connection already made lives on without it.
    ~socket_folder() {
        if (!path.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    }
};

pid_t start_emulator(const std::vector<std::string>& words, int output) {
    // Built before the fork, so that the child has nothing to allocate. The extra null entry ends
    // the list for execvp.
    std::vector<char*> arguments(words.size() + 1, nullptr);
    std::ranges::transform(words, arguments.begin(),
                           [](const std::string& word) { return const_cast<char*>(word.c_str()); });
    pid_t pid = fork();
    if (pid != 0) {
        if (pid > 0) {
            // Set in parent and child alike, so that the group exists whichever of them runs
            // first.
            setpgid(pid, pid);
        }
        return pid;
    }
    // Ends the emulator when its parent dies without reaching the destructor.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    setpgid(0, 0);
    int nothing = open("/dev/null", O_RDWR);
    if (nothing < 0 || dup2(nothing, 0) < 0 || dup2(output, 1) < 0 || dup2(nothing, 2) < 0) {
        _exit(127);
    }
    // Closes the originals behind the duplicates and whatever else was inherited, so that the
    // emulated program cannot use the caller's files.
    close_range(3, ~0U, 0);
    execvp(arguments[0], arguments.data());
    // start_emulated reads this status as a command that could not be run.
    _exit(127);
}

// The server's connection, once qemu has made its socket; -1 where it ended first (its status in
// `ended`) or took too long.
int connect_to(const std::string& path, pid_t pid, std::optional<int>& ended) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path and its closing zero must fit a fixed array; a longer path is refused, not cut
    // short.
    if (path.size() >= sizeof address.sun_path) {
        return -1;
    }
    std::ranges::copy(path, address.sun_path);
    auto deadline = steady::now() + reply_time;
    while (steady::now() < deadline) {
        // POSIX leaves the state of a socket open after a failed connect, so each try takes a new
        // one.
        int connection = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (connection < 0) {
            return -1;
        }
        if (connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            return connection;
        }
        close(connection);
        int status = 0;
        // This reaps the process if it has ended, so the caller must not wait for it again. A
        // death by signal 11 is given as 139, the way shells do.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return -1;
        }
        std::this_thread::sleep_for(10ms);
    }
    return -1;
}

// The number is hex: PacketSize=1000 means 4096. One that is missing, unreadable or too large
// leaves size at 0 and gives 1024.
std::size_t packet_size_of(std::string_view features) {
    std::size_t at = features.find("PacketSize=");
    std::size_t size = 0;
    if (at != std::string_view::npos) {
        at += std::string_view("PacketSize=").size();
        std::from_chars(features.data() + at, features.data() + features.size(), size, 16);
    }
    return size == 0 ? 1024 : size;
}

// How the program ended up instead of at its first stop.
std::string in_words(const stop& stopped) {
    switch (stopped.kind) {
    case stop::kind::signal:
        return "signal " + std::to_string(stopped.signal) + " (" + strsignal(stopped.signal) +
               ") at 0x" + hex_number(stopped.pc);
    case stop::kind::exited:
        return "it ended with status " + std::to_string(stopped.status);
    case stop::kind::ran_too_long:
        return "it ran too long";
    default:
        return "the connection to it failed";
    }
}

} // namespace

// Undoes the protocol's escapes and runs; none for a body that breaks their rules. A } flips bit
// 0x20 of the byte after it, so } and 0x03 stand for #. A * repeats the last decoded character as
// often as the next byte less 29 says: 0, * and a space, which is 32, make 0000.
std::optional<std::string> decode_remote_body(std::string_view body) {
    std::string decoded;
    for (std::size_t at = 0; at < body.size(); ++at) {
        char c = body[at];
        if (c == '}') {
            if (++at == body.size()) {
                return std::nullopt;
            }
            decoded += static_cast<char>(body[at] ^ 0x20);
        } else if (c == '*') {
            // A run needs a character before it and a count after it. Below 29 the count would be
            // negative; 126 adds 97 characters, the most one run can.
            if (decoded.empty() || ++at == body.size() || body[at] < 29 || body[at] > 126) {
                return std::nullopt;
            }
            decoded.append(static_cast<std::size_t>(body[at] - 29), decoded.back());
        } else if (c == '$' || c == '#') {
            return std::nullopt;
        } else {
            decoded += c;
        }
    }
    return decoded;
}

// A scan for tags, not an XML parser: it picks out the register and include elements and passes
// over the rest. A text that breaks off inside a tag keeps what was found before.
void read_feature(std::string_view xml, unsigned& next, std::vector<remote_register>& registers,
                  std::vector<std::string>& includes) {
    for (std::size_t at = xml.find('<'); at != std::string_view::npos; at = xml.find('<', at)) {
        std::size_t end = xml.find('>', at);
        if (end == std::string_view::npos) {
            return;
        }
        std::string_view element = xml.substr(at, end - at);
        at = end;
        if (element.starts_with("<xi:include") || element.starts_with("<include")) {
            if (auto file = attribute(element, "href")) {
                includes.emplace_back(*file);
            }
            continue;
        }
        if (!element.starts_with("<reg ") && !element.starts_with("<reg\t")) {
            continue;
        }
        auto name = attribute(element, "name");
        auto bits = attribute(element, "bitsize");
        auto bit_count = bits ? number_of(*bits) : std::nullopt;
        // A regnum moves the count, and later registers go on from there: after regnum 32, the
        // next one without a number is 33.
        if (auto number = attribute(element, "regnum")) {
            if (auto value = number_of(*number)) {
                next = *value;
            }
        }
        if (name && bit_count) {
            registers.push_back({std::string(*name), next, *bit_count / 8});
        }
        // An element without a usable name or size still uses up its number. offset_in_all then
        // finds the gap and gives no offset beyond it, where it would otherwise give a wrong one.
        ++next;
    }
}

// Starts the emulator with the program held at its start, connects, learns the registers and runs
// the program on to its first SIGTRAP. process is set only at the very end; each earlier return
// leaves it unset and says in why what failed.
started_inferior start_emulated(const std::string& emulator, const std::string& program) {
    started_inferior started;
    auto kind = elf_kind_of(program);
    if (!kind) {
        started.why = program + " cannot be read or is not an ELF program";
        return started;
    }
    auto words = words_of(emulator);
    if (words.empty()) {
        started.why = "no emulator named";
        return started;
    }
    // Lives until this function returns, when the socket's name is no longer needed.
    socket_folder folder;
    if (folder.path.empty()) {
        started.why = std::string("no folder for the debugger's socket: ") + std::strerror(errno);
        return started;
    }
    std::string socket_path = folder.path + "/gdb";
    words.insert(words.end(), {"-g", socket_path, program});
    std::array<int, 2> output{};
    if (pipe2(output.data(), O_CLOEXEC) != 0) {
        started.why = std::string("no pipe: ") + std::strerror(errno);
        return started;
    }
    pid_t pid = start_emulator(words, output[1]);
    close(output[1]);
    if (pid < 0) {
        close(output[0]);
        started.why = std::string("cannot start ") + words[0] + ": " + std::strerror(errno);
        return started;
    }
    // drain_output relies on this: a blocking read would hold up the wait whenever the program has
    // written nothing. The program's own end of the pipe still blocks.
    fcntl(output[0], F_SETFL, O_NONBLOCK);
    std::optional<int> ended;
    int connection = connect_to(socket_path, pid, ended);
    if (connection < 0) {
        kill(-pid, SIGKILL);
        // Where ended is set, connect_to has already reaped the process, and its number may have
        // passed to another.
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close(output[0]);
        if (ended == 127) {
            started.why = "cannot run " + words[0];
        } else if (ended) {
            started.why = words[0] + " ended with status " + std::to_string(*ended) +
                          " before its debugger could connect (a dynamically linked program "
                          "needs -L and the processor's libraries)";
        } else {
            started.why = words[0] + " gave no debugger connection";
        }
        return started;
    }
    // From here on the object owns the process, the socket and the pipe, so each early return
    // below ends the emulator through its destructor.
    auto process =
        std::make_unique<emulated_inferior>(pid, connection, output[0], kind->big_endian);
    remote_link& link = process->link();
    auto features = link.ask("qSupported");
    if (!features) {
        started.why = words[0] + "'s debugger connection failed at its start";
        return started;
    }
    process->set_packet_size(packet_size_of(*features));
    auto no_acks = link.ask("QStartNoAckMode");
    if (!no_acks) {
        started.why = words[0] + "'s debugger connection failed at its start";
        return started;
    }
    if (*no_acks == "OK") {
        link.stop_acks();
    }
    if (features->find("qXfer:features:read+") != std::string::npos) {
        if (!read_registers(link, process->registers())) {
            started.why = words[0] + " described no registers";
            return started;
        }
    } else if (kind->machine == elf_mips) {
        process->registers() = mips_registers(kind->word_bytes);
    } else {
        started.why = words[0] + " describes no registers for this processor";
        return started;
    }
    stop at_start = process->first_stop();
    if (at_start.kind != stop::kind::signal) {
        started.why = words[0] + " did not stop " + program + " at its start";
        return started;
    }
    stop first = process->resume(start_cpu);
    // Another signal, an exit or a spent budget before the SIGTRAP is a failed start.
    if (first.kind != stop::kind::signal || first.signal != SIGTRAP) {
        started.why = program + " did not reach its first SIGTRAP: " + in_words(first);
        return started;
    }
    const std::string& written = process->output();
    // Without a newline, find gives npos and all that was kept is taken as the line.
    started.first_line = written.substr(0, written.find('\n'));
    started.process = std::move(process);
    return started;
}
