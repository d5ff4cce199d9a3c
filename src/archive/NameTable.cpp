#include "archive/NameTable.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace tesserine::archive {
namespace {

std::uint32_t HashOf(std::string_view key) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : key) {
        h = (h ^ c) * 0x100000001b3ull;
    }
    h ^= h >> 29;
    h *= 0xbf58476d1ce4e5b9ull;
    h ^= h >> 32;
    const auto folded = static_cast<std::uint32_t>(h);
    return folded == 0 ? 1 : folded;
}

constexpr std::size_t kHeader = 3; // flags and length in front of each name

} // namespace

NameTable::NameTable(std::size_t expected) {
    slots_.resize(std::bit_ceil(std::max<std::size_t>(16, expected * 2)));
    // Pages never written cost no memory; growing would copy every name.
    bytes_.reserve(expected * 32);
}

std::string_view NameTable::KeyAt(Name start) const {
    const auto low = static_cast<unsigned char>(bytes_[start + 1]);
    const auto high = static_cast<unsigned char>(bytes_[start + 2]);
    return std::string_view(bytes_).substr(start + kHeader, std::size_t(low | high << 8));
}

std::size_t NameTable::Find(std::string_view key, std::uint32_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.hash == 0 || (slot.hash == hash && KeyAt(slot.start) == key)) {
            return i;
        }
    }
}

void NameTable::Grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.hash != 0) {
            std::size_t i = slot.hash & mask;
            while (slots_[i].hash != 0) {
                i = (i + 1) & mask;
            }
            slots_[i] = slot;
        }
    }
}

NameTable::Name NameTable::Add(std::string_view key) {
    if (key.size() > 0xFFFF || bytes_.size() + kHeader + key.size() > 0xFFFFFFFFu) {
        throw std::length_error("name too long for the plan");
    }
    if ((used_ + 1) * 2 > slots_.size()) {
        Grow();
    }
    const std::uint32_t hash = HashOf(key);
    Slot& slot = slots_[Find(key, hash)];
    if (slot.hash == 0) {
        slot.hash = hash;
        slot.start = static_cast<Name>(bytes_.size());
        bytes_ += '\0';
        bytes_ += static_cast<char>(key.size() & 0xFF);
        bytes_ += static_cast<char>(key.size() >> 8);
        bytes_ += key;
        ++used_;
    }
    return slot.start;
}

std::uint8_t NameTable::Flags(std::string_view key) const {
    const Slot& slot = slots_[Find(key, HashOf(key))];
    return slot.hash == 0 ? 0 : FlagsOf(slot.start);
}

std::uint32_t NameTable::Next(Name name) const {
    const auto found = next_.find(name);
    return found == next_.end() ? 0 : found->second;
}

} // namespace tesserine::archive
