#pragma once

#include <atomic>
#include <cstddef>

namespace vesk
{

/** The claim counter of a pool that spreads the strips of a piece of work over threads
    (LiveStripPool): one atomic word holding the piece's number (24 bits),
    its strip count (20 bits) and its next unclaimed strip (20 bits), changed only as a
    whole, so that a thread claims a strip only of the piece that is running and only
    while one is left. Lock-free and allocation-free: the audio thread may publish and
    claim. Only one thread publishes. */
class StripTicket
{
public:
    /** Most strips a piece may have. */
    static constexpr size_t maxStrips = (1u << 20) - 1;

    /** Starts the next piece with count strips (at most maxStrips) and returns its
        number. What the claimers read of the piece must be written before. */
    unsigned long long publish (size_t count) noexcept
    {
        const auto next = (pieceOf (word.load()) + 1) & pieceMask;
        word.store ((next << 40) | ((unsigned long long) count << 20));
        return next;
    }

    /** The number of the piece published last. */
    unsigned long long piece() const noexcept { return pieceOf (word.load()); }

    /** Claims the next strip of the given piece: its index, or -1 when the piece has none
        unclaimed (or another piece runs). */
    long claim (unsigned long long piece) noexcept
    {
        auto current = word.load();
        for (;;)
        {
            if (pieceOf (current) != piece || stripOf (current) >= stripsOf (current))
                return -1;
            if (word.compare_exchange_weak (current, current + 1))
                return (long) stripOf (current);
        }
    }

private:
    static constexpr unsigned long long pieceMask = (1ull << 24) - 1, fieldMask = (1ull << 20) - 1;

    static unsigned long long pieceOf (unsigned long long t) noexcept { return t >> 40; }
    static unsigned long long stripsOf (unsigned long long t) noexcept { return (t >> 20) & fieldMask; }
    static unsigned long long stripOf (unsigned long long t) noexcept { return t & fieldMask; }

    std::atomic<unsigned long long> word { 0 };
};

} // namespace vesk
