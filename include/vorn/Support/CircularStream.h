// A stream that holds back all but the end of what is written to it.

#pragma once

#include "vorn/Support/raw_ostream.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vorn {

/// Keeps the last bytes written to it in a ring, and passes them on behind a banner when asked to
/// and at destruction. Without a ring it passes everything on at once.
class circular_raw_ostream final : public raw_ostream {
public:
  circular_raw_ostream(raw_ostream& Underlying, const char* BannerText, size_t RingSize);

  /// The same, owning the underlying stream.
  circular_raw_ostream(std::unique_ptr<raw_ostream> Underlying, const char* BannerText,
                       size_t RingSize);

  ~circular_raw_ostream() override { flushBufferWithBanner(); }

  bool hasRing() const { return !Ring.empty(); }

  /// Passes on the banner and the contents of the ring, and empties it.
  void flushBufferWithBanner();

private:
  void write_impl(const char* Data, size_t Size) override;
  uint64_t current_pos() const override;

  raw_ostream& Underlying;
  std::unique_ptr<raw_ostream> OwnedUnderlying;
  const char* BannerText;
  std::vector<char> Ring;
  size_t NextWrite = 0;
  bool RingFull = false; ///< The bytes from `NextWrite` on are in use, and are the oldest.
};

} // namespace vorn
