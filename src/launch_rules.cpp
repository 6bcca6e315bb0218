#include "launch_rules.hpp"

namespace nvim_here {
namespace {

constexpr char16_t kEnd = u'\0';

char16_t ascii_lower(char16_t unit) {
  return (unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

char16_t ascii_upper_unit(char16_t unit) {
  return (unit >= u'a' && unit <= u'z') ? static_cast<char16_t>(unit - u'a' + u'A') : unit;
}

bool equal_ignoring_ascii_case(TextView a, TextView b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

Text joined(std::initializer_list<TextView> parts) {
  std::size_t size = 0;
  for (TextView part : parts) size += part.size();
  Text result;
  result.reserve(size);
  for (TextView part : parts) result.append(part);
  return result;
}

bool needs_quotes(TextView argument) {
  return argument.empty() || argument.find_first_of(u" \t\n\v\"") != TextView::npos;
}

void append_quoted(Text& line, TextView argument) {
  line.push_back(u'"');
  std::size_t backslashes = 0;
  for (char16_t unit : argument) {
    if (unit == u'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count only before a quote: 2n+1 of them give n and a quote.
    line.append(unit == u'"' ? backslashes * 2 + 1 : backslashes, u'\\');
    backslashes = 0;
    line.push_back(unit);
  }
  // The closing quote must not be escaped by the argument's own backslashes.
  line.append(backslashes * 2, u'\\');
  line.push_back(u'"');
}

}  // namespace

// --- Executable resolution ---------------------------------------------------

std::vector<Text> executable_extensions(std::optional<TextView> pathext) {
  // Unset or empty, it stands for the system's own list.
  if (!pathext || pathext->empty()) pathext = u".COM;.EXE;.BAT;.CMD";
  std::vector<Text> extensions;
  std::size_t start = 0;
  while (start <= pathext->size()) {
    std::size_t end = pathext->find(u';', start);
    if (end == TextView::npos) end = pathext->size();
    TextView piece = pathext->substr(start, end - start);
    if (!piece.empty()) {
      Text extension;
      extension.reserve(piece.size() + 1);
      if (piece.front() != u'.') extension.push_back(u'.');
      for (char16_t unit : piece) extension.push_back(ascii_lower(unit));
      extensions.push_back(std::move(extension));
    }
    start = end + 1;
  }
  return extensions;
}

TextView path_extension(TextView path) {
  std::size_t dot = path.find_last_of(u".\\/:");
  if (dot == TextView::npos || path[dot] != u'.') return {};
  return path.substr(dot);
}

bool has_listed_extension(TextView path, std::span<const Text> extensions) {
  TextView extension = path_extension(path);
  if (extension.empty()) return false;
  for (const Text& listed : extensions) {
    if (equal_ignoring_ascii_case(extension, listed)) return true;
  }
  return false;
}

Resolution resolve_executable(TextView path, std::span<const Text> extensions,
                              WhyNotAFile why_not_a_file) {
  if (has_listed_extension(path, extensions)) return {true, Text(path), {}};
  std::optional<Text> why_not = why_not_a_file(path);
  if (!why_not) return {true, Text(path), {}};
  for (const Text& extension : extensions) {
    Text candidate = joined({path, extension});
    if (!why_not_a_file(candidate)) return {true, std::move(candidate), {}};
  }
  // With no extensions to try, the only look-up made says best what failed.
  TextView reason = extensions.empty() ? TextView(*why_not) : TextView(u"file does not exist");
  return {false, {}, not_found_text(path, reason)};
}

// --- Environment -------------------------------------------------------------

std::vector<TextView> split_environment_block(TextView block) {
  std::vector<TextView> entries;
  std::size_t start = 0;
  while (start < block.size()) {
    std::size_t end = block.find(kEnd, start);
    if (end == TextView::npos) end = block.size();
    if (end == start) break;  // the empty string that ends the block
    entries.push_back(block.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

std::optional<TextView> environment_name(TextView entry) {
  // Per-drive directories ("=C:=C:\\work") keep their leading '='.
  std::size_t from = (!entry.empty() && entry.front() == u'=') ? 1 : 0;
  std::size_t equals = entry.find(u'=', from);
  if (equals == TextView::npos)
    return from == 1 ? std::optional<TextView>(TextView()) : std::nullopt;
  return entry.substr(0, equals);
}

namespace {

// Which entries are the last of their name: an open-addressing table keyed
// by folded name. The names are gathered into one buffer and folded in one
// call, and hashed in one sequential pass; the table is then filled in entry
// order, each slot's line fetched ahead of its turn. Slots are small and
// hold part of the hash, so that a probe seldom looks at a name. The work
// stays linear, and close to it in time even for environments far larger
// than the cache.
class LastOfEachName {
 public:
  LastOfEachName(std::span<const TextView> entries, FoldName fold_name, TextView also_named)
      : names_(entries.size() + 1) {
    Text names;
    for (std::size_t i = 0; i <= entries.size(); ++i) {
      std::optional<TextView> name =
          i < entries.size() ? environment_name(entries[i]) : std::optional(also_named);
      if (!name) continue;
      names_[i] = Name{0, static_cast<std::uint32_t>(names.size()),
                       static_cast<std::uint32_t>(name->size()), true, true};
      names.append(*name);
      names.push_back(kEnd);  // so that the fold sees each name apart
    }
    keys_ = fold_name(names);
    for (Name& name : names_) {
      if (name.named) name.hash = hash_of(key_of(name));
    }

    std::size_t capacity = 16;
    while (capacity < names_.size() * 2) capacity *= 2;
    slots_.assign(capacity, Slot{0, kEmpty});
    constexpr std::size_t kAhead = 16;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (i + kAhead < entries.size()) {
        __builtin_prefetch(&slots_[names_[i + kAhead].hash & mask()]);
      }
      if (!names_[i].named) continue;
      Slot& slot = slots_[slot_for(names_[i])];
      if (slot.entry != kEmpty) names_[slot.entry].kept = false;
      slot = Slot{tag_of(names_[i].hash), static_cast<std::uint32_t>(i)};
    }
  }

  // Whether entry `index` stays: it is the last of its name, or it has no
  // name to repeat.
  bool keeps(std::size_t index) const { return names_[index].kept; }
  // Whether some entry bears the name given as `also_named`.
  bool has_also_named() const { return slots_[slot_for(names_.back())].entry != kEmpty; }

 private:
  static constexpr std::uint32_t kEmpty = 0xffffffff;
  // Small, for the table's sake: an environment has far fewer than 2^32
  // units.
  struct Name {
    std::uint64_t hash = 0;
    std::uint32_t key_start = 0;  // in keys_
    std::uint32_t key_length = 0;
    bool named = false;
    bool kept = true;
  };
  struct Slot {
    std::uint32_t tag;  // the hash's upper half, to pass over other names cheaply
    std::uint32_t entry;
  };

  // FNV-1a over the units: short, and it spreads names well enough for a
  // table at most half full.
  static std::uint64_t hash_of(TextView key) {
    std::uint64_t hash = 0xcbf29ce484222325;
    for (char16_t unit : key) hash = (hash ^ unit) * 0x100000001b3;
    return hash;
  }
  static std::uint32_t tag_of(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 32); }
  std::size_t mask() const { return slots_.size() - 1; }
  TextView key_of(const Name& name) const {
    return TextView(keys_).substr(name.key_start, name.key_length);
  }

  // The slot that holds the name's key, or the empty one where it belongs.
  std::size_t slot_for(const Name& name) const {
    const TextView key = key_of(name);
    const std::uint32_t tag = tag_of(name.hash);
    for (std::size_t at = name.hash & mask();; at = (at + 1) & mask()) {
      const Slot& slot = slots_[at];
      if (slot.entry == kEmpty || (slot.tag == tag && key_of(names_[slot.entry]) == key)) {
        return at;
      }
    }
  }

  std::vector<Name> names_;  // one for each entry, and last one for `also_named`
  Text keys_;                // every name, folded, each ended by a NUL
  std::vector<Slot> slots_;
};

}  // namespace

Text child_environment_block(std::span<const TextView> entries, FoldName fold_name,
                             TextView windows_directory) {
  const LastOfEachName last(entries, fold_name, u"SYSTEMROOT");
  const bool has_systemroot = last.has_also_named();

  std::size_t size = 1;
  for (TextView entry : entries) size += entry.size() + 1;
  Text block;
  block.reserve(size + (has_systemroot ? 0 : windows_directory.size() + 12));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].empty()) continue;
    if (!last.keeps(i)) continue;
    block.append(entries[i]);
    block.push_back(kEnd);
  }
  if (!has_systemroot) {
    // System components in the child (sockets among them) need to know
    // where Windows lives.
    block.append(u"SYSTEMROOT=");
    block.append(windows_directory);
    block.push_back(kEnd);
  }
  block.push_back(kEnd);
  return block;
}

Text ascii_upper(TextView text) {
  Text result(text);
  for (char16_t& unit : result) unit = ascii_upper_unit(unit);
  return result;
}

// --- Command line ------------------------------------------------------------

Text command_line(std::span<const Text> arguments) {
  Text line;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) line.push_back(u' ');
    if (needs_quotes(arguments[i])) {
      append_quoted(line, arguments[i]);
    } else {
      line.append(arguments[i]);
    }
  }
  return line;
}

// --- Failure texts -----------------------------------------------------------

Text exit_status_text(std::uint32_t exit_code) {
  return joined(
      {u"exit status ", exit_code <= 0xffff ? decimal(exit_code) : hexadecimal(exit_code)});
}

Text quoted_path(TextView path) {
  Text quoted(u"\"");
  for (char16_t unit : path) {
    if (unit == u'\\' || unit == u'"') quoted.push_back(u'\\');
    quoted.push_back(unit);
  }
  quoted.push_back(u'"');
  return quoted;
}

Text not_found_text(TextView path, TextView reason) {
  return joined({u"exec: ", quoted_path(path), u": ", reason});
}

Text start_failed_text(TextView application, TextView system_text) {
  return joined({u"fork/exec ", application, u": ", system_text});
}

Text operation_failed_text(TextView operation, TextView system_text) {
  return joined({operation, u": ", system_text});
}

Text trim_line_ends(TextView message) {
  std::size_t end = message.find_last_not_of(u"\r\n");
  return Text(message.substr(0, end == TextView::npos ? 0 : end + 1));
}

Text unknown_error_text(std::uint32_t code) {
  return joined({u"winapi error #", decimal(code)});
}

// --- The report --------------------------------------------------------------

TextView file_base_name(TextView path) {
  std::size_t separator = path.find_last_of(u"\\/");
  return separator == TextView::npos ? path : path.substr(separator + 1);
}

Text report_heading(TextView error_text, TextView function, TextView source_file,
                    std::uint32_t line) {
  return joined({u"panic: ", error_text, u"\n\nraised in ", function, u"\n\tat ",
                 file_base_name(source_file), u":", decimal(line), u"\ncall stack:\n"});
}

Text stack_frame_line(TextView module, std::uintptr_t offset) {
  return joined({u"\t", module, u"+", hexadecimal(offset), u"\n"});
}

// --- Small text helpers ------------------------------------------------------

Text decimal(std::uint64_t value) {
  char16_t digits[20];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  Text result;
  while (count > 0) result.push_back(digits[--count]);
  return result;
}

Text hexadecimal(std::uint64_t value) {
  char16_t digits[16];
  std::size_t count = 0;
  do {
    digits[count++] = u"0123456789abcdef"[value % 16];
    value /= 16;
  } while (value != 0);
  Text result(u"0x");
  while (count > 0) result.push_back(digits[--count]);
  return result;
}

Text from_ascii(std::string_view text) {
  Text result;
  result.reserve(text.size());
  for (char byte : text) {
    auto unit = static_cast<unsigned char>(byte);
    result.push_back(unit < 0x80 ? unit : u'\uFFFD');
  }
  return result;
}

}  // namespace nvim_here
