// Writes an LV2 atom sequence as a host hands it to a plugin's atom port:
// the sequence header, then each event's frame, atom header and body, each
// padded to 8 bytes. Events are appended in time order.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <stdexcept>
#include <vector>

#include <lv2/atom/atom.h>

namespace testsupport {

class AtomSequence {
public:
    // capacity in bytes; the sequence's type URID.
    AtomSequence(std::size_t capacity, std::uint32_t sequenceType)
        : words_((capacity + 7) / 8, 0), type_(sequenceType) {
        clear();
    }

    void clear() {
        used_ = sizeof(LV2_Atom_Sequence);
        finish();
    }

    void add(std::uint32_t frame, std::uint32_t type, const void* body, std::size_t size) {
        const std::size_t next = used_ + (sizeof(LV2_Atom_Event) + size + 7) / 8 * 8;
        if (next > words_.size() * 8) throw std::length_error("too many events for one run");
        LV2_Atom_Event header{};
        header.time.frames = frame;
        header.body.size = static_cast<std::uint32_t>(size);
        header.body.type = type;
        std::memcpy(bytes() + used_, &header, sizeof header);
        std::memcpy(bytes() + used_ + sizeof header, body, size);
        used_ = next;
        finish();
    }

    // A time:Position object with Double properties, each key and value.
    void addPosition(std::uint32_t frame, std::uint32_t objectType, std::uint32_t positionType,
                     std::uint32_t doubleType, std::initializer_list<std::pair<std::uint32_t, double>> properties) {
        std::vector<std::uint8_t> body(8, 0);
        std::memcpy(body.data() + 4, &positionType, 4);  // id 0, then otype
        for (const auto& [key, value] : properties) {
            LV2_Atom_Property_Body p{};
            p.key = key;
            p.value.size = sizeof(double);
            p.value.type = doubleType;
            const std::size_t at = body.size();
            body.resize(at + sizeof p + sizeof(double));
            std::memcpy(body.data() + at, &p, sizeof p);
            std::memcpy(body.data() + at + sizeof p, &value, sizeof value);
        }
        add(frame, objectType, body.data(), body.size());
    }

    void* data() { return words_.data(); }

private:
    std::uint8_t* bytes() { return reinterpret_cast<std::uint8_t*>(words_.data()); }
    void finish() {
        LV2_Atom_Sequence s{};
        s.atom.size = static_cast<std::uint32_t>(used_ - sizeof(LV2_Atom));
        s.atom.type = type_;
        std::memcpy(bytes(), &s, sizeof s);
    }

    std::vector<std::uint64_t> words_;
    std::uint32_t type_;
    std::size_t used_ = 0;
};

}  // namespace testsupport
