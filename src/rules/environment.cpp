#include "rules/environment.hpp"

#include <cstdint>

namespace nvim_here {
namespace {

constexpr char16_t kEnd = u'\0';

// An entry's name, as a key: where its folded name lies among all of them.
struct NameKey {
  std::uint32_t entry;
  std::uint32_t start;
  std::uint32_t length;
};

}  // namespace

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

Text child_environment_block(std::span<const TextView> entries, FoldName fold_name,
                             TextView windows_directory) {
  // Every name and SYSTEMROOT, folded in one call: each ended by a NUL, so
  // that the fold sees them apart.
  constexpr TextView kSystemRoot = u"SYSTEMROOT";
  std::vector<NameKey> named;
  Text names;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::optional<TextView> name = environment_name(entries[i]);
    if (!name) continue;
    named.push_back({static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(names.size()),
                     static_cast<std::uint32_t>(name->size())});
    names.append(*name);
    names.push_back(kEnd);
  }
  const std::size_t systemroot_start = names.size();
  names.append(kSystemRoot);
  names.push_back(kEnd);
  const Text keys = fold_name(names);
  auto key = [&keys](const NameKey& name) {
    return TextView(keys).substr(name.start, name.length);
  };
  const TextView systemroot_key = TextView(keys).substr(systemroot_start, kSystemRoot.size());

  // From the last entry back, an entry stays when no later one bore its
  // name: the first of each name met is the one kept. The names met so far
  // are a set, hashed by key.
  std::size_t capacity = 16;
  while (capacity < 2 * named.size()) capacity *= 2;
  constexpr std::uint32_t kFree = 0xffffffff;
  std::vector<std::uint32_t> met(capacity, kFree);  // indices into `named`
  std::vector<char> kept(entries.size(), 1);
  bool has_systemroot = false;
  for (std::size_t i = named.size(); i-- > 0;) {
    const TextView name = key(named[i]);
    std::uint64_t hash = 0xcbf29ce484222325;  // FNV-1a
    for (char16_t unit : name) hash = (hash ^ unit) * 0x100000001b3;
    std::size_t slot = hash & (capacity - 1);
    while (met[slot] != kFree && key(named[met[slot]]) != name) slot = (slot + 1) & (capacity - 1);
    if (met[slot] != kFree) {
      kept[named[i].entry] = 0;
      continue;
    }
    met[slot] = static_cast<std::uint32_t>(i);
    if (name == systemroot_key) has_systemroot = true;
  }

  std::size_t size = 1;
  for (TextView entry : entries) size += entry.size() + 1;
  Text block;
  block.reserve(size +
                (has_systemroot ? 0 : kSystemRoot.size() + 1 + windows_directory.size() + 1));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].empty() || !kept[i]) continue;
    block.append(entries[i]);
    block.push_back(kEnd);
  }
  if (!has_systemroot) {
    // System components in the child (sockets among them) need to know
    // where Windows lives.
    block.append(kSystemRoot);
    block.push_back(u'=');
    block.append(windows_directory);
    block.push_back(kEnd);
  }
  block.push_back(kEnd);
  return block;
}

}  // namespace nvim_here
