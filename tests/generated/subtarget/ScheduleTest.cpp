// Reads the compiled tables of a seeded description back, and compares them with what the script
// that made it worked out.

#include "MCInstrInfo.h"
#include "TargetSubtargetInfo.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>

#define GET_INSTRINFO_ENUM
#define GET_INSTRINFO_MC_DESC
#include "Seeded-instr-info.inc"
#define GET_SUBTARGETINFO_MC_DESC
#define GET_SUBTARGETINFO_HEADER
#define GET_SUBTARGETINFO_CTOR
#include "Seeded-subtarget.inc"

using namespace vorn;

namespace {

// Compares each instruction's resolved scheduling class with a summary listed in an included
// table. A row supplies the processor, opcode and condition bits; the test builds a subtarget and
// an instruction from them, resolves the class, and turns it into text. The rows are aggregate
// initializers, so their values must follow the order of the fields.
struct Expectation {
  const char* CPU;
  unsigned Opcode;
  /// A bit for each condition that holds.
  int Conditions;
  const char* Summary;
};

const Expectation Expectations[] = {
#include "Seeded-model.inc"
};

// The wording and order must match the listed summaries exactly: 2 micro-ops, a latency of 3 and
// one read advance give "2 micro-ops; latency 3 use 1 by 2".
std::string summarize(const MCSubtargetInfo& Subtarget, const MCSchedClassDesc& Class) {
  if (!Class.isValid())
    return "unsupported";
  std::ostringstream Text;
  Text << Class.NumMicroOps << " micro-ops;";
  for (const MCWriteLatencyEntry& Write : Subtarget.getLatencies(Class))
    Text << " latency " << Write.Cycles;
  for (const auto [Resource, Cycles] : Subtarget.getResources(Class))
    Text << ' ' << Subtarget.getSchedModel().Resources[Resource].Name << '*' << Cycles;
  for (const MCReadAdvanceEntry& Read : Subtarget.getReadAdvances(Class))
    Text << " use " << Read.UseIdx << " by " << Read.Cycles;
  return Text.str();
}

TEST(Schedule, EveryInstructionCostsWhatTheDescriptionSays) {
  for (const auto& [CPU, Opcode, Conditions, Summary] : Expectations) {
    const SeededGenSubtargetInfo Subtarget({}, CPU, "");
    // The condition bits travel as the sole operand, where the resolution can test them.
    const MachineInstr MI{{Opcode, {MCOperand::createImm(Conditions)}}};
    const MCSchedClassDesc& Class =
        TargetSchedModel(Subtarget).resolve(SeededInsts[Opcode].SchedClass, MI);
    ASSERT_EQ(summarize(Subtarget, Class), Summary) << MI << " on " << CPU;
  }
}

} // namespace
