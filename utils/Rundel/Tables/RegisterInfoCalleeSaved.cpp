// The lists and masks of GET_REGINFO_TARGET_DESC that say which registers a call preserves.

#include "Tables/RegisterInfoEmitter.h"
#include "vorn/Rundel/OutputText.h"

namespace vorn {
namespace {

void emitSaveListAndMask(CodeGenRegBank& Bank, const Record* CSR, raw_ostream& OS) {
  // The name begins those of the list and the mask, and is the mask's name in the tables.
  checkCppIdentifier(CSR->getName(), CSR, "callee-saved register set");
  const SetTheory::RecVec& Saved = *Bank.getSets().expand(CSR);
  BitVector Mask = Bank.computeCoveredRegisters(Saved);
  if (const auto* Expression = dyn_cast<DagInit>(CSR->getValueInit("OtherPreserved"))) {
    SetTheory::RecSet Preserved;
    Bank.getSets().evaluate(Expression, Preserved, CSR->getLoc());
    Mask |= Bank.computeCoveredRegisters(SetTheory::RecVec(Preserved.begin(), Preserved.end()));
  }

  OS << "static const MCPhysReg " << CSR->getName() << "_SaveList[] = { ";
  for (const Record* Def : Saved)
    OS << getQualifiedName(Def) << ", ";
  OS << "0 };\n";

  OS << "static const uint32_t " << CSR->getName() << "_RegMask[] = { ";
  writeMaskWords(Mask, MaskWordBits, OS);
  OS << "};\n";
}

/// A member function that returns one element for each `CalleeSavedRegs` record.
struct CalleeSavedListing {
  StringRef Function;
  StringRef Type;
  StringRef Array;
  StringRef BeforeName;
  StringRef AfterName;
};

constexpr CalleeSavedListing CalleeSavedListings[] = {
    {"getRegMasks", "const uint32_t *", "Masks", "", "_RegMask"},
    {"getRegMaskNames", "const char *", "Names", "\"", "\""},
};

} // namespace

void RegisterInfoEmitter::emitCalleeSavedRegs() {
  const std::vector<Record*>& CSRs = Records.getAllDerivedDefinitions("CalleeSavedRegs");
  for (const Record* CSR : CSRs)
    emitSaveListAndMask(Bank, CSR, OS);
  OS << "\n\n";

  for (const CalleeSavedListing& Listing : CalleeSavedListings) {
    OS << "ArrayRef<" << Listing.Type << "> " << ClassName << "::" << Listing.Function
       << "() const {\n";
    if (CSRs.empty()) {
      OS << "  return None;\n";
    } else {
      OS << "  static " << Listing.Type << "const " << Listing.Array << "[] = {\n";
      for (const Record* CSR : CSRs)
        OS << "    " << Listing.BeforeName << CSR->getName() << Listing.AfterName << ",\n";
      OS << "  };\n"
         << "  return makeArrayRef(" << Listing.Array << ");\n";
    }
    OS << "}\n\n";
  }
}

} // namespace vorn
