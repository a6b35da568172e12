#pragma once
// A bit vector over byte storage: bit n lives in byte n / 8 at bit n % 8,
// least significant first.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Kelo {

class bitvec {
public:
    bitvec() = default;
    explicit bitvec(std::size_t bits) : m_bytes((bits + 7) / 8), m_bits(bits) {}

    std::size_t size() const { return m_bits; }
    void resize(std::size_t bits) {
        m_bytes.resize((bits + 7) / 8);
        m_bits = bits;
        if (bits % 8) m_bytes.back() &= static_cast<std::uint8_t>((1u << (bits % 8)) - 1);
    }

    bool test(std::size_t n) const { return n < m_bits && (m_bytes[n / 8] >> (n % 8) & 1); }
    // Out-of-range positions are refused rather than written.
    bool set(std::size_t n, bool value = true) {
        if (n >= m_bits) return false;
        const auto mask = static_cast<std::uint8_t>(1u << (n % 8));
        if (value) m_bytes[n / 8] |= mask; else m_bytes[n / 8] &= static_cast<std::uint8_t>(~mask);
        return true;
    }
    bool reset(std::size_t n) { return set(n, false); }
    void clear_all() { std::fill(m_bytes.begin(), m_bytes.end(), std::uint8_t(0)); }

    const std::uint8_t* data() const { return m_bytes.data(); }
    std::uint8_t* data() { return m_bytes.data(); }

private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_bits = 0;
};

}  // namespace Kelo
