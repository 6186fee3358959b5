// The ring of the circular stream.

#include "vorn/Support/CircularStream.h"

#include <algorithm>
#include <utility>

namespace vorn {

circular_raw_ostream::circular_raw_ostream(raw_ostream& Underlying, const char* BannerText,
                                           size_t RingSize)
    : raw_ostream(/*Unbuffered=*/true),
      Underlying(Underlying),
      BannerText(BannerText),
      Ring(RingSize) {}

circular_raw_ostream::circular_raw_ostream(std::unique_ptr<raw_ostream> Underlying,
                                           const char* BannerText, size_t RingSize)
    : circular_raw_ostream(*Underlying, BannerText, RingSize) {
  OwnedUnderlying = std::move(Underlying);
}

void circular_raw_ostream::write_impl(const char* Data, size_t Size) {
  if (!hasRing()) {
    Underlying.write(Data, Size);
    return;
  }
  while (Size != 0) {
    const size_t Count = std::min(Size, Ring.size() - NextWrite);
    std::copy_n(Data, Count, Ring.data() + NextWrite);
    Data += Count;
    Size -= Count;
    NextWrite += Count;
    if (NextWrite == Ring.size()) {
      NextWrite = 0;
      RingFull = true;
    }
  }
}

void circular_raw_ostream::flushBufferWithBanner() {
  if (!hasRing())
    return;
  Underlying << BannerText;
  if (RingFull)
    Underlying.write(Ring.data() + NextWrite, Ring.size() - NextWrite);
  Underlying.write(Ring.data(), NextWrite);
  NextWrite = 0;
  RingFull = false;
}

uint64_t circular_raw_ostream::current_pos() const {
  return Underlying.tell() - Underlying.GetNumBytesInBuffer();
}

} // namespace vorn
