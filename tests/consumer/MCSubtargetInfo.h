// One processor with one choice of features.

#pragma once

#include "Basics.h"
#include "MCSchedule.h"

#include <bitset>
#include <initializer_list>
#include <ranges>

namespace vorn {

struct Triple {};

struct FeatureBitset : std::bitset<128> {
  FeatureBitset() = default;
  // Takes bit positions: {3, 5} sets bits 3 and 5. A position of 128 or more makes `set` throw.
  FeatureBitset(std::initializer_list<unsigned> Features) {
    for (const unsigned Feature : Features)
      set(Feature);
  }
};

/// A feature or a processor, by name.
struct SubtargetFeatureKV {
  const char* Key;
  const char* Desc;
  // For a feature, the bits that stand for it; for a processor, the features that it starts with.
  // `Implies` is followed for features only.
  FeatureBitset Value;
  FeatureBitset Implies;
};

/// The `MCSchedModel` of a processor.
struct SubtargetInfoKV {
  const char* Key;
  // Untyped, but `InitMCProcessorInfo` casts it back, so it must point to an `MCSchedModel`.
  const void* Value;
};

class MCSubtargetInfo {
public:
  /// For tests that need no tables.
  explicit MCSubtargetInfo(FeatureBitset Bits = {}) : Bits(Bits) {}

  MCSubtargetInfo(const Triple&, StringRef CPU, StringRef FS, ArrayRef<SubtargetFeatureKV> Features,
                  ArrayRef<SubtargetFeatureKV> Processors, const SubtargetInfoKV* Models,
                  const MCWriteProcResEntry* WriteProcRes, const MCWriteLatencyEntry* Latencies,
                  const MCReadAdvanceEntry* ReadAdvances, const InstrStage* Stages,
                  const unsigned* OperandCycles, const unsigned* ForwardingPaths)
      : Features(Features),
        Processors(Processors),
        Models(Models),
        WriteProcRes(WriteProcRes),
        Latencies(Latencies),
        ReadAdvances(ReadAdvances),
        Itineraries{Stages, OperandCycles, ForwardingPaths, nullptr} {
    // Needs the tables above to be in place, and throws if a name is unknown.
    InitMCProcessorInfo(CPU, FS);
  }

  /// `FS` adds features to those of the processor, as in "+a,+b".
  void InitMCProcessorInfo(StringRef CPU, StringRef FS) {
    const SubtargetFeatureKV& Processor = lookUp(Processors, CPU);
    // The models are found by row number, not by `Key`, so they must stand in the order of the
    // processors: the third processor takes `Models[2]`. This relies on `lookUp` returning a
    // reference into the table instead of a copy.
    Model = static_cast<const MCSchedModel*>(Models[&Processor - Processors.data()].Value);
    Itineraries.Itineraries = Model->Itineraries;
    // Drops the features of an earlier call. An unknown processor throws before anything changes,
    // an unknown feature only after the switch.
    Bits = {};
    enable(Processor.Value);
    // Skips the sign before each name, so "+a,+b" looks up "a" and "b". An empty `FS` has no parts
    // and adds nothing.
    for (const auto Flag : std::views::split(FS, ','))
      enable(lookUp(Features, StringRef(Flag.begin() + 1, Flag.end())).Value);
  }

  const FeatureBitset& getFeatureBits() const { return Bits; }
  // Must not be called after the constructor without tables, which leaves `Model` null.
  const MCSchedModel& getSchedModel() const { return *Model; }
  const InstrItineraryData& getItineraries() const { return Itineraries; }

  // `Class` holds only indices, so it has to belong to the same set of tables as this object.
  ArrayRef<MCWriteProcResEntry> getResources(const MCSchedClassDesc& Class) const {
    return {WriteProcRes + Class.WriteProcResIdx, Class.NumWriteProcResEntries};
  }
  ArrayRef<MCWriteLatencyEntry> getLatencies(const MCSchedClassDesc& Class) const {
    return {Latencies + Class.WriteLatencyIdx, Class.NumWriteLatencyEntries};
  }
  ArrayRef<MCReadAdvanceEntry> getReadAdvances(const MCSchedClassDesc& Class) const {
    return {ReadAdvances + Class.ReadAdvanceIdx, Class.NumReadAdvanceEntries};
  }

private:
  /// Bisects, so it also proves that the table is sorted.
  static const SubtargetFeatureKV& lookUp(ArrayRef<SubtargetFeatureKV> Table, StringRef Key) {
    const auto Row = std::ranges::lower_bound(
        Table, Key, {}, [](const SubtargetFeatureKV& Row) { return StringRef(Row.Key); });
    // The bisection stops at the first key that is not less, which may be another one: among "a"
    // and "c", the key "b" leads to "c". Hence the comparison.
    return Row != Table.end() && Row->Key == Key ? *Row : throw std::logic_error("unknown name");
  }

  void enable(const FeatureBitset& Wanted) {
    // Only new bits are followed, and they are set before the recursion, so features that imply
    // each other cannot loop. If "a" implies "b", enabling "a" adds its bit, then calls again for
    // that of "b".
    const auto Added = Wanted & ~Bits;
    Bits |= Added;
    for (const SubtargetFeatureKV& Feature : Features)
      if ((Feature.Value & Added).any())
        enable(Feature.Implies);
  }

  FeatureBitset Bits;
  ArrayRef<SubtargetFeatureKV> Features, Processors;
  const SubtargetInfoKV* Models = nullptr;
  const MCSchedModel* Model = nullptr;
  const MCWriteProcResEntry* WriteProcRes = nullptr;
  const MCWriteLatencyEntry* Latencies = nullptr;
  const MCReadAdvanceEntry* ReadAdvances = nullptr;
  InstrItineraryData Itineraries = {};
};

} // namespace vorn
